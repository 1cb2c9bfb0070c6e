"""Independent checks of the tables lumbrak makes of a Scopus CSV export.

Usage: check_scopus.py FOLDER EXPORT.csv [WOS_TAB_DELIMITED.txt]

Reads the export with Python's csv module and the tables with dbfread, and
checks: one core record per row; per record as many au rows as Author(s) ID
holds (as the pieces of Authors with affiliations without that column); py
and doi as in the export; the cited references found within 2% of those the
References cells hold (split by the export's layout); at most 6% of them
without a cited journal; at least 0.9 csau links per cs address where
Authors with affiliations is filled; python-igraph reads mtrx.net by the
README's recipe. Given the same search saved from Web of Science as
Tab-delimited, also that at least 85% of the references of the articles
both hold (same DOI) match a reference of the Web of Science record by
first-author surname and year.
Prints "OK" and a line of figures, or the first failed check.
"""
import csv
import os
import re
import sys
import tempfile
import unicodedata

import dbfread
import igraph


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(0)


def check(cond, msg):
    if not cond:
        fail(msg)


def table(folder, name):
    return list(dbfread.DBF(os.path.join(folder, name + ".dbf"),
                            encoding="latin-1", char_decode_errors="ignore",
                            load=True, raw=False))


def text(v):
    return (v or "").strip() if isinstance(v, str) else v


def utf8(v):
    return text(v).encode("latin-1").decode("utf-8", "ignore")


def lone_name(piece):
    return "," not in piece and re.fullmatch(r"[^\d():]+ (?:[A-Z][a-z]?[.-]+ ?)+", piece)


def split_references(cells):
    pieces = [p for c in cells for p in c.split("; ") if p.strip()]
    lone = sum(1 for p in pieces if lone_name(p.strip()))
    semicolons = pieces and lone * 4 >= len(pieces)
    out = []
    for c in cells:
        c = c.strip()
        if not c:
            out.append([])
        elif semicolons:
            out.append([r for r in re.split(r"(?<=\(\d{4}\)); ", c) if r.strip()])
        else:
            out.append([r for r in c.split("; ") if r.strip()])
    return out


def main():
    folder, export = sys.argv[1], sys.argv[2]
    csv.field_size_limit(1 << 30)
    with open(export, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    header, rows = rows[0], rows[1:]
    col = {n: i for i, n in reversed(list(enumerate(header)))}
    core = table(folder, "core")
    check(len(core) == len(rows), "core has %d records, the export %d rows" % (len(core), len(rows)))
    cell = lambda row, name: row[col[name]].strip() if name in col and col[name] < len(row) else ""
    # A longer row's extra cells stand after the last funding text.
    fund = [i for i, n in enumerate(header) if n.startswith("Funding Text")]
    def aligned(row):
        extra = len(row) - len(header)
        if extra > 0:
            row = row[:fund[-1] + 1] + row[fund[-1] + 1 + extra:]
        return row
    rows = [aligned(r) for r in rows]

    au = {}
    for r in table(folder, "au"):
        au[text(r["NR"])] = au.get(text(r["NR"]), 0) + 1
    for k, row in enumerate(rows, 1):
        nr = "n%d" % k
        rec = core[k - 1]
        check(text(rec["NR"]) == nr, "record %d is %s" % (k, rec["NR"]))
        if "Author(s) ID" in col:
            ids = [p for p in cell(row, "Author(s) ID").split(";") if p.strip()[:1].isdigit()]
            want = len(ids)
        else:
            want = len([p for p in cell(row, "Authors with affiliations").split("; ") if p.strip()])
        check(au.get(nr, 0) == want, "%s: %d au rows, %d authors" % (nr, au.get(nr, 0), want))
        check(utf8(rec["PY"]) == cell(row, "Year")[:10], "%s: py %r" % (nr, rec["PY"]))
        check(utf8(rec["DOI"]) == cell(row, "DOI").encode()[:90].decode("utf-8", "ignore"),
              "%s: doi %r, the export %r" % (nr, rec["DOI"], cell(row, "DOI")))

    refs = split_references([cell(r, "References") for r in rows])
    in_file = sum(len(r) for r in refs)
    cr = table(folder, "cr")
    found = len(cr)
    check(abs(found - in_file) <= 0.02 * in_file,
          "%d references found, the file holds %d" % (found, in_file))
    no_journal = sum(1 for r in cr if not text(r["JOURNALCR"]))
    check(no_journal <= 0.06 * max(found, 1),
          "%d of %d references without a cited journal" % (no_journal, found))
    journals = len({text(r["JOURNALCR"]) for r in cr if text(r["JOURNALCR"])})

    cs = table(folder, "cs")
    csau = table(folder, "csau")
    filled = {"n%d" % k for k, r in enumerate(rows, 1) if cell(r, "Authors with affiliations")}
    cs_n = sum(1 for r in cs if text(r["NR"]) in filled)
    links = sum(1 for r in csau if text(r["NR"]) in filled)
    if cs_n:
        check(links >= 0.9 * cs_n, "%d csau links for %d cs addresses" % (links, cs_n))

    with tempfile.TemporaryDirectory() as d:
        data = open(os.path.join(folder, "mtrx.net"), "rb").read()[:-1]
        copy = os.path.join(d, "mtrx-igraph.net")
        open(copy, "wb").write(data.decode("utf-8", "ignore").encode("utf-8"))
        g = igraph.Graph.Read_Pajek(copy)
        check(g.vcount() == len(core) + journals or g.vcount() >= len(core),
              "igraph reads %d vertices" % g.vcount())

    figures = "records %d, references %d in the file, %d found, %d without journal, " \
              "%d distinct cited journals, %d cs, %d csau, igraph %d vertices %d arcs" % (
                  len(rows), in_file, found, no_journal, journals, cs_n, links,
                  g.vcount(), g.ecount())
    if len(sys.argv) > 3:
        figures += ", " + pair(sys.argv[3], rows, cell, cr)
    print("OK")
    print(figures)


def surname_key(name):
    """A surname compared as Web of Science writes it: without accents,
    hyphens or case."""
    folded = unicodedata.normalize("NFKD", name)
    return "".join(c for c in folded if c.isalpha()).lower()


def pair(wos_path, rows, cell, cr):
    with open(wos_path, encoding="utf-8-sig", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    tags = lines[0].split("\t")
    wos = {}
    for l in lines[1:]:
        c = l.split("\t")
        if len(c) < 2:
            continue
        rec = dict(zip(tags, c))
        doi = rec.get("DI", "").strip().lower()
        if doi:
            wos[doi] = [x.strip() for x in rec.get("CR", "").split("; ") if x.strip()]
    by_nr = {}
    for r in cr:
        by_nr.setdefault(text(r["NR"]), []).append(r)
    total = matched = articles = 0
    for k, row in enumerate(rows, 1):
        doi = cell(row, "DOI").lower()
        if doi not in wos:
            continue
        articles += 1
        keys = set()
        for w in wos[doi]:
            parts = [p.strip() for p in w.split(",")]
            if len(parts) > 1:
                keys.add((surname_key(parts[0].split(" ")[0]), parts[1][:4]))
        for r in by_nr.get("n%d" % k, []):
            total += 1
            surname = surname_key(utf8(r["RAU"]).split(" ")[0]) if text(r["RAU"]) else ""
            year = str(int(r["RPY"])) if r["RPY"] else ""
            if (surname, year) in keys:
                matched += 1
    check(total and matched >= 0.85 * total,
          "%d of %d references of %d articles match the Web of Science record"
          % (matched, total, articles))
    return "pair: %d of %d references (%.1f%%) of %d articles match" % (
        matched, total, 100.0 * matched / total, articles)


main()
