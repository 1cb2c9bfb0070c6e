"""Independent checks of the network files lumbrak leaves in a folder.

Usage: check_network.py FOLDER [deduplicated] [vector] [batch RECORDS]

Reads mtrx.net with its own parser and with python-igraph, the tables with
dbfread, and checks that they agree: vertex counts and labels, one arc per
matrix row with the right numbers, weights summing to the counted
references. With "deduplicated" it checks that core holds each accession
number once. With "vector" it also recounts wc10.vec from wc.dbf; with
"batch RECORDS" it checks that batch.txt has one line per exported record.
Prints "OK" or the first failed check.
"""
import os
import re
import sys
import tempfile

import dbfread
import igraph

CATEGORY_COUNT = 224


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(0)


def check(cond, msg):
    if not cond:
        fail(msg)


def table(folder, name):
    return list(dbfread.DBF(os.path.join(folder, name + ".dbf"),
                            encoding="latin-1", char_decode_errors="strict"))


def lines_of(data, name):
    """Lines of a file written by line output: CR LF before each line, 0x1A
    at the end, nothing else."""
    check(data.endswith(b"\x1a"), name + " does not end with 0x1A")
    body = data[:-1]
    check(b"\x1a" not in body, name + " has 0x1A inside")
    return body.split(b"\r\n")


def parse_pajek(data):
    lines = lines_of(data, "mtrx.net")
    m = re.fullmatch(rb"\*Vertices (\d+)   (\d+)", lines[0])
    check(m, "bad header %r" % lines[0][:60])
    n, a = int(m.group(1)), int(m.group(2))
    check(0 <= a <= n, "header numbers %d %d" % (n, a))
    labels = []
    for i in range(1, n + 1):
        m = re.fullmatch(rb'(\d+)   "(.*)"', lines[i], re.S)
        check(m and int(m.group(1)) == i, "bad vertex line %d" % i)
        labels.append(m.group(2))
    check(lines[n + 1] == b"*Arcs", "no *Arcs after the vertices")
    arcs = []
    for line in lines[n + 2:]:
        check(len(line) == 32, "arc line of %d bytes" % len(line))
        check(line[:3] == b"   " and line[13:14] == b" " and
              line[24:27] == b"   ", "arc gaps in %r" % line)
        arcs.append((int(line[3:13]), int(line[14:24]), int(line[27:32])))
    return n, a, labels, arcs


def check_network(folder):
    with open(os.path.join(folder, "mtrx.net"), "rb") as f:
        data = f.read()
    n, a, labels, arcs = parse_pajek(data)

    core = table(folder, "core")
    jcr = table(folder, "jcr")
    matrix = table(folder, "matrix")
    cr1 = table(folder, "cr1")
    check(a == len(core), "articles %d, core %d" % (a, len(core)))
    check(n - a == len(jcr), "journals %d, jcr %d" % (n - a, len(jcr)))
    check(len(arcs) == len(matrix), "arcs %d, matrix %d" % (len(arcs), len(matrix)))
    check([l.decode("latin-1") for l in labels[:a]] == [r["CR"] for r in core],
          "article labels differ from core.cr")
    names = [r["JOURNALCR"] for r in jcr]
    check([l.decode("latin-1") for l in labels[a:]] == names,
          "journal labels differ from jcr")
    check(names == sorted(set(names), key=lambda s: s.encode("latin-1")),
          "jcr not distinct and ascending")
    vertex_of_article = {r["NR"]: i + 1 for i, r in enumerate(core)}
    vertex_of_journal = {name: a + i + 1 for i, name in enumerate(names)}
    for (row, col, w), m in zip(arcs, matrix):
        check(row == vertex_of_article.get(m["NR"], a + 1), "arc row of %s" % m["NR"])
        check(col == vertex_of_journal.get(m["JOURNALCR"], n + 1), "arc column")
        check(w == m["FREQ"] and w >= 1, "arc weight")
    check(len(set((r, c) for r, c, _ in arcs)) == len(arcs), "repeated arc")
    check(sum(w for _, _, w in arcs) == len(cr1),
          "weights sum to %d, cr1 has %d" % (sum(w for _, _, w in arcs), len(cr1)))

    # An independent reader: igraph takes the two-mode header but neither
    # the end-of-file byte nor labels that are not UTF-8 (labels are bytes
    # cut to the field width, which can split a character), so it reads a
    # copy without the byte and with such labels mended.
    text = data[:-1].decode("utf-8", errors="replace").encode("utf-8")
    with tempfile.NamedTemporaryFile(suffix=".net", delete=False) as tmp:
        tmp.write(text)
    try:
        g = igraph.Graph.Read_Pajek(tmp.name)
    finally:
        os.unlink(tmp.name)
    check(g.vcount() == n and g.ecount() == len(arcs), "igraph counts")
    check(g.vs["type"] == [False] * a + [True] * (n - a), "igraph modes")
    weights = g.es["weight"] if g.ecount() else []
    check(weights == [float(w) for _, _, w in arcs], "igraph weights")
    check([(e.source + 1, e.target + 1) for e in g.es] == [(r, c) for r, c, _ in arcs],
          "igraph arcs")


def check_deduplicated(folder):
    uts = [r["UT"] for r in table(folder, "core")]
    check(len(set(uts)) == len(uts), "core still holds a repeated accession number")


def check_vector(folder):
    with open(os.path.join(folder, "wc10.vec"), "rb") as f:
        lines = lines_of(f.read(), "wc10.vec")
    check(len(lines) == CATEGORY_COUNT + 3, "wc10.vec has %d lines" % len(lines))
    check(lines[0] == b"" and lines[1] == b"*Vertices 224" and lines[-1] == b"",
          "wc10.vec frame")
    counts = [int(x) for x in lines[2:-1]]
    names = [r["SC"] for r in table(folder, "wc10")]
    check(len(names) == CATEGORY_COUNT, "wc10 records")
    expected = [0] * CATEGORY_COUNT
    for r in table(folder, "wc"):
        key = (r["WC"] or "").rstrip(" ").upper()
        for i, name in enumerate(names):
            if name.startswith(key):
                expected[i] += 1
                break
    check(counts == expected, "wc10.vec differs from a recount of wc")
    check([r["NUMBER"] or 0 for r in table(folder, "wc10")] == counts,
          "wc10.number differs from wc10.vec")


def check_batch(folder, records):
    with open(os.path.join(folder, "batch.txt"), "rb") as f:
        data = f.read()
    if records == 0:
        check(data == b"\x1a", "batch.txt of no record")
        return
    lines = lines_of(data, "batch.txt")
    check(lines[0] == b"", "batch.txt does not begin with CR LF")
    lines = lines[1:]
    check(len(lines) == records, "batch.txt has %d lines" % len(lines))
    for i, line in enumerate(lines, 1):
        check(line.endswith(b"|n%d|" % i), "batch line %d ends %r" % (i, line[-12:]))


def main():
    folder = sys.argv[1]
    args = sys.argv[2:]
    check_network(folder)
    if "deduplicated" in args:
        check_deduplicated(folder)
    if "vector" in args:
        check_vector(folder)
    if "batch" in args:
        check_batch(folder, int(args[args.index("batch") + 1]))
    print("OK")


main()
