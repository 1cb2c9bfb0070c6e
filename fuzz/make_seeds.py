#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, cut from the real exports (when the
shared corpus is there) and from the project's own fixtures.

  make_seeds.py LUMBRAK_BINARY SHARED_CORPUS_DIR OUT_DIR

Writes OUT_DIR/<target>/<n> files: small exports (a header and one or two
records, and the first bytes of each file) for fuzz_import; some of them
with an option byte and a stopping point for fuzz_unfinished_import; the tables a
run leaves on such an export, packed as fuzz_tables reads them; key
scripts for fuzz_key_decoder; delimited and fixed-width lines for
fuzz_text_import; the first rows of the tab-delimited exports beside the
corpus (../pairs, ../scopus) for fuzz_tab_delimited;
the first rows of the real Scopus CSV exports (in ../scopus) for
fuzz_scopus_csv.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

MAX_SEED = 24 * 1024


def records(text):
    """The header lines and the records (each from "PT " to "ER")."""
    lines = text.split(b"\n")
    header, recs, cur = [], [], None
    for line in lines:
        if line.lstrip(b"\xef\xbb\xbf").startswith(b"PT ") and cur is None:
            cur = [line]
        elif cur is not None:
            cur.append(line)
            if line.rstrip(b"\r") == b"ER":
                recs.append(b"\n".join(cur) + b"\n")
                cur = None
        elif not recs:
            header.append(line)
    return b"\n".join(header) + b"\n", recs


def small_exports(shared, root):
    seeds = []
    for path in sorted(glob.glob(os.path.join(shared, "*.txt"))):
        data = open(path, "rb").read()
        seeds.append(data[:4096])
        header, recs = records(data)
        for i in range(0, min(len(recs), 12), 2):
            piece = header + b"".join(recs[i:i + 2]) + b"EF\n"
            if len(piece) <= MAX_SEED:
                seeds.append(piece)
    sample = os.path.join(root, "sample", "data.txt")
    if os.path.exists(sample):
        seeds.append(open(sample, "rb").read()[:MAX_SEED])
    seeds += [b"", b"PT J\nER\nEF\n", b"FN x\r\nPT J\r\nAU A\r\n   B\r\nCR X, 2000, Y, V1, P2\r\nER\r\n"]
    return seeds


def tables_of(binary, export):
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, "data.txt"), "wb").write(export)
        subprocess.run([binary], input=b"\rN\r", cwd=d, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        parts = []
        for name in ("core.dbf", "core.dbt", "cr.dbf"):
            p = os.path.join(d, name)
            parts.append(open(p, "rb").read() if os.path.exists(p) else b"")
    if any(len(p) > 0xFFFF for p in parts):
        return None
    return b"".join(struct.pack("<H", len(p)) + p for p in parts) + b"\x00"


def scopus_seeds(shared):
    """A mode byte of 0 (no header put in front), then the start of each
    real Scopus export: its header and first rows, and its first bytes."""
    seeds = [b"\x00", b"\x01x,1,\"T\",2020,\"S\",,\"10.1/x\",2-s2.0-1\n",
             b"\x02\"A\",\"T\",\"2020\",\"S\",\"1\",\"2\",\"3\",\"\",\"\",\"\",\"\",\"F\",\"x\",\"\",\"\",\"\",\"\",\"\",\"1\"\n"]
    for path in sorted(glob.glob(os.path.join(shared, "..", "scopus", "*.csv"))):
        data = open(path, "rb").read()
        seeds.append(b"\x00" + data[:4096])
        end = 0
        for _ in range(3):
            nxt = data.find(b"2-s2.0-", end)
            nxt = data.find(b"\n", nxt + 1) if nxt >= 0 else -1
            if nxt < 0 or nxt > MAX_SEED:
                break
            end = nxt + 1
        if end:
            seeds.append(b"\x00" + data[:end])
    return seeds


def tab_delimited(shared):
    """A mode byte, a choice byte, then rows (see fuzz_tab_delimited.cc):
    pieces of the real tab-delimited files as they are, and small rows
    after each of the target's own header rows."""
    seeds = []
    files = sorted(glob.glob(os.path.join(shared, "..", "pairs", "*tab*.txt")) +
                   glob.glob(os.path.join(shared, "..", "scopus", "*tab*.txt")))
    for path in files:
        data = open(path, "rb").read()
        if data.startswith(b"\xff\xfe"):
            # UTF-16: the bytes taken as the units' bytes (mode 0x0C).
            body = data[2:]
            rows = body.split("\n".encode("utf-16-le"))
            piece = "\n".encode("utf-16-le").join(rows[:3])
            seeds.append(bytes([0x0C, 0]) + piece[:MAX_SEED])
        else:
            rows = data.split(b"\n")
            seeds.append(bytes([0x00, 0]) + b"\n".join(rows[:3])[:MAX_SEED])
            seeds.append(bytes([0x00, 7]) + data[:4096])
    row = (b"J\tAbel, K; Berg, T\tAbel, Karl\t[Abel, K; Berg, T] Univ A, City USA; "
           b"Univ B, City USA\tCruz M, 2001, J X, V1, P2; Dahl S, 1973, J Y\t"
           b"Second, S\tsomething else\t\n\n")
    for mode in (0x20, 0x21, 0x22, 0x23, 0x30, 0x24, 0x26):
        for choice in (2, 9, 64):
            seeds.append(bytes([mode, choice]) + row)
    return seeds


def main():
    binary, shared, out = sys.argv[1:4]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    exports = small_exports(shared, root)
    tab = tab_delimited(shared)
    # The whole run on a tab-delimited data.txt too: the real pieces, as
    # the files hold them (without the target's two option bytes).
    exports = exports + [t[2:] for t in tab if t[0] == 0x00]
    exports += [b"\xff\xfe" + t[2:] for t in tab if t[0] == 0x0C]
    seeds = {"fuzz_import": exports, "fuzz_tables": [], "fuzz_key_decoder": [],
             "fuzz_text_import": [], "fuzz_unfinished_import": [],
             "fuzz_tab_delimited": tab,
             "fuzz_scopus_csv": scopus_seeds(shared)}
    # An option byte (bit 0: keep repeated articles), then the number of
    # file changes after which the import stops (three bytes, little-endian;
    # the target takes it modulo the changes of the whole run).
    for i, e in enumerate(e for e in exports if 0 < len(e) <= 8192):
        if i >= 10:
            break
        for n in (7, 90, 1000 + 37 * i, 65000 + i):
            seeds["fuzz_unfinished_import"].append(
                bytes([i & 1]) + n.to_bytes(3, "little") + e)
    for e in exports[:40]:
        t = tables_of(binary, e)
        if t:
            seeds["fuzz_tables"].append(t)
    seeds["fuzz_key_decoder"] = [
        b"\x00\r\r\r", b"\x01y\r", b"\x01\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
        b"\x01\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[Z\x1bOP\x1b[1;5H", b"\x03\xc3\xa9\xe2\x82\xac\x7f\x08",
        b"\x00\r\n\t\x1b\x1b\x7f\x08abc", b"\x01\x1b\x7f\x1bc\x1b[200~x\x1b[201~"]
    seeds["fuzz_text_import"] = [
        b"\x00\"ACTA MATH\",\"n1\",3,1.5\r\n\"B\",\"n2\",,\r\n\x1a",
        b"\x00\"A,\"\"B\",n1,12345,-1.25\r\n\r\n\"unterminated\r\n",
        b"\x01" + b"J APPL STUD".ljust(40) + b"n12     " + b"   42" + b"       1.500" + b"\r\n",
        b"\x01short\r\n" + b"x" * 200 + b"\r\nlast",
        # Loaded eight times: a table past the fuzzers' small page cache.
        b"\x0e" + b"\"J X\",\"n1\",1,0.5\r\n" * 40,
    ]
    for target, items in seeds.items():
        d = os.path.join(out, target)
        os.makedirs(d, exist_ok=True)
        for i, s in enumerate(items):
            open(os.path.join(d, "seed%03d" % i), "wb").write(s)
        print("%s: %d seeds" % (target, len(items)))


if __name__ == "__main__":
    main()
