#!/usr/bin/env bash
# Keeps the examples gallery honest.
#   check_examples.sh EXAMPLES_DIR GOLDEN_DIR
# - every example has a golden test (tests/golden/example_<name>), which
#   runs it and compares the whole output;
# - every text quoted on a comment line that states a verdict ("Verdict:",
#   "written") is found in what kalvo printed, not counting the comment
#   lines kalvo echoes itself;
# - a file that gives a FEN or Forsyth line in the input language sets the
#   letters first ("L E" or "I E"), else B would be read as a pawn.
set -u
examples=$1
golden=$2
rc=0
n=0
for f in "$examples"/*; do
  n=$((n + 1))
  base=$(basename "$f")
  name=${base%.*}
  out="$golden/example_$name.out"
  if [ ! -f "$golden/example_$name.args" ] || [ ! -f "$out" ]; then
    echo "$base: no golden test example_$name"; rc=1; continue
  fi
  grep -q "$base" "$golden/example_$name.args" || { echo "example_$name does not run $base"; rc=1; }
  printed=$(grep -v -e '^%' -e '^;' -e "^#$(printf '\t')" "$out")
  claims=$(grep -E '^[[:space:]]*[#%>;].*(Verdict|written)' "$f" | grep -o '"[^"]*"' | sed 's/^"//; s/"$//')
  if [ -z "$claims" ]; then
    echo "$base: no comment quotes its verdict"; rc=1
  fi
  while IFS= read -r claim; do
    [ -z "$claim" ] && continue
    grep -qF -- "$claim" <<<"$printed" || { echo "$base: says \"$claim\", kalvo does not print it"; rc=1; }
  done <<<"$claims"
  case $base in
    *.epd) ;;
    *)
      awk '/^[ \t]*[LI][ \t]+[Ee]/ { english = 1 }
           /^[ \t]*[Ff][ \t]/ && !english { bad = 1 }
           END { exit bad }' "$f" || { echo "$base: FEN before the line L E"; rc=1; }
      ;;
  esac
done
[ $n -gt 0 ] || { echo "no examples in $examples"; rc=1; }
exit $rc
