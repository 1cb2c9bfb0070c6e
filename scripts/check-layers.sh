#!/usr/bin/env bash
# Checks that the source folders include each other only downwards:
#
#   driver > import > categories > catalogue > common (tables) > common (base)
#
# The table layer's part of common/ is the list table_names in
# CMakeLists.txt; every other file there is the base. Tests, test helpers and
# benchmarks are left out (they may reach into any layer). Prints the folder
# include graph; exits 1 and names the file and line of every include that
# goes up or sideways.
#
#   scripts/check-layers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
python3 - <<'EOF'
import collections, pathlib, re, sys

cmake = pathlib.Path("CMakeLists.txt").read_text()
m = re.search(r"set\(table_names ([^)]*)\)", cmake)
if not m:
    sys.exit("CMakeLists.txt: no set(table_names ...)")
table_names = set(m.group(1).split())

ORDER = ["common/base", "common/tables", "catalogue", "categories", "import",
         "driver"]
RANK = {name: i for i, name in enumerate(ORDER)}

def layer(path):
    folder, _, file = path.partition("/")
    if folder == "common":
        stem = re.sub(r"\.(h|cc)$", "", file)
        return "common/tables" if stem in table_names else "common/base"
    return folder if folder in RANK else None

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = collections.Counter()
bad = []
for folder in ["common", "catalogue", "categories", "import", "driver"]:
    for path in sorted(pathlib.Path(folder).glob("*")):
        if path.suffix not in (".h", ".cc") or path.stem.endswith("_test"):
            continue
        src = layer(str(path))
        for n, text in enumerate(path.read_text().splitlines(), 1):
            hit = include.match(text)
            if not hit:
                continue
            dst = layer(hit.group(1))
            if dst is None:
                bad.append(f"{path}:{n}: includes {hit.group(1)}, which is in no layer")
                continue
            if dst != src:
                edges[(src, dst)] += 1
            if RANK[dst] > RANK[src]:
                bad.append(f"{path}:{n}: {src} includes {hit.group(1)} ({dst}, above it)")

for (src, dst), count in sorted(edges.items(), key=lambda e: (-RANK[e[0][0]], -RANK[e[0][1]])):
    print(f"{src:14} -> {dst:14} {count:3} include(s)")
for line in bad:
    print(line)
if bad:
    sys.exit(1)
print("no include goes up: the folder graph has no cycle")
EOF
