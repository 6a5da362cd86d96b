#!/usr/bin/env bash
# Throughput of kalvo-suite on 200 K+R v K and K+Q v K mate claims of 4 to
# 14 moves (bench/data/krk_kqk_mates.epd), at -j 1, 2, 4 and all cores, in
# one run: records per second and the speed-up over -j 1.
# Usage: bench/suite_throughput.sh [KALVO_BINARY]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export KALVO=${1:-$here/../build/kalvo}
suite=$here/data/krk_kqk_mates.epd
records=$(grep -c . "$suite")
cores=$(nproc)
base=""
printf '%-6s %9s %10s %8s\n' jobs seconds records/s speed-up
for j in 1 2 4 "$cores"; do
    start=$(date +%s.%N)
    "$here/../scripts/kalvo-suite" -j "$j" "$suite" >/dev/null 2>"${TMPDIR:-/tmp}/suite_bench.err" ||
        { echo "claims not all confirmed at -j $j:"; cat "${TMPDIR:-/tmp}/suite_bench.err"; exit 1; }
    end=$(date +%s.%N)
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    [ -n "$base" ] || base=$secs
    awk -v j="$j" -v s="$secs" -v n="$records" -v b="$base" \
        'BEGIN { printf "%-6s %9.2f %10.2f %8.2f\n", j, s, n / s, b / s }'
done
