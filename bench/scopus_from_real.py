#!/usr/bin/env python3
"""A big Scopus CSV export made from the real ones, for the benchmarks of
memory and time: every row of ../shared/corpus/scopus/*.csv in turn, under
one header of the 46 columns a full export has (a row's cells moved to
their columns by name, a column it lacks left empty, the extra cells of a
longer row kept as a further funding text), every cell quoted as from
2023, the EIDs made unique.

  scopus_from_real.py ROWS OUT.csv [SCOPUS_DIR]
"""
import csv
import glob
import os
import sys

rows_wanted = int(sys.argv[1])
out_path = sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
folder = sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "..", "..", "shared", "corpus", "scopus")
csv.field_size_limit(1 << 30)

exports = []
for path in sorted(glob.glob(os.path.join(folder, "*.csv"))):
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    exports.append((rows[0], rows[1:]))
header = []
for h, _ in sorted(exports, key=lambda e: -len(e[0])):
    header += [n for n in h if n not in header]
where = {n: i for i, n in enumerate(header)}

source = []
for h, rows in exports:
    fund = [i for i, n in enumerate(h) if n.startswith("Funding Text")]
    for row in rows:
        extra = len(row) - len(h)
        cells = [""] * len(header)
        kept = row[:fund[-1] + 1] + row[fund[-1] + 1 + extra:] if extra > 0 else row
        for name, value in zip(h, kept):
            if name in where and value != "NA":
                cells[where[name]] = value
        if extra > 0:
            cells[where["Funding Texts"]] += " " + " ".join(row[fund[-1] + 1:fund[-1] + 1 + extra])
        source.append(cells)

eid = where["EID"]
with open(out_path, "w", encoding="utf-8-sig", newline="") as f:
    w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n")
    w.writerow(header)
    for i in range(rows_wanted):
        cells = list(source[i % len(source)])
        cells[eid] = "2-s2.0-%d" % (10 ** 11 + i)
        w.writerow(cells)
