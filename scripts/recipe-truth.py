#!/usr/bin/env python3
"""Checks what another tool made of lumbrak's outputs against the files.

Used by scripts/check-recipes.sh; standard library only. The truth comes from
the bytes lumbrak wrote: the record count in a .dbf header, the fields of its
records, the lines of abstract.txt, the header and arc lines of mtrx.net.
Each command prints one line saying what it checked and exits 1 on a
mismatch.

  recipe-truth.py facts DIR              the facts the checks use
  recipe-truth.py table DIR CSV AB_MODE  a table of core as CSV, with AB:
                                           memo      the memo text
                                           abstract  the text of abstract.txt
                                           block     the memo block number
  recipe-truth.py ods DIR ODS            core converted to .ods
  recipe-truth.py graph DIR PREFIX       PREFIX.edges (from to weight, vertex
                                         numbers from 1), PREFIX.types (0 or 1
                                         per vertex), PREFIX.names (label per
                                         vertex)
  recipe-truth.py nx-own DIR NET         networkx's own Pajek reader on NET
  recipe-truth.py vec DIR                wc10.vec against wc10.dbf
  recipe-truth.py vec-read DIR FILE      counts read from wc10.vec (one per
                                         line) against wc10.dbf
  recipe-truth.py cr-table DIR CSV       a table of cr as CSV: rows and the
                                         non-ASCII name in CR
  recipe-truth.py cr-name DIR COUNT      COUNT rows that a tool found holding
                                         the non-ASCII name of cr
  recipe-truth.py abstracts DIR TSV      nr TAB abstract, one per line,
                                         against abstract.txt
  recipe-truth.py batch DIR TSV          batch.txt's rows as read, fields
                                         joined by TAB
  recipe-truth.py count DIR TABLE        the record count of a .dbf
  recipe-truth.py cr-name-like DIR       a LIKE pattern for the cr name

A check with nothing to look at (no cited references, hence no arcs; no
non-ASCII name in cr) prints why and exits 3: the caller counts it as
skipped, not passed.
"""

import csv
import re
import struct
import sys
import zipfile
from pathlib import Path

# .dbf header: record count at 4 (4 bytes), header length at 8 (2), record
# length at 10 (2); field descriptors of 32 bytes from offset 32: name at 0
# (11, zero-padded), type at 11, width at 16, high width byte of C at 17.
DBF_HEADER = struct.Struct("<4xIHH")
DESCRIPTOR_SIZE = 32


def read_dbf(path):
    """Returns (field names, records as dicts of raw bytes)."""
    data = Path(path).read_bytes()
    count, header_len, record_len = DBF_HEADER.unpack_from(data, 0)
    fields = []
    offset = 1  # byte 0 of a record is the delete flag
    for pos in range(32, header_len - 2, DESCRIPTOR_SIZE):
        d = data[pos:pos + DESCRIPTOR_SIZE]
        if d[0] == 0x0D:
            break
        name = d[:11].split(b"\0")[0].decode("ascii")
        kind = chr(d[11])
        width = d[16] + (d[17] * 256 if kind == "C" else 0)
        fields.append((name, offset, width))
        offset += width
    records = []
    for i in range(count):
        rec = data[header_len + i * record_len:header_len + (i + 1) * record_len]
        records.append({n: rec[o:o + w] for n, o, w in fields})
    return [n for n, _, _ in fields], records


def text(raw):
    """Bytes as a tool shows them at best: UTF-8, broken characters left out."""
    return raw.decode("utf-8", errors="ignore").replace("\ufffd", "")


def abstracts(folder):
    """abstract.txt as {nr: text}; a line is nr (8 bytes), "| ", the text."""
    raw = (folder / "abstract.txt").read_bytes()
    result = {}
    for line in raw.split(b"\r\n") if raw else []:
        nr, _, ab = line.partition(b"| ")
        result[nr.decode("ascii").strip()] = text(ab)
    return result


def facts(folder):
    """What the checks compare with, read from lumbrak's own files."""
    _, core = read_dbf(folder / "core.dbf")
    name_nr = name = None
    for rec in core:
        rp = rec["RP"]
        # a reprint address starts with the author's name: "Name, X (...".
        head = rp.split(b",", 1)[0]
        if any(b > 127 for b in head) and text(head) == head.decode("utf-8", "replace"):
            name_nr, name = text(rec["NR"]).strip(), text(head)
            break
    net = (folder / "mtrx.net").read_bytes()
    assert net.endswith(b"\x1a"), "mtrx.net does not end with 0x1A"
    lines = net[:-1].split(b"\r\n")
    m = re.fullmatch(rb"\*Vertices (\d+)   (\d+)", lines[0])
    vertices, articles = int(m.group(1)), int(m.group(2))
    labels = []
    for line in lines[1:1 + vertices]:
        number, _, label = line.partition(b"   ")
        assert int(number) == len(labels) + 1
        labels.append(text(label[1:-1]))  # without the double quotes
    assert lines[1 + vertices] == b"*Arcs"
    arcs = [tuple(int(x) for x in line.split()) for line in lines[2 + vertices:]]
    cr_fields, cr = read_dbf(folder / "cr.dbf")
    cr_name = None
    for rec in cr:
        # a cited reference starts with its first author: "NAME X, 2001, ..."
        head = rec["CR"].split(b",", 1)[0].strip()
        if any(b > 127 for b in head) and text(head) == head.decode("utf-8", "replace"):
            cr_name = text(head)
            break
    return {
        "core": core,
        "rows": len(core),
        "name_nr": name_nr,
        "name": name,
        "abstracts": abstracts(folder),
        "vertices": vertices,
        "articles": articles,
        "labels": labels,
        "arcs": arcs,
        "cr_rows": len(cr),
        "cr_name": cr_name,
    }


def shown_name(f, where=""):
    if f["name"] is None:
        return "no non-ASCII name in this run"
    return f"name {f['name']!r} of {f['name_nr']} shown{where}"


def column(header, wanted):
    """Index of a column whose name (before any ",type,width") is wanted."""
    for i, h in enumerate(header):
        if h.split(",")[0].strip().upper() == wanted:
            return i
    raise SystemExit(f"no column {wanted} in {header[:5]}...")


def check_table(folder, csv_path, ab_mode):
    f = facts(folder)
    with open(csv_path, encoding="utf-8", errors="replace", newline="") as fh:
        rows = list(csv.reader(fh))
    header, rows = rows[0], rows[1:]
    nr, rp, ab = (column(header, c) for c in ("NR", "RP", "AB"))
    problems = []
    if len(rows) != f["rows"]:
        problems.append(f"{len(rows)} rows, core.dbf has {f['rows']}")
    by_nr = {r[nr].strip(): r for r in rows}
    if f["name"]:
        row = by_nr.get(f["name_nr"])
        if row is None or not text(row[rp].encode()).startswith(f["name"]):
            shown = row[rp][:30] if row else "no row"
            problems.append(f"{f['name_nr']}: RP shows {shown!r}, not {f['name']!r}")
    # the column named by a reserved word of SQL, filled in most rows
    issue = column(header, "IS")
    wrong = [text(r["NR"]).strip() for r in f["core"]
             if by_nr.get(text(r["NR"]).strip(), [""] * len(header))[issue].strip()
             != text(r["IS"]).strip()]
    if wrong:
        problems.append(f"IS differs in {len(wrong)} rows, e.g. {wrong[0]}")
    # abstract.txt is written before duplicates leave core
    in_core = {text(r["NR"]).strip() for r in f["core"]}
    wanted = {k: v for k, v in f["abstracts"].items() if k in in_core}
    matched = 0
    for key, want in wanted.items():
        shown = by_nr.get(key, [""] * len(header))[ab]
        if ab_mode == "memo":
            # as abstract.txt is made; some tools trim the memo's end, which
            # can leave a final "|||" without its blank
            shown = (shown.rstrip() + " ").replace("||| ", "").rstrip()
        if ab_mode == "block":
            ok = shown.strip().isdigit()
        else:
            ok = text(shown.encode()) == want
        matched += ok
        if not ok and len(problems) < 5:
            problems.append(f"{key}: AB shows {shown[:40]!r}")
    what = {"memo": "the abstract (memo)", "abstract": "abstract.txt's text",
            "block": "a memo block number"}[ab_mode]
    report(problems, f"{len(rows)} rows; {shown_name(f, ' in RP')}; IS right; "
           f"AB holds {what} for {matched} of {len(wanted)} abstracts")


def check_ods(folder, ods_path):
    f = facts(folder)
    with zipfile.ZipFile(ods_path) as z:
        content = z.read("content.xml").decode("utf-8")
    numbers = set(re.findall(r"<text:p>(n\d+)</text:p>", content))
    problems = []
    if len(numbers) != f["rows"]:
        problems.append(f"{len(numbers)} article numbers, core.dbf has {f['rows']}")
    if f["name"] and f["name"] not in content:
        problems.append(f"name {f['name']!r} not found")
    report(problems, f"{len(numbers)} rows; {shown_name(f)}")


def nothing_to_check(why):
    print(f"skipped ({why})")
    sys.exit(3)


def check_graph(folder, prefix):
    f = facts(folder)
    if not f["arcs"]:
        if f["cr_rows"] == 0:
            nothing_to_check("no cited references, so no arcs in mtrx.net")
        report([f"mtrx.net has no arcs although cr.dbf has {f['cr_rows']} "
                "cited references"], "")
    edges = []
    for line in Path(prefix + ".edges").read_text().split("\n"):
        if line.strip():
            a, b, w = line.split()
            edges.append((int(a), int(b), round(float(w))))
    types = [int(t) for t in Path(prefix + ".types").read_text().split()]
    names = Path(prefix + ".names").read_text(encoding="utf-8").split("\n")[:len(types)]
    problems = []
    if len(types) != f["vertices"]:
        problems.append(f"{len(types)} vertices, the file has {f['vertices']}")
    want_types = [0] * f["articles"] + [1] * (f["vertices"] - f["articles"])
    if types != want_types:
        problems.append("vertex types are not articles (0) then journals (1)")
    if sorted(edges) != sorted(f["arcs"]):
        problems.append(f"{len(edges)} edges differ from the file's {len(f['arcs'])} arcs")
    if [n.replace("\ufffd", "") for n in names] != f["labels"]:
        problems.append("vertex names differ from the labels")
    report(problems, f"{len(types)} vertices ({f['articles']} articles, "
           f"{len(types) - f['articles']} journals), {len(edges)} weighted arcs, "
           f"labels as in the file")


def check_nx_own(folder, net):
    import networkx as nx  # only this check needs it
    f = facts(folder)
    try:
        nx.read_pajek(net)
        report(["networkx read the two-mode file"], "")
    except ValueError as e:
        rejected = f"read_pajek rejects the header ({e})"
    # With the header cut to one number it reads, but keys nodes by label.
    body = Path(net).read_text(encoding="utf-8")
    body = re.sub(r"^\*Vertices (\d+) +\d+", r"*Vertices \1", body)
    g = nx.parse_pajek(body)
    distinct = len(set(f["labels"]))
    problems = [] if g.number_of_nodes() == distinct else [
        f"{g.number_of_nodes()} nodes, {distinct} distinct labels"]
    report(problems, f"{rejected}; with a one-number header {g.number_of_nodes()} "
           f"nodes for {f['vertices']} vertices ({distinct} distinct labels)")


def check_vec(folder):
    raw = (folder / "wc10.vec").read_bytes()
    lines = raw.rstrip(b"\x1a").split(b"\r\n")
    counts = [int(x) for x in lines[2:2 + 224]]
    _, wc10 = read_dbf(folder / "wc10.dbf")
    numbers = [int(r["NUMBER"].strip() or 0) for r in wc10]
    problems = [] if counts == numbers else ["wc10.vec and wc10.dbf's NUMBER differ"]
    report(problems, f"wc10.vec's {len(counts)} counts are wc10.dbf's NUMBER in record order")


def check_vec_read(folder, path):
    counts = [int(x) for x in Path(path).read_text().split()]
    _, wc10 = read_dbf(folder / "wc10.dbf")
    numbers = [int(r["NUMBER"].strip() or 0) for r in wc10]
    problems = [] if counts == numbers else [
        f"{len(counts)} counts read differ from wc10.dbf's {len(numbers)} NUMBER values"]
    report(problems, f"{len(counts)} counts read from wc10.vec, wc10.dbf's NUMBER "
           f"in record order (sum {sum(counts)})")


def net_lines(path):
    """The vertex count, first-mode count and arcs of a --networks file."""
    lines = path.read_bytes().split(b"\r\n")
    head = lines[0].split()
    n = int(head[1])
    first = int(head[2]) if len(head) > 2 else n
    arcs = [tuple(int(x) for x in line.split()) for line in lines[n + 2:]]
    return n, first, arcs


def check_product(folder, path):
    """The article-by-cited-journal product of cite.net and wj.net, as a tool
    wrote it ("rows cols nonzero sum" of the matrix), against lumbrak's
    files read here."""
    works, _, cites = net_lines(folder / "cite.net")
    n, first, wj = net_lines(folder / "wj.net")
    journal_of = {}
    for a, b, w in wj:
        journal_of.setdefault(a, []).append((b, w))
    product = {}
    for a, b, w in cites:
        for j, v in journal_of.get(b, []):
            product[(a, j)] = product.get((a, j), 0) + w * v
    want = [works, n - first, len(product), sum(product.values())]
    got = [int(float(x)) for x in Path(path).read_text().split()]
    problems = [] if got == want else [f"the product read is {got}, lumbrak's files give {want}"]
    report(problems, f"cite.net x wj.net: {want[0]} works x {want[1]} journals, "
           f"{want[2]} article-journal pairs, {want[3]} references")


def check_partitions(folder, path):
    """year.clu and dc.clu as a tool read them ("count sum" of each)."""
    works, _, _ = net_lines(folder / "cite.net")
    articles = len(read_dbf(folder / "core.dbf")[1])
    years = [int(x) for x in (folder / "year.clu").read_bytes().split()[2:]]
    want = [works, sum(years), works, articles]
    got = [int(float(x)) for x in Path(path).read_text().split()]
    problems = [] if got == want else [f"the partitions read give {got}, lumbrak's files {want}"]
    report(problems, f"year.clu and dc.clu: {works} works, {articles} of them articles")


def check_cr_table(folder, csv_path):
    f = facts(folder)
    with open(csv_path, encoding="utf-8", errors="replace", newline="") as fh:
        rows = list(csv.reader(fh))
    header, rows = rows[0], rows[1:]
    problems = []
    if len(rows) != f["cr_rows"]:
        problems.append(f"{len(rows)} rows, cr.dbf has {f['cr_rows']}")
    if f["cr_rows"] == 0 and not rows:
        nothing_to_check("no cited references in cr.dbf")
    if f["cr_name"] is None:
        report(problems, f"{len(rows)} rows; no non-ASCII name in cr to look for")
        return
    cr = column(header, "CR")
    if not any(r[cr].startswith(f["cr_name"]) for r in rows):
        problems.append(f"no CR starts with {f['cr_name']!r}")
    report(problems, f"{len(rows)} rows; CR name {f['cr_name']!r} shown")


def check_cr_name(folder, count):
    f = facts(folder)
    if f["cr_name"] is None:
        nothing_to_check("no non-ASCII name in cr")
    report([] if int(count) > 0 else [f"{f['cr_name']!r} not found in cr"],
           f"CR name {f['cr_name']!r} found in {count} rows")


def check_abstracts(folder, tsv):
    f = facts(folder)
    in_core = {text(r["NR"]).strip() for r in f["core"]}
    want = {k: v for k, v in f["abstracts"].items() if k in in_core}
    got = {}
    for line in Path(tsv).read_text(encoding="utf-8", errors="replace").split("\n"):
        if line.strip():
            nr, _, ab = line.partition("\t")
            if ab:
                got[nr.strip()] = ab.replace("\ufffd", "")
    if not want and not got:
        nothing_to_check("no abstracts in this export")
    wrong = [k for k in want if got.get(k) != want[k]]
    extra = [k for k in got if k not in want]
    problems = []
    if wrong:
        problems.append(f"{len(wrong)} abstracts differ from abstract.txt, e.g. "
                        f"{wrong[0]}: {got.get(wrong[0], '')[-40:]!r}")
    if extra:
        problems.append(f"{len(extra)} abstracts not in abstract.txt, e.g. {extra[0]}")
    report(problems, f"{len(want)} abstracts as in abstract.txt (marker removed, "
           "no word split, no trailing blanks)")


def check_batch(folder, tsv):
    raw = (folder / "batch.txt").read_bytes()
    lines = [l for l in raw[:-1].split(b"\r\n") if l] if raw.endswith(b"\x1a") else None
    rows = [l.split("\t") for l in Path(tsv).read_text(encoding="utf-8").split("\n") if l]
    problems = []
    if lines is None:
        problems.append("batch.txt does not end with 0x1A")
        lines = []
    if len(rows) != len(lines):
        problems.append(f"{len(rows)} rows read, batch.txt has {len(lines)} lines")
    if any(len(r) != 6 for r in rows):
        problems.append("a row without six fields")
    if any("\x1a" in c for r in rows for c in r):
        problems.append("the byte 0x1A in a cell")
    if any(not r[0] for r in rows[:1]):
        problems.append("the first row is empty")
    _, core = read_dbf(folder / "core.dbf")
    nrs = {r[5] for r in rows if len(r) == 6}
    missing = [text(r["NR"]).strip() for r in core if text(r["NR"]).strip() not in nrs]
    if missing:
        problems.append(f"{len(missing)} articles of core.dbf missing, e.g. {missing[0]}")
    report(problems, f"{len(rows)} rows of six fields, no empty first row, no 0x1A; "
           "every article of core.dbf there")


def report(problems, summary):
    if problems:
        print("; ".join(problems))
        sys.exit(1)
    print(summary)


def main(argv):
    command, folder = argv[1], Path(argv[2])
    if command == "facts":
        f = facts(folder)
        print(f"core.dbf {f['rows']} rows, {len(f['abstracts'])} abstracts; "
              f"non-ASCII name {f['name']!r} in {f['name_nr']}; mtrx.net "
              f"{f['vertices']} vertices ({f['articles']} articles), {len(f['arcs'])} arcs; "
              f"cr.dbf {f['cr_rows']} rows, non-ASCII name {f['cr_name']!r}")
    elif command == "table":
        check_table(folder, argv[3], argv[4])
    elif command == "ods":
        check_ods(folder, argv[3])
    elif command == "graph":
        check_graph(folder, argv[3])
    elif command == "nx-own":
        check_nx_own(folder, argv[3])
    elif command == "vec":
        check_vec(folder)
    elif command == "vec-read":
        check_vec_read(folder, argv[3])
    elif command == "product":
        check_product(folder, argv[3])
    elif command == "partitions":
        check_partitions(folder, argv[3])
    elif command == "cr-table":
        check_cr_table(folder, argv[3])
    elif command == "cr-name":
        check_cr_name(folder, argv[3])
    elif command == "cr-name-like":
        name = facts(folder)["cr_name"]
        print("" if name is None else name.replace("%", "").replace("_", "").replace("'", "") + "%")
    elif command == "abstracts":
        check_abstracts(folder, argv[3])
    elif command == "batch":
        check_batch(folder, argv[3])
    elif command == "count":
        print(len(read_dbf(folder / argv[3])[1]))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
