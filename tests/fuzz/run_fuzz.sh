#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus, with the
# input-language dictionary.  Fails on any crash, sanitizer report or an
# input that runs for more than a minute.  New inputs go to a scratch directory, never into the tree.
#   tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
build=$1
secs=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in jobs positions; do
  bin="$build/tests/fuzz/kalvo_fuzz_$target"
  # The job files reach past the readers' line limit of 4095 characters.
  max_len=4096
  [ "$target" = jobs ] && max_len=8192
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${secs}s"
  if ! "$bin" -max_total_time="$secs" -timeout=60 -rss_limit_mb=2048 -max_len=$max_len \
      -dict="$here/kalvo.dict" -artifact_prefix="$work/" -print_final_stats=1 \
      "$work/$target" "$here/corpus/$target" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    for a in "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-*; do
      [ -f "$a" ] && { echo "fuzz: failing input $a:"; od -c "$a" | head -n 20; }
    done
    echo "fuzz: $target FAILED"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$work/$target.log" || true
done
echo "fuzz: all targets passed"
