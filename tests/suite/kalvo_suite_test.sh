#!/usr/bin/env bash
# The suite runner on a small suite built here from positions whose mate
# distances kalvo proves first: a confirmed claim of each kind, a claim that
# is too long, one that is too short, a faulty line, a record that times out
# and lines that are no records.  Checks the output records in input order,
# the summary counts and the exit status.  Then the claims users write, the
# faults a kalvo run can end in (with a stand-in kalvo that sleeps, crashes
# or writes a given record), results that come out while the run goes on,
# stopping and resuming (SIGINT, SIGTERM, SIGKILL of the runner against an
# uninterrupted run) and two "machines" reached through a stand-in ssh.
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


no_acs() { sed 's/ acs [0-9]*;//' "$@"; }
counts() { grep -E '^[a-z ]+N?: +[0-9]+$' "$1" | sed 's/  */ /g' | tr '\n' ','; }

# Claims users write: "dm N" (a mate in N, the shortest proven), a mate score
# in "ce", a record with the two FEN move counters; each as a table row of
# the record and the operand kalvo writes for it.
cat >"$tmp/claims.epd" <<SUITE
$krk w - - dm $d1; id "dm exact";
$krk w - - dm $((d1 + 3)); id "dm too long";
$kqk w - - ce $((32767 - 2 * d2 + 1)); id "ce exact";
k7/2P5/1K6/8/8/8/8/8 w - - 0 1 bm #1; id "counters";
$mated b - - ce $((-32767 + 2 * d3)); id "ce mated exact";
$krk w - - 0 1 bm #$d1; id "counters exact";
$krk w - - 3 40 dm $((d1 + 1)); id "counters too long";
4K3/8/8/8/R3B3/8/k7/1Q6 b - - bm #-1; id "mated now";
SUITE
"$suite_script" -j 2 "$tmp/claims.epd" >"$tmp/out3" 2>"$tmp/err3"
check "exit status with a long dm claim" 1 "$?"
check "claims summary" "records: 8,claim confirmed: 5,shorter mate found: 3,not proven within N: 0,timed out: 0,faulty: 0," \
    "$(counts "$tmp/err3")"
grep -q "line 2 id \"dm too long\": claimed #$((d1 + 3)), proven #$d1" "$tmp/err3" ||
    { echo "FAIL: dm claim not compared"; cat "$tmp/err3"; fail=1; }
grep -q "line 7 id \"counters too long\": claimed #$((d1 + 1)), proven #$d1" "$tmp/err3" ||
    { echo "FAIL: claim with move counters not compared"; cat "$tmp/err3"; fail=1; }
grep -q 'line 8 id "mated now": claimed #-1, proven #-0' "$tmp/err3" ||
    { echo "FAIL: a side mated already is not a shorter distance 0"; cat "$tmp/err3"; fail=1; }
grep -q "^$krk w - - 3 40 acn .* dm $d1; id \"counters too long\"" "$tmp/out3" ||
    { echo "FAIL: move counters not kept"; fail=1; }
check "claims in order" "dm exact,dm too long,ce exact,counters,ce mated exact,counters exact,counters too long,mated now," \
    "$(sed -n 's/.*id "\([^"]*\)".*/\1/p' "$tmp/out3" | tr '\n' ',')"

# The suite on standard input, through "-" and through a pipe.
cat "$tmp/claims.epd" | "$suite_script" -j 2 - >"$tmp/out4" 2>/dev/null
check "suite on standard input" "$(no_acs "$tmp/out3")" "$(no_acs "$tmp/out4")"
"$suite_script" -j 2 <(cat "$tmp/claims.epd") >"$tmp/out4" 2>/dev/null
check "suite through a pipe" "$(no_acs "$tmp/out3")" "$(no_acs "$tmp/out4")"

# No records: the other lines pass, and the run fails.
printf '# only a comment\n\n' | "$suite_script" - >"$tmp/out5" 2>"$tmp/err5"
check "suite without records" 1 "$?"
check "lines of a suite without records" "# only a comment" "$(cat "$tmp/out5")"
grep -q '^no records in the suite$' "$tmp/err5" || { echo "FAIL: no word on an empty suite"; fail=1; }

"$suite_script" --help >"$tmp/out6" 2>&1
check "--help" 0 "$?"
grep -q -- '--resume' "$tmp/out6" || { echo "FAIL: --help does not list --resume"; fail=1; }

# A stand-in kalvo: it logs each record it reads; a record "sleep S" waits S
# seconds first, "signal" dies of SIGSEGV, "panic" as kalvo panics; one with
# an "x_write" operation writes its position, that operand and its "id"; all
# others go to kalvo.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/kalvo" <<STUB
#!/usr/bin/env bash
IFS= read -r line || exec "$kalvo" "\$@" </dev/null
printf '%s\n' "\$line" >>"$tmp/records.log"
case "\$line" in
    *'id "signal"'*) kill -SEGV \$\$ ;;
    *'id "panic"'*) echo "Panic: a broken invariant" >&2; kill -ABRT \$\$ ;;
    *'x_write "'*) echo "\$(cut -d ' ' -f 1-4 <<<"\$line") \$(sed 's/.*x_write "\([^"]*\)".*/\1/' <<<"\$line")" \
                       "\$(grep -o 'id "[^"]*";' <<<"\$line")"; exit 0 ;;
    *'id "sleep '*) sleep "\$(sed 's/.*id "sleep \([0-9.]*\)".*/\1/' <<<"\$line")" ;;
esac
printf '%s\n' "\$line" | exec "$kalvo" "\$@"
STUB
chmod +x "$tmp/bin/kalvo"
stub=$tmp/bin/kalvo

# Faults, each with its note and its line in the summary.  "mated now" is a
# side already mated: kalvo proves "ce -32767", a distance 0 shorter than
# the claim; a record for a "#-N" claim without "ce" is not proven at all.
mated_now="4K3/8/8/8/R3B3/8/k7/1Q6 b -"
cat >"$tmp/faults.epd" <<SUITE
$krk w - - bm #$d1; id "signal";
$krk w - - bm #$d1; id "panic";
$mated_now - bm #-1; id "mated now"; x_write "acn 0; acs 0; ce -32767;";
$mated_now - bm #-1; id "no ce"; x_write "acn 0; acs 0;";
$krk w - - bm #$d1; id "fine";
SUITE
KALVO=$stub "$suite_script" -j 2 "$tmp/faults.epd" >"$tmp/out7" 2>"$tmp/err7"
check "exit status with faults" 1 "$?"
check "faults summary" "records: 5,claim confirmed: 1,shorter mate found: 1,not proven within N: 0,timed out: 0,killed by a signal: 1,faulty: 2," \
    "$(counts "$tmp/err7")"
for row in 'signal|kalvo "killed by signal SEGV";' 'panic|kalvo "faulty: Panic: a broken invariant";' \
           'no ce|kalvo "faulty: kalvo wrote no ce";' 'mated now| ce -32767; id "mated now";'; do
    id=${row%%|*}
    grep -F "id \"$id\"" "$tmp/out7" | grep -qF "${row#*|}" ||
        { echo "FAIL: record $id: $(grep -F "id \"$id\"" "$tmp/out7")"; fail=1; }
done
for row in 'killed: line 1 id "signal": by signal SEGV' 'faulty: line 2 id "panic": Panic: a broken invariant' \
           'shorter: line 3 id "mated now": claimed #-1, proven #-0' 'faulty: line 4 id "no ce": kalvo wrote no ce'; do
    grep -qF "$row" "$tmp/err7" || { echo "FAIL: summary lacks '$row'"; fail=1; }
done

# A bad kalvo option is a usage error before any record is solved.
: >"$tmp/records.log"
KALVO=$stub "$suite_script" -j 2 -- -y "$tmp/faults.epd" >"$tmp/out8" 2>"$tmp/err8"
check "bad kalvo option" 2 "$?"
check "records solved with a bad option" 0 "$(wc -l <"$tmp/records.log")"
grep -q 'Unknown option -y' "$tmp/err8" || { echo "FAIL: kalvo's complaint not shown"; cat "$tmp/err8"; fail=1; }

# Output that cannot be written says so and fails.
"$suite_script" -j 2 "$tmp/claims.epd" >/dev/full 2>"$tmp/err9"
check "output to a full disk" 1 "$?"
grep -q 'cannot write the results to standard output' "$tmp/err9" || { echo "FAIL: no word on /dev/full"; fail=1; }

# Results as they come: the first record is out while the last still runs.
printf '%s w - - bm #%s; id "first";\n%s w - - bm #%s; id "sleep 3";\n' "$krk" "$d1" "$krk" "$d1" >"$tmp/stream.epd"
KALVO=$stub "$suite_script" -j 2 "$tmp/stream.epd" >"$tmp/out10" 2>/dev/null &
runner=$!
for _ in $(seq 50); do [ -s "$tmp/out10" ] && break; sleep 0.05; done
kill -0 $runner 2>/dev/null && grep -q 'id "first"' "$tmp/out10"
check "first record out while the run goes on" 0 "$?"
wait $runner

# Stopping and resuming: 12 records of 1 s each on 4 jobs, run in one go,
# then stopped after the first records are out and resumed.  The stopped
# run has printed a part of the whole output, no kalvo is left, and the
# resumed run prints the same as the uninterrupted one.
for i in $(seq 12); do
    printf '%s w - - bm #%s; id "sleep 1"; n %d;\n' "$krk" "$d1" "$i"
    [ $((i % 5)) = 0 ] && echo "# after record $i"
done >"$tmp/long.epd"
KALVO=$stub "$suite_script" -j 4 "$tmp/long.epd" >"$tmp/whole" 2>"$tmp/whole.err"
check "uninterrupted run" 0 "$?"
left() { pgrep -f "$stub" >/dev/null; }
for sig in INT TERM KILL; do
    rm -rf "$tmp/state"
    set -m
    KALVO=$stub "$suite_script" -j 4 --state "$tmp/state" "$tmp/long.epd" >"$tmp/part" 2>"$tmp/part.err" &
    runner=$!
    set +m
    for _ in $(seq 100); do [ "$(grep -c ' n ' "$tmp/part")" -ge 4 ] && break; sleep 0.05; done
    kill -$sig $runner
    { wait $runner; } 2>/dev/null
    status=$?
    case $sig in
        INT) check "status after SIGINT" 130 $status ;;
        TERM) check "status after SIGTERM" 143 $status ;;
        KILL) for _ in $(seq 100); do left || break; sleep 0.05; done ;;
    esac
    left && { echo "FAIL: kalvo still runs after SIG$sig:"; pgrep -fa "$stub"; fail=1; }
    done_lines=$(wc -l <"$tmp/part")
    [ "$done_lines" -ge 4 ] && [ "$done_lines" -lt "$(wc -l <"$tmp/whole")" ] &&
        [ "$(no_acs "$tmp/part")" = "$(no_acs "$tmp/whole" | head -n "$done_lines")" ] ||
        { echo "FAIL: the output stopped by SIG$sig is not a part of the whole"; fail=1; }
    if [ $sig != KILL ]; then
        grep -q "^not done: *$((12 - $(grep -c ' n ' "$tmp/part")))\$" "$tmp/part.err" ||
            { echo "FAIL: SIG$sig summary does not count the records not done"; cat "$tmp/part.err"; fail=1; }
    fi
    KALVO=$stub "$suite_script" -j 4 --state "$tmp/state" --resume "$tmp/long.epd" >"$tmp/resumed" 2>"$tmp/resumed.err"
    check "status of the run resumed after SIG$sig" 0 "$?"
    check "run resumed after SIG$sig" "$(no_acs "$tmp/whole")" "$(no_acs "$tmp/resumed")"
    check "summary resumed after SIG$sig" "$(cat "$tmp/whole.err")" "$(cat "$tmp/resumed.err")"
done
# The state of a finished run: resuming prints it again without solving.
: >"$tmp/records.log"
KALVO=$stub "$suite_script" --state "$tmp/state" --resume "$tmp/long.epd" >"$tmp/resumed" 2>/dev/null
check "resumed finished run" "$(no_acs "$tmp/whole")" "$(no_acs "$tmp/resumed")"
check "records solved again" 0 "$(wc -l <"$tmp/records.log")"
# Runs that do not fit the state are refused.
for row in "--state $tmp/state $tmp/long.epd" "--state $tmp/state --resume $tmp/claims.epd" \
           "--state $tmp/state --resume -- -m $tmp/long.epd" "--resume $tmp/long.epd"; do
    # shellcheck disable=SC2086
    KALVO=$stub "$suite_script" $row >/dev/null 2>&1
    check "refused: $row" 2 "$?"
done

# Two machines through a stand-in ssh that runs the command here with the
# machine's own kalvo first on the PATH; each logs the records it solved.
# Their login shell is sh, not bash, as on many machines.
cat >"$tmp/bin/ssh" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do case "$1" in -[lpoSiFE]) shift 2 ;; -*) shift ;; *) break ;; esac; done
host=$1; shift
[ "${1:-}" = -- ] && shift
SHELL=/bin/sh PATH=$MACHINES/$host:$PATH exec sh -c "$*"
STUB
chmod +x "$tmp/bin/ssh"
for host in alpha beta; do
    mkdir -p "$tmp/machines/$host"
    printf '#!/usr/bin/env bash\ntee -a %q | exec %q "$@"\n' "$tmp/machines/$host.log" "$kalvo" >"$tmp/machines/$host/kalvo"
    chmod +x "$tmp/machines/$host/kalvo"
    : >"$tmp/machines/$host.log"
done
printf '1/ %s alpha\n1/ %s beta\n' "$tmp/bin/ssh" "$tmp/bin/ssh" >"$tmp/machines.txt"
(unset KALVO; MACHINES=$tmp/machines "$suite_script" --sshloginfile "$tmp/machines.txt" "$tmp/claims.epd" \
    >"$tmp/out11" 2>"$tmp/err11")
check "two machines: status" 1 "$?"
check "two machines: output" "$(no_acs "$tmp/out3")" "$(no_acs "$tmp/out11")"
check "two machines: summary" "$(cat "$tmp/err3")" "$(cat "$tmp/err11")"
check "two machines: records solved" 8 "$(cat "$tmp/machines/"*.log | wc -l)"
for host in alpha beta; do
    [ -s "$tmp/machines/$host.log" ] || { echo "FAIL: machine $host solved nothing"; fail=1; }
done

[ $fail = 0 ] && echo "kalvo-suite: all checks passed"
exit $fail
