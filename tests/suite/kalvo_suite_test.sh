#!/usr/bin/env bash
# The suite runner on a small suite built here from positions whose mate
# distances kalvo proves first: a confirmed claim of each kind, a claim that
# is too long, one that is too short, a faulty line, a record that times out
# and lines that are no records.  Checks the output records in input order,
# the summary counts and the exit status.
# Usage: kalvo_suite_test.sh KALVO_BINARY SUITE_SCRIPT
set -u
kalvo=$1
suite_script=$2
export KALVO=$kalvo
if ! command -v parallel >/dev/null 2>&1; then
    echo "SKIP: GNU parallel is not installed (Debian: apt-get install parallel)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected '$2', got '$3'"
        fail=1
    fi
}

# Proven distances first: the shortest mate of each attacker position, and
# the distance in which the defender position is mated.
krk=6k1/8/5K2/8/8/8/8/1R6
kqk=k7/8/2K5/8/8/8/8/7Q
mated=7k/8/6K1/8/8/8/8/R7
distance() {  # distance FEN "dm N" | "ce X"  ->  the proven distance
    local line
    line=$(printf '%s %s;\n' "$1" "$2" | "$kalvo" -b)
    case "$2" in
        dm*) sed -n 's/.* dm \([0-9]*\);.*/\1/p' <<<"$line" ;;
        ce*) local ce
             ce=$(sed -n 's/.* ce \(-[0-9]*\);.*/\1/p' <<<"$line")
             [ -n "$ce" ] && echo $(((ce + 32767) / 2)) ;;
    esac
}
d1=$(distance "$krk w - -" "dm 6")
d2=$(distance "$kqk w - -" "dm 6")
d3=$(distance "$mated b - -" "ce -32761")
check "proven KRK distance" 2 "$d1"
check "proven KQK distance" 2 "$d2"
check "proven mated distance" 1 "$d3"
[ $fail = 0 ] || exit 1

cat >"$tmp/suite.epd" <<SUITE
# comment lines and empty lines pass through
$krk w - - bm #$d1; id "krk exact";
$kqk w - - bm #$((d2 + 1)); id "kqk too long";

$kqk w - - bm #$((d2 - 1)); id "kqk too short";
$mated b - - bm #-$d3; id "mated exact";
6k1/8/5K2/8/8/8/8/1R5X w - - bm #$d1; id "faulty";
r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - bm #9; id "slow";
$krk w - - bm Rh1; id "no claim";
SUITE

"$suite_script" -j 2 --timeout 1 "$tmp/suite.epd" >"$tmp/out" 2>"$tmp/err"
status=$?
check "exit status with failed claims" 1 "$status"

# Every input line once, in input order, each record tagged by its id.
check "line count" "$(wc -l <"$tmp/suite.epd")" "$(wc -l <"$tmp/out")"
ids=$(sed -n 's/.*id "\([^"]*\)".*/\1/p' "$tmp/out" | tr '\n' ',')
check "records in input order" "krk exact,kqk too long,kqk too short,mated exact,faulty,slow,no claim," "$ids"
check "comment kept" "# comment lines and empty lines pass through" "$(sed -n 1p "$tmp/out")"
check "empty line kept" "" "$(sed -n 4p "$tmp/out")"

line() { grep -F "id \"$1\"" "$tmp/out"; }
grep -q " dm $d1; id \"krk exact\"; pv " <<<"$(line 'krk exact')" || { echo "FAIL: krk exact not annotated: $(line 'krk exact')"; fail=1; }
grep -q " dm $d2; " <<<"$(line 'kqk too long')" || { echo "FAIL: kqk too long lacks dm $d2"; fail=1; }
check "unproven claim" "$kqk w - - bm #$((d2 - 1)); id \"kqk too short\"; kalvo \"not proven within 1 move\";" "$(line 'kqk too short')"
grep -q " ce $((2 * d3 - 32767)); " <<<"$(line 'mated exact')" || { echo "FAIL: mated exact not annotated"; fail=1; }
grep -q 'kalvo "faulty: ' <<<"$(line faulty)" || { echo "FAIL: faulty record not marked: $(line faulty)"; fail=1; }
check "timed out" "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - bm #9; id \"slow\"; kalvo \"timed out after 1 s\";" "$(line slow)"

summary=$(grep -E '^[a-z ]+N?: +[0-9]+$' "$tmp/err" | sed 's/  */ /g' | tr '\n' ',')
check "summary" "records: 7,claim confirmed: 2,shorter mate found: 1,not proven within N: 1,timed out: 1,faulty: 1,no claim: 1," "$summary"
grep -q "claimed #$((d2 + 1)), proven #$d2" "$tmp/err" || { echo "FAIL: no proven distance for the long claim"; cat "$tmp/err"; fail=1; }

# A suite whose claims all hold ends with status 0.
grep -E '"(krk|mated) exact"' "$tmp/suite.epd" >"$tmp/good.epd"
"$suite_script" -j 2 -- -M 1 "$tmp/good.epd" >"$tmp/out2" 2>"$tmp/err2"
check "exit status with confirmed claims" 0 "$?"
check "confirmed count" "claim confirmed: 2" "$(grep '^claim confirmed' "$tmp/err2" | sed 's/  */ /g')"

# Usage errors.
"$suite_script" >/dev/null 2>&1
check "no suite file" 2 "$?"
"$suite_script" -j 2 "$tmp/missing.epd" >/dev/null 2>&1
check "missing suite file" 2 "$?"

[ $fail = 0 ] && echo "kalvo-suite: all checks passed"
exit $fail
