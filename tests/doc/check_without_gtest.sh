#!/usr/bin/env bash
# Configures the source tree as on a machine without GoogleTest: the
# configure succeeds with a message, keeps the golden tests, and `make test`
# then refuses with a message instead of building.
#   check_without_gtest.sh SOURCE_DIR
set -u
src=$1
command -v make >/dev/null 2>&1 || { echo "make is not installed"; exit 77; }
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
rc=0
log=$(cmake -S "$src" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DKALVO_BENCH=OFF 2>&1) ||
  { echo "configure without GoogleTest failed:"; echo "$log"; exit 1; }
grep -q "GoogleTest not found" <<<"$log" || { echo "no message about the missing GoogleTest"; rc=1; }
listed=$(cd "$build" && ctest -N)
grep -q "golden\." <<<"$listed" || { echo "golden tests missing without GoogleTest"; rc=1; }
others=$(sed -n "s/^ *Test *#[0-9]*: *//p" <<<"$listed" | grep -v "^golden\.\|^doc\.\|^suite\.\|^layout\.\|^binary\.")
[ -z "$others" ] || { echo "tests other than golden, doc, suite, layout and binary tests without GoogleTest:"; echo "$others"; rc=1; }
out=$(make -C "$src" --no-print-directory test BUILD="$build" 2>&1)
status=$?
[ $status -ne 0 ] || { echo "make test succeeded without GoogleTest"; rc=1; }
grep -q "make test needs GoogleTest" <<<"$out" || { echo "make test did not say why:"; echo "$out"; rc=1; }
[ -e "$build/kalvo" ] && { echo "make test built kalvo before refusing"; rc=1; }
exit $rc
