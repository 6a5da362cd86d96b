#!/usr/bin/env bash
# Installs a build tree under a scratch prefix and runs the installed program.
#   check_install.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
rc=0
for f in bin/kalvo share/man/man1/kalvo.1; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; rc=1; }
done
[ -x "$prefix/bin/kalvo" ] || { echo "bin/kalvo is not executable"; exit 1; }
banner=$("$prefix/bin/kalvo" -V)
[ "$banner" = "KALVO version 3.19 QX, 16-Feb-2008" ] || { echo "installed kalvo -V: '$banner'"; rc=1; }
exit $rc
