#!/usr/bin/env bash
# Runs one benchmark and compares the signature it prints (the numbers on
# its "signature:" line) with the numbers stored for it in signatures.txt.
#   check_signature.sh BENCH_BINARY SIGNATURES_FILE
set -u
bin=$1
store=$2
name=$(basename "$bin")
want=$(awk -v n="$name" '$1 == n { $1 = ""; sub(/^ /, ""); print }' "$store")
if [ -z "$want" ]; then
    echo "no stored signature for $name in $store"
    exit 1
fi
out=$("$bin") || { echo "$name failed"; exit 1; }
got=$(printf '%s\n' "$out" | sed -n 's/^signature: //p' | head -n 1 | grep -oE '[0-9]+' | paste -sd ' ')
if [ "$got" != "$want" ]; then
    printf '%s\n' "$out"
    echo "$name: signature $got, stored $want"
    exit 1
fi
echo "$name: signature $got"
