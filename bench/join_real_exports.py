#!/usr/bin/env python3
"""Builds a large export from real ones: the given exports joined COPIES
times over, each copy's records given new accession numbers (UT) except
one record in DUP_EVERY, which keeps its number and so is a duplicate of
the same record in every other copy. Everything else in a record stays as
it was, so the fields, their lengths and their odd cases are real ones.

  bench/join_real_exports.py OUT COPIES [DUP_EVERY] EXPORT...

Example: 50 copies of the 15 real exports give about 300,000 records,
1.3 GB."""
import sys


def main():
    out, copies = sys.argv[1], int(sys.argv[2])
    dup_every = 50
    files = sys.argv[3:]
    if files and files[0].isdigit():
        dup_every, files = int(files[0]), files[1:]
    exports = [open(f, "rb").read() for f in files]
    with open(out, "wb") as w:
        for copy in range(copies):
            record = 0
            for data in exports:
                lines = data.split(b"\n")
                for line in lines:
                    if line.startswith(b"PT "):
                        record += 1
                    if (copy > 0 and line.startswith(b"UT ")
                            and record % dup_every != 0):
                        # A new number of the same shape: the copy number
                        # in front of the old number's last digits.
                        ut = line[3:].rstrip(b"\r")
                        tail = line[3 + len(ut):]
                        prefix, digits = ut[:-12], ut[-12:]
                        mark = b"%03d" % copy
                        line = b"UT " + prefix + mark + digits[3:] + tail
                    w.write(line)
                    w.write(b"\n")
            # Every export ends its lines the same way; the join adds one
            # line end after each, which the import reads as a blank line.


if __name__ == "__main__":
    main()
