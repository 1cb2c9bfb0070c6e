"""Independent checks of the network set that lumbrak --networks leaves in a
folder (cite.net, wa.net, wj.net, wk.net, year.clu, dc.clu).

Usage: check_networks.py FOLDER

Parses each file with its own reader (the exact line layout, the line
ends, arcs sorted and unique), reads each .net file with python-igraph on
a copy passed through `iconv -c` (as the README says) and through igraph
into networkx, reads the .clu files by the README's recipe, and checks
them against each other and against the tables (dbfread): the works and
their labels, the modes, every row of cr on exactly one arc of cite.net.
Prints "OK ..." or the first failed check (and exits 1).
"""
import os
import re
import subprocess
import sys
import tempfile

import dbfread
import igraph

NETS = ["cite.net", "wa.net", "wj.net", "wk.net"]
ARC = re.compile(rb"   ([ \d]{10}) ([ \d]{10})   ([ \d]{5,})")


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


def table(folder, name):
    return list(dbfread.DBF(os.path.join(folder, name + ".dbf"),
                            encoding="latin-1"))


def lines_of(folder, name):
    data = open(os.path.join(folder, name), "rb").read()
    check(not data.endswith(b"\x1a"), name + " ends with 0x1A")
    check(not data.endswith(b"\r\n"), name + " ends with a line break")
    body = data.replace(b"\r\n", b"")
    check(b"\r" not in body and b"\n" not in body,
          name + " has a line end other than CR LF")
    return data.split(b"\r\n")


def parse_net(folder, name):
    lines = lines_of(folder, name)
    m = re.fullmatch(rb"\*Vertices (\d+)(?:   (\d+))?", lines[0])
    check(m, "%s: bad header %r" % (name, lines[0][:60]))
    n = int(m.group(1))
    first = int(m.group(2)) if m.group(2) else None
    labels = []
    for i in range(1, n + 1):
        m2 = re.fullmatch(rb'(\d+)   "([^"]*)"', lines[i], re.S)
        check(m2 and int(m2.group(1)) == i, "%s: bad vertex line %d" % (name, i))
        labels.append(m2.group(2))
    check(lines[n + 1] == b"*Arcs", name + ": no *Arcs after the vertices")
    arcs = []
    for line in lines[n + 2:]:
        m3 = ARC.fullmatch(line)
        check(m3, "%s: bad arc line %r" % (name, line))
        arcs.append(tuple(int(x) for x in m3.groups()))
    pairs = [a[:2] for a in arcs]
    check(pairs == sorted(set(pairs)), name + ": arcs not sorted or repeated")
    for a, b, w in arcs:
        check(1 <= a <= n and 1 <= b <= n and w >= 1, "%s: arc %r" % (name, (a, b, w)))
    return n, first, labels, arcs


def read_clu(folder, name):
    # The README's recipe.
    values = [int(w) for w in open(os.path.join(folder, name), "rb").read().split()[2:]]
    lines = lines_of(folder, name)
    check(re.fullmatch(rb"\*Vertices \d+", lines[0]), name + ": bad header")
    for line in lines[1:]:
        check(re.fullmatch(rb" *-?\d+", line) and len(line) == 10,
              "%s: bad line %r" % (name, line))
    return int(lines[0].split()[1]), values


def igraph_copy(folder, name, tmp):
    # The README's recipe for the .net files.
    out = os.path.join(tmp, name.replace(".net", "-igraph.net"))
    with open(os.path.join(folder, name), "rb") as src, open(out, "wb") as dst:
        subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "UTF-8"],
                       stdin=src, stdout=dst, check=False)
    return out


def main():
    folder = sys.argv[1]
    core = table(folder, "core")
    cr = table(folder, "cr")
    articles = len(core)
    nets = {name: parse_net(folder, name) for name in NETS}
    works, _, work_labels, cites = nets["cite.net"]
    check(nets["cite.net"][1] is None, "cite.net has two modes")
    check(works >= articles, "fewer works than articles")
    for i, r in enumerate(core):
        want = r["CR"].rstrip().replace('"', "'").encode("latin-1")
        check(work_labels[i] == want, "work %d is not core record %d" % (i + 1, i + 1))
    for name in NETS[1:]:
        n, first, labels, arcs = nets[name]
        check(first == works, "%s: first mode %r, works %d" % (name, first, works))
        check(labels[:works] == work_labels, name + ": other works than cite.net")
        check(len(set(labels[works:])) == n - works, name + ": an item twice")
        for a, b, _ in arcs:
            check(a <= works < b, "%s: arc %d -> %d not work to item" % (name, a, b))
    for a, b, _ in cites:
        check(a <= articles, "cite.net: arc from %d, not an article" % a)
    check(sum(w for _, _, w in cites) == len(cr),
          "cite.net: weights %d, cr rows %d" % (sum(w for _, _, w in cites), len(cr)))
    cited = set(b for _, b, _ in cites if b > articles)
    check(cited == set(range(articles + 1, works + 1)), "a cited work nobody cites")

    n, years = read_clu(folder, "year.clu")
    check(n == works and len(years) == works, "year.clu: %d values" % len(years))
    for i, r in enumerate(core):
        py = re.match(r"\s*(\d*)", r["PY"] or "").group(1)
        check(years[i] == int(py or 0), "year.clu: article %d" % (i + 1))
    n, dc = read_clu(folder, "dc.clu")
    check(n == works and dc == [1] * articles + [0] * (works - articles),
          "dc.clu is not 1 for the articles, 0 for the cited works")

    with tempfile.TemporaryDirectory() as tmp:
        for name in NETS:
            n, first, _, arcs = nets[name]
            g = igraph.Graph.Read_Pajek(igraph_copy(folder, name, tmp))
            check(g.vcount() == n and g.ecount() == len(arcs),
                  "igraph %s: %d vertices, %d arcs" % (name, g.vcount(), g.ecount()))
            check([(e.source + 1, e.target + 1) for e in g.es] == [a[:2] for a in arcs],
                  "igraph %s: other arcs" % name)
            weights = g.es["weight"] if g.ecount() else []
            check([int(w) for w in weights] == [a[2] for a in arcs],
                  "igraph %s: other weights" % name)
            if first is None:
                check("type" not in g.vs.attributes(), "igraph %s: two modes" % name)
            else:
                check([bool(t) for t in g.vs["type"]] == [False] * first + [True] * (n - first),
                      "igraph %s: modes" % name)
            G = g.to_networkx()
            check(G.number_of_nodes() == n and G.number_of_edges() == len(arcs),
                  "networkx %s" % name)
    print("OK works=%d articles=%d local=%d" % (
        works, articles, sum(w for _, b, w in cites if b <= articles)))


main()
