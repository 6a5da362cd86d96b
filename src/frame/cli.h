// Options from KALVO_OPTS and the command line, the banner and the usage.
#pragma once

constexpr const char* KALVO_VERSION = "version 3.19 QX, 16-Feb-2008";
constexpr int ENV_OPTS_MAX = 1023;  // longest KALVO_OPTS value accepted

// "KALVO <version>" on stdout, at most once per run.
void banner_print();
// Banner, then the usage text on stderr; ends the run with `status`.
[[noreturn]] void usage(int status);

// Reads a number argument: blanks and tabs, an optional sign, then "0x"
// for base 16, a leading "0" for base 8, else base 10.  Returns false at
// the first character that is not a digit of the base (an empty rest
// included) and leaves it in *bad, the base in *base.  Values too large
// for a long saturate.
bool number_parse(const char* s, long* value, int* base, char* bad);

// Applies the option words from `start` on to `opt`, without printing the
// "Options =" line.  Returns the index of the first word that is not an
// option; *ended_by_dashes (if given) tells whether a "--" ended them.
// Usage errors end the run.
int options_scan(int n, const char* const* words, int start, bool* ended_by_dashes);
// options_scan, then the "Options =" line of the consumed words (bulk level 0).
int options_parse(int n, const char* const* words, int start, bool* ended_by_dashes);
// Options from the value of KALVO_OPTS (null or empty: none).
void options_from_env(const char* value);

// The whole start-up up to the choice of the input: program name, integer
// widths, run clock, option defaults, KALVO_OPTS, command line, banner.
// Returns the input file name ("-" for standard input).
const char* cli_startup(int argc, char** argv);
