#!/usr/bin/env python3
"""Fails when an include in src/ runs against the layout.

A folder includes only itself and the folders before it in ORDER; the
ground (options, panic, clock) comes first, so every folder may include it
and it includes nothing of the others.  Usage: check_includes.py SRC_DIR
"""
import os
import re
import sys

ORDER = ["ground", "board", "input", "movegen", "acm", "prune", "search", "output", "stats",
         "frame"]
GROUND = {"ground/options.h", "ground/panic.h", "ground/clock.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([A-Za-z0-9_]+\.h)"')


def violations(src):
    rank = {name: i for i, name in enumerate(ORDER)}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            yield f"{folder}/: folder missing from the include order"
            continue
        for name in sorted(os.listdir(path)):
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = f"{m.group(1)}/{m.group(2)}"
                    if m.group(1) not in rank:
                        yield f"{folder}/{name}:{number}: {target}: unknown folder"
                    elif rank[m.group(1)] > rank[folder]:
                        yield f"{folder}/{name}:{number}: includes {target}, a later folder"


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = list(violations(sys.argv[1]))
    for v in found:
        print(v)
    print(f"{len(found)} include(s) against the layout")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
