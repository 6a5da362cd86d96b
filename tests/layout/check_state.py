#!/usr/bin/env python3
"""Fails when the search's folders hold mutable state, or the binary needs
more than the C library.

Every object file of src/search, src/prune, src/movegen, src/acm and
src/board may define constant tables only: a symbol in a writable data
section (nm kinds b, B, d, D, or a unique symbol outside .rodata) is run
state that belongs in an object passed by reference.  The program itself must need no shared
library but libc (no C++ runtime: no guarded statics, no exceptions);
a build under the sanitizers, whose runtimes it links, passes --sanitized
to skip that check.  Usage: check_state.py [--sanitized] BINARY OBJECT...
"""
import re
import subprocess
import sys

STATELESS = re.compile(r"/src/(search|prune|movegen|acm|board)/[^/]+\.o(bj)?$")


def writable_symbols(obj):
    out = subprocess.run(["objdump", "-t", obj], check=True, capture_output=True,
                         text=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        # value flags... section size name: the data symbols have flag 'O'.
        if len(parts) < 5 or " O " not in line:
            continue
        section, name = parts[-3], parts[-1]
        if section.startswith(".rodata"):
            continue
        found.append(f"{name} ({section})")
    return found


def needed_libraries(binary):
    out = subprocess.run(["readelf", "-d", binary], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def main(argv):
    sanitized = len(argv) > 1 and argv[1] == "--sanitized"
    if sanitized:
        argv = argv[1:]
    binary, objects = argv[1], argv[2:]
    bad = []
    for obj in objects:
        if STATELESS.search(obj):
            bad += [f"{obj}: mutable global {s}" for s in writable_symbols(obj)]
    for lib in [] if sanitized else needed_libraries(binary):
        if not lib.startswith("libc.so"):
            bad.append(f"{binary} needs {lib}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
