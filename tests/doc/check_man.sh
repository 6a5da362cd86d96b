#!/usr/bin/env bash
# Renders the manual page and checks that it explains every option.
#   check_man.sh KALVO_BINARY MAN_PAGE
# Exit 77 (skipped) when neither groff nor man is installed.
set -u
bin=$1
page=$2
[ -f "$page" ] || { echo "no manual page at $page"; exit 1; }
rc=0

# Rendering: any warning of the formatter is a fault of the page.
warnings=$(mktemp); text=$(mktemp)
trap 'rm -f "$warnings" "$text"' EXIT
if command -v groff >/dev/null 2>&1; then
  groff -man -ww -z "$page" 2>"$warnings"
  groff -man -Tascii -ww "$page" 2>>"$warnings" >"$text"
elif command -v man >/dev/null 2>&1; then
  MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>"$warnings" >"$text"
else
  echo "neither groff nor man is installed: manual page not rendered"
  exit 77
fi
if [ -s "$warnings" ]; then
  echo "the manual page renders with warnings:"; cat "$warnings"; rc=1
fi
plain=$(sed -e 's/.\x08//g' "$text")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "INPUT LANGUAGE" "BULK MODE" ENVIRONMENT \
               "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" <<<"$plain" || { echo "section $section missing"; rc=1; }
done

# The jobs shown under "Examples of jobs", run one after the other, are read
# without an input error and each has a solution.
jobs=$(sed -n '/^ *Examples of jobs$/,/^BULK MODE$/p' <<<"$plain" | sed -n 's/^ \{14\}//p')
n_jobs=$(grep -c '^\.$' <<<"$jobs")
solved=$("$bin" <<<"$jobs" | grep -c '^Solution (in ')
if [ "$n_jobs" -eq 0 ] || [ "$solved" -ne "$n_jobs" ]; then
  echo "$n_jobs example jobs in the page, $solved solved:"; "$bin" <<<"$jobs"; rc=1
fi

# Every letter of the usage table has an entry of its own in OPTIONS: an
# option added to the program without a word in the page shows up here.
usage=$("$bin" -? 2>&1 >/dev/null)
letters=$(sed -n 's/^\t\(-[^-\t][^\t]*\)\t.*/\1/p' <<<"$usage" | tr -d ' N\n-')
[ -n "$letters" ] || { echo "no usage table from $bin -?"; exit 1; }
options=$(sed -n '/^OPTIONS$/,/^INPUT LANGUAGE$/p' <<<"$plain")
for ((i = 0; i < ${#letters}; i++)); do
  l=${letters:i:1}
  grep -Eq "^ +-[$l]([ ,]|$)|, -[$l]([ ,]|$)" <<<"$options" ||
    { echo "option -$l of the usage table is not explained under OPTIONS"; rc=1; }
done
# The words of the usage table (--help), each with an entry as well.
for w in $(sed -n 's/^\t\(--[a-z]*\)\t.*/\1/p' <<<"$usage"); do
  grep -Eq "^ +$w([ ,]|$)|, $w([ ,]|$)" <<<"$options" ||
    { echo "option $w of the usage table is not explained under OPTIONS"; rc=1; }
done
exit $rc
