#!/usr/bin/env python3
"""Fails when an object file of src/ calls into a later folder.

The include test sees only the headers; a function declared in one folder
and defined in another slips past it.  This test reads the link-level
symbols: every symbol a folder's objects leave undefined must be defined
by that folder or by one before it in ORDER (or by none of them: the C
library).  Usage: check_symbols.py OBJECT...
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_includes import ORDER  # noqa: E402

FOLDER = re.compile(r"/src/([a-z_]+)/[^/]+\.o(bj)?$")


def symbols(obj):
    """(defined, undefined) global symbol names of one object file."""
    out = subprocess.run(["nm", "-P", obj], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind.isupper() or kind in "uvw":
            defined.add(name)
    return defined, undefined


def violations(objects):
    rank = {name: i for i, name in enumerate(ORDER)}
    owner = {}
    uses = []
    for obj in objects:
        m = FOLDER.search(obj.replace(os.sep, "/"))
        if not m:
            continue
        folder = m.group(1)
        if folder not in rank:
            yield f"{obj}: folder {folder} missing from the order"
            continue
        defined, undefined = symbols(obj)
        for name in defined:
            # Inline functions and templates are defined wherever they are
            # used: the earliest folder counts as their owner.
            if name not in owner or rank[folder] < rank[owner[name]]:
                owner[name] = folder
        uses.append((obj, folder, undefined))
    for obj, folder, undefined in uses:
        for name in sorted(undefined):
            home = owner.get(name)
            if home is not None and rank[home] > rank[folder]:
                demangled = subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()
                yield f"{folder}/{os.path.basename(obj)}: uses {demangled or name}, defined in {home}/"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    found = list(violations(sys.argv[1:]))
    for v in found:
        print(v)
    print(f"{len(found)} symbol use(s) against the layout")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
