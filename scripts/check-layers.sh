#!/usr/bin/env bash
# Checks that the source folders include each other only downwards. A folder
# is a layer; each layer may include itself and the layers it stands on:
#
#   driver > outputs > import > categories > catalogue > runtime > {console, table} > base
#                   > exports > base
#     > background
#
# console and table are siblings: neither includes the other. exports (the
# forms of export read as plain text) stands on base alone, below import. Tests, test
# helpers, fuzzers and benchmarks are left out (they may reach into any
# layer). Prints the folder include graph; exits 1 and names the file and
# line of every include that goes up or sideways, or that names no layer.
#
#   scripts/check-layers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
python3 - <<'PY'
import collections, pathlib, re, sys

# Each layer and the layers directly below it.
BELOW = {
    "background": [],
    "base": ["background"],
    "console": ["base"],
    "table": ["base"],
    "runtime": ["console", "table"],
    "catalogue": ["runtime"],
    "categories": ["catalogue"],
    "exports": ["base"],
    "import": ["categories", "exports"],
    # What is built from the finished tables behind an option: called by
    # the driver once MAIN is done, it reads the tables through the layers
    # below and is called by nothing under it.
    "outputs": ["import"],
    "driver": ["outputs"],
}

def reachable(layer):
    seen, todo = set(), list(BELOW[layer])
    while todo:
        n = todo.pop()
        if n not in seen:
            seen.add(n)
            todo.extend(BELOW[n])
    return seen

ALLOWED = {layer: reachable(layer) | {layer} for layer in BELOW}
if any(layer in reachable(layer) for layer in BELOW):
    sys.exit("check-layers.sh: the layer order itself has a cycle")

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = collections.Counter()
bad = []
for folder in BELOW:
    for path in sorted(pathlib.Path(folder).glob("*")):
        if path.suffix not in (".h", ".cc") or path.stem.endswith("_test"):
            continue
        for n, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            hit = include.match(text)
            if not hit:
                continue
            dst = hit.group(1).partition("/")[0]
            if dst not in BELOW or "/" not in hit.group(1):
                bad.append(f"{path}:{n}: includes {hit.group(1)}, which is in no layer")
                continue
            if dst != folder:
                edges[(folder, dst)] += 1
            if dst not in ALLOWED[folder]:
                bad.append(f"{path}:{n}: {folder} includes {hit.group(1)} ({dst} is not below it)")

# Every folder at the top of the tree that holds sources must be a layer
# (or one of the folders of tests and tools), so no code escapes the check.
OTHER = {"tests", "bench", "fuzz", "build", "scripts", "doc", "sample", "cmake"}
for d in sorted(pathlib.Path(".").iterdir()):
    if d.is_dir() and not d.name.startswith(".") and d.name not in BELOW \
            and d.name not in OTHER and any(d.glob("*.cc")):
        bad.append(f"{d}/: holds sources but is no layer")

order = list(BELOW)
for (src, dst), count in sorted(edges.items(),
                                key=lambda e: (-order.index(e[0][0]), -order.index(e[0][1]))):
    print(f"{src:10} -> {dst:10} {count:3} include(s)")
for line in bad:
    print(line)
if bad:
    sys.exit(1)
print("no include goes up or sideways: the folder graph has no cycle")
PY
