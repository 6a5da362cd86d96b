#!/usr/bin/env bash
# Runs kalvo on one golden case and compares its whole output.
#   <case>.args   command-line words (one line, split by the shell)
#   <case>.in     standard input (optional; /dev/null otherwise)
#   <case>.env    KALVO_OPTS value (optional)
#   <case>.out    expected standard output
#   <case>.err    expected standard error (optional; the program's path reads "kalvo")
#   <case>.status expected exit status (optional; 0 otherwise)
# Time figures are masked on both sides: they are the only output that may
# differ from run to run.  The memory's rate line is dropped whole, since it
# is printed only when the job took measurable time.
set -u
bin=$1
case=$2
dir=$(dirname "$case")
cd "$dir" || exit 2
name=$(basename "$case")
mask() { sed -E -e 's/(Time \([a-z]+\) =) [0-9.]+ sec( \(ca\. [0-9.]+ min\))?( \(ca\. [0-9.]+ hrs\))?/\1 T sec/' \
                -e 's/^(# +[0-9]+) +[0-9.]+ +[0-9.]+/\1 T S/' \
                -e 's/acs [0-9]+;/acs T;/' \
                -e '/^cost done per sec =/d'; }
args=$(cat "$name.args")
input=/dev/null
[ -f "$name.in" ] && input="$name.in"
out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
if [ -f "$name.env" ]; then export KALVO_OPTS="$(cat "$name.env")"; else unset KALVO_OPTS; fi
eval "\"\$bin\" $args" <"$input" >"$out" 2>"$err"
status=$?
want_status=0
[ -f "$name.status" ] && want_status=$(cat "$name.status")
rc=0
if ! diff -u <(mask <"$name.out") <(mask <"$out"); then
  echo "golden $name: stdout differs"; rc=1
fi
# Messages on stderr name the program by the path it was started with.
err_text=$(cat "$err"; echo x)
err_text=${err_text%x}
if [ -f "$name.err" ] && ! diff -u "$name.err" <(printf '%s' "${err_text//"$bin"/kalvo}"); then
  echo "golden $name: stderr differs"; rc=1
fi
if [ "$status" != "$want_status" ]; then
  echo "golden $name: exit status $status, expected $want_status"; rc=1
fi
exit $rc
