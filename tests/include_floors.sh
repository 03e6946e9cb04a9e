#!/usr/bin/env bash
# The source folders stand on floors, and every include runs down: a file
# includes headers of its own folder or of a folder on a lower floor, never
# one on its own floor or above. The floors, from the bottom:
#   0  base/
#   1  vm/, gfx/
#   2  platform/system/
#   3  platform/files/
#   4  pictures/ (our readers of picture files), platform/locale/,
#      platform/audio/, platform/rexx/
#   5  platform/pictures/, platform/requesters/
#   6  platform/ itself: platform.cpp and the display and input services,
#      which reach the player only through the hooks it hands them
#   7  player/, the player core
#   8  objects/
#   9  libs/, sound/
#  10  transitions/
#  11  app/, tools/, rexx/
# Prints every include that runs sideways or upward and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - <<'PY'
import os, re, sys

FLOORS = [
    ("base", 0), ("vm", 1), ("gfx", 1),
    ("platform/system", 2), ("platform/files", 3),
    ("pictures", 4), ("platform/locale", 4),
    ("platform/audio", 4), ("platform/rexx", 4),
    ("platform/pictures", 5), ("platform/requesters", 5), ("platform", 6),
    ("player", 7), ("objects", 8), ("libs", 9), ("sound", 9),
    ("transitions", 10), ("app", 11), ("tools", 11), ("rexx", 11),
]
PREFIXES = sorted(FLOORS, key=lambda f: len(f[0]), reverse=True)
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')

def unit_of(path):
    for prefix, floor in PREFIXES:
        if path == prefix or path.startswith(prefix + "/"):
            return prefix, floor
    return None

bad = 0
for top in sorted({prefix.split("/")[0] for prefix, _ in FLOORS}):
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.join(folder, name)
            here = unit_of(path)
            with open(path, errors="replace") as source:
                for number, line in enumerate(source, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.normpath(os.path.join(folder, m.group(1)))
                    if not os.path.exists(target):
                        target = os.path.normpath(m.group(1))
                    if not os.path.exists(target):
                        continue  # a system or generated header
                    there = unit_of(target)
                    if there is None or there[0] == here[0] or there[1] < here[1]:
                        continue
                    way = "sideways" if there[1] == here[1] else "upward"
                    print(f"{path}:{number}: includes {m.group(1)} {way} "
                          f"(floor {here[1]} {here[0]}/ to floor {there[1]} {there[0]}/)",
                          file=sys.stderr)
                    bad = 1
sys.exit(bad)
PY
