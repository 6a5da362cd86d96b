/*
 * Turns the words of KALVO_OPTS and of the command line into the global opt and the name of the
 * input file. cli_startup resets opt and applies the environment before the command line, so a
 * later setting replaces an earlier one while counting letters add up. Both sources go through
 * options_parse to options_scan, which hands each letter to apply_flag or apply_number. A word
 * that cannot be used ends the run where it is found; the depth ranges are tested only after all
 * words are read.
 */
#include "frame/cli.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/driver.h"
#include "ground/address_space.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "ground/workers.h"

namespace {

struct UsageLine {
    const char* left;
    const char* right;
};

// -Q is accepted but deliberately not listed.
constexpr UsageLine usage_lines[] = {
    {"-2 -A", "disable #2/anti heuristic"},
    {"-a -f", "disable answer/fac heuristic"},
    {"-b", "bulk mode operation"},
    {"-c", "just check input board"},
    {"-d", "increment debug level"},
    {"-D", "increment special debug level"},
    {"-g", "move generator test"},
    {"-G N", "count tree width N plies deep"},
    {"-i", "disable goal-directed help pruning"},
    {"-j N", "solve each job with N threads (0: one per core)"},
    {"-l -L", "increment solution print depth / complete"},
    {"-m", "do not use adaptive memory"},
    {"-M N", "use N MB memory (transposition table) (-1==dft)"},
    {"-p", "increment: print positive partial solutions"},
    {"-P", "progress line on standard error also when no terminal"},
    {"-q", "no progress line on standard error"},
    {"-r", "suppress refutation table"},
    {"-s", "increment statistics level"},
    {"-S", "optimize long solution"},
    {"-t", "level increment of move execution trace"},
    {"-T", "trace all move executions"},
    {"-u", "increment dual suppression level"},
    {"-U", "dual suppression except at top"},
    {"-V", "just print version info"},
    {"-x", "first execute a defender move"},
    {"-z N", "depth of job (overrides file input)"},
    {"-Z N", "default depth of job (if missing in input)"},
    {"-eE", "special for dEmvol"},
    {"-hH", "special for sHuvat"},
    {"-oO", "special for gOlt"},
    {"-?", "print this usage"},
    {"--help", "print this usage on standard output"},
    {"--version", "print the version on standard output"},
};
// A row added to or taken from the table must change this number too.
static_assert(sizeof usage_lines / sizeof usage_lines[0] == 33);

// Decides for options_scan whether a letter goes to apply_number or to apply_flag. Each letter
// listed here needs a case in apply_number, or its use ends in the panic there. Case counts: -e
// raises a level by one, -E N sets it.
constexpr bool takes_argument(char c) {
    for (const char* a = "EGHMOZjz"; *a; ++a)
        if (c == *a) return true;
    return false;
}
static_assert(takes_argument('M') && !takes_argument('m'));

// Messages on stderr must appear after what the run already printed on
// stdout, also when both streams go to one file and stdout is buffered.
void stderr_begin() { std::fflush(stdout); }

// The reason of a failed start-up: after the banner on standard output,
// where callers read it, and on standard error, where a terminal user sees
// it beside the usage.
__attribute__((format(printf, 1, 0))) void startup_reason(const char* fmt, va_list args) {
    banner_print();
    va_list again;
    // The first vprintf uses up args, so the second print needs its own copy, taken before.
    va_copy(again, args);
    std::vprintf(fmt, args);
    stderr_begin();
    std::fprintf(stderr, "(%s:) ", prog_name);
    std::vfprintf(stderr, fmt, again);
    va_end(again);
}

// A mistake in the words: its reason, then the usage; status 1.
[[noreturn]] __attribute__((format(printf, 1, 2))) void usage_error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    startup_reason(fmt, args);
    va_end(args);
    usage(1);
}

// A value no job can use: its reason only; status 1.
[[noreturn]] __attribute__((format(printf, 1, 2))) void option_value_error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    startup_reason(fmt, args);
    va_end(args);
    fatal_exit(1);
}

// Returns only for a complete number; otherwise it names the first character that does not fit and
// ends the run. "12x" is refused for 'x' in base 10, "09" for '9' in base 8, because the leading 0
// selects octal.
long number_arg(char letter, const char* s) {
    long value;
    int base;
    char bad;
    if (!number_parse(s, &value, &base, &bad)) {
        stderr_begin();
        // An argument that ends before its first digit ("", "0x", "-").
        if (bad == '\0')
            std::fprintf(stderr, "(%s:) missing number for option -%c\n", prog_name, letter);
        else
            std::fprintf(stderr, "(%s:) not a base-%d-digit: '%c'\n", prog_name, base, bad);
        usage(1);
    }
    return value;
}

// An explicit -z 0 is refused as well, so its setting alone cannot tell.
bool depth_override_given = false;

// Applies one letter without argument; false for an unknown letter.
bool apply_flag(char c) {
    // Counting letters add one per occurrence, so -ddd raises debug by 3; the others set a fixed
    // value and may be repeated freely.
    switch (c) {
        case '2': opt.mate2_heuristic = false; break;
        case 'A': opt.anti_disabled = true; break;
        case 'a': opt.answer_heuristic = false; break;
        case 'f': opt.fac_heuristic = false; break;
        case 'b':
            // Bulk output carries no refutation table unless -r toggles it back.
            ++opt.bulk;
            // Flips whatever is set so far, so the order counts: -r -b ends with false, -b -r with
            // true.
            opt.refu_suppress = !opt.refu_suppress;
            break;
        case 'c': opt.check_only = true; break;
        case 'd': ++opt.debug; break;
        case 'D': ++opt.special_debug; break;
        case 'e': ++opt.e_level; break;
        case 'g': opt.gen_test = true; break;
        case 'h': ++opt.h_level; break;
        case 'i': opt.help_goal = false; break;
        case 'l': ++opt.print_depth; break;
        case 'L': opt.print_depth = 63; break;
        case 'm': opt.adaptive_memory = false; break;
        case 'o': ++opt.o_level; break;
        case 'p': ++opt.ppp_level; break;
        case 'P': opt.progress = PROGRESS_ON; break;
        case 'q': opt.progress = PROGRESS_OFF; break;
        case 'Q':
            // Unset (999) and the top value 127 both wrap to 0.
            opt.restrict_level = (opt.restrict_level == 999 || opt.restrict_level == 127)
                                     ? 0
                                     : opt.restrict_level + 1;
            break;
        case 'r': opt.refu_suppress = true; break;
        case 's': ++opt.stats; break;
        case 'S': opt.long_opt = true; break;
        case 't': ++opt.trace; break;
        case 'T': opt.trace = 63; break;
        case 'u': ++opt.dual; break;
        case 'U': opt.dual = 999; break;
        case 'x': opt.defender_first = true; break;
        // No break is needed, since usage ends the run; the same holds for fatal_exit in the next
        // case.
        case '?': usage(0);
        case 'V': banner_print(); fatal_exit(0);
        // options_scan turns this into the message that names the letter.
        default: return false;
    }
    return true;
}

// Only -j is range-checked here. The depths are checked in cli_startup on their final values, so
// in -z 0 -z 5 only the 5 counts.
void apply_number(char c, long v) {
    switch (c) {
        case 'E': opt.e_level = v; break;
        case 'G': opt.tree_width = v; break;
        case 'H': opt.h_level = v; break;
        case 'j':
            // Tested while still a long, so a huge number is refused and not cut down by the
            // conversion to int.
            if (v < 0 || v > MAX_WORKERS)
                option_value_error("Threads -j %ld out of range (0 to %d)\n", v, MAX_WORKERS);
            opt.workers = v == 0 ? cores_online() : int(v);
            break;
        case 'M': opt.mem_mb = v; break;
        case 'O': opt.o_level = v; break;
        case 'Z': opt.default_depth = v; break;
        case 'z':
            opt.depth_override = v;
            depth_override_given = true;
            break;
        default: panic("option -%c without number", c);
    }
}

// Doubles 1 `bits - 1` times in T: 0 when T cannot hold that many bits.
template <class T>
bool width_holds(int bits) {
    T v = 1;
    // The cast drops bits above the width of T: 15 doublings leave 32768 in 16 bits, while an
    // 8-bit type would reach 0 at the eighth.
    for (int i = 1; i < bits; ++i) v = T(v * 2);
    return v != 0;
}

// Both widths are tested before the run ends, so one start can report both errors.
void check_int_widths() {
    bool ok = true;
    if (!width_holds<uint16_t>(16)) {
        banner_print();
        stderr_begin();
        // %.1s prints only the first letter of "un", so the type reads uint16.
        std::fprintf(stderr, "(%s:) Configuration error: type %.1sint%d ", prog_name, "un", 16);
        std::fprintf(stderr, "cannot hold %d bits\n", 16);
        ok = false;
    }
    if (!width_holds<uint32_t>(32)) {
        banner_print();
        stderr_begin();
        std::fprintf(stderr, "(%s:) Configuration error: type %.1sint%d ", prog_name, "un", 32);
        std::fprintf(stderr, "cannot hold %d bits\n", 32);
        ok = false;
    }
    if (!ok) fatal_exit(1);
}

}  // namespace

void banner_print() {
    // Makes the banner appear at most once, so each path that prints or fails can ask for it
    // without knowing what came before.
    if (banner_printed) return;
    banner_printed = true;
    std::printf("KALVO %s\n", KALVO_VERSION);
}

namespace {

void usage_text(std::FILE* to) {
    std::fprintf(to, "Usage: %s [options] [--] [file]\n", prog_name);
    for (const UsageLine& l : usage_lines) std::fprintf(to, "\t%s\t%s\n", l.left, l.right);
}

// The words that ask for help or the version, as every command-line
// program takes them: the answer on standard output, status 0.
bool long_option(const char* w) {
    if (std::strcmp(w, "--help") == 0) {
        banner_print();
        usage_text(stdout);
        fatal_exit(0);
    }
    if (std::strcmp(w, "--version") == 0) {
        banner_print();
        fatal_exit(0);
    }
    return false;
}

// A depth that no job could run is refused before the first job.
void check_depth(char letter, long depth) {
    if (depth < 1 || depth > MAX_DEPTH)
        option_value_error("Depth -%c %ld out of range (1 to %d)\n", letter, depth, MAX_DEPTH);
}

// Why words remain after the input file: an option placed after it, or a
// second file.
[[noreturn]] void extra_words(int n, char** words, int first, bool ended_by_dashes) {
    // Needs at least two words from first on, since words[first + 1] is read below. A lone "-"
    // does not count as an option, and after "--" no word does, so the search is left out.
    for (int i = first + 1; !ended_by_dashes && i < n; ++i)
        if (words[i][0] == '-' && words[i][1] != '\0')
            usage_error("Option %s after the file %s: options come before the file\n", words[i],
                        words[first]);
    usage_error("Second file %s: one input file only\n", words[first + 1]);
}

}  // namespace

// The banner goes to standard output and the usage to standard error, with a flush between them to
// keep that order. Status is 0 for -? and 1 after a mistake.
void usage(int status) {
    banner_print();
    stderr_begin();
    usage_text(stderr);
    fatal_exit(status);
}

// Takes blanks, one optional sign and then digits up to the end of the text: "0x1f" is 31, "017"
// is 15, "-12" is -12. *base is set in every case, *value only on success and *bad only on
// failure.
bool number_parse(const char* s, long* value, int* base, char* bad) {
    // A digit's position is its value. Only lower-case letters are listed, so "0x1F" fails at 'F'.
    static constexpr char digits[] = "0123456789abcdef";
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int b = 10;
    if (s[0] == '0' && s[1] == 'x') {
        b = 16;
        s += 2;
    } else if (s[0] == '0') {
        b = 8;  // the 0 itself is read as a digit
    }
    *base = b;
    long v = 0;
    int count = 0;
    for (;; ++s) {
        // The end of the text and a character that is no digit both get the value b, and so stop
        // the loop just like a digit too large for the base.
        const char* d = *s ? std::strchr(digits, *s) : nullptr;
        int dv = d ? int(d - digits) : b;
        if (dv >= b) break;
        // Tests before multiplying, because overflow of a signed long is undefined. A number that
        // is too large stays at LONG_MAX, whose negative also fits.
        v = v > (LONG_MAX - dv) / b ? LONG_MAX : v * b + dv;
        ++count;
    }
    // Refuses a number without digits, such as "0x", and one with something after its digits.
    if (count == 0 || *s != '\0') {
        *bad = *s;
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

// Applies words from start on while they begin with '-', and returns the index of the first word
// that is not an option, or n. The settings take effect as they are read, and one word may hold
// several letters, as in -bdM64.
int options_scan(int n, const char* const* words, int start, bool* ended_by_dashes) {
    if (ended_by_dashes) *ended_by_dashes = false;
    int i = start;
    while (i < n && words[i][0] == '-') {
        const char* w = words[i++];
        if (long_option(w)) continue;
        if (std::strcmp(w, "--") == 0) {
            // The "--" itself is consumed, so the returned index is that of the word after it.
            if (ended_by_dashes) *ended_by_dashes = true;
            break;
        }
        // A lone "-" has no letters and is passed over without effect; with no file after it,
        // cli_startup still returns "-".
        for (const char* p = w + 1; *p;) {
            char c = *p++;
            if (takes_argument(c)) {
                const char* arg;
                if (*p) {  // -M64: the rest of the word, which ends it
                    arg = p;
                    // Ends the letter loop: -M64d is a bad number, not -M64 followed by -d.
                    p += std::strlen(p);
                } else {  // -M 64: the whole next word
                    if (i >= n) usage_error("Missing argument for option -%c\n", c);
                    // Takes the next word even when it begins with '-', so -z -3 passes -3 on to
                    // the range check.
                    arg = words[i++];
                }
                apply_number(c, number_arg(c, arg));
            } else if (!apply_flag(c)) {
                usage_error("Unknown option -%c\n", c);
            }
        }
    }
    return i;
}

int options_parse(int n, const char* const* words, int start, bool* ended_by_dashes) {
    int end = options_scan(n, words, start, ended_by_dashes);
    // Bulk is tested after the scan, so a -b among these same words already silences the echo.
    if (opt.bulk == 0 && end > start) {
        banner_print();
        std::printf("Options =");
        for (int i = start; i < end; ++i) std::printf(" %s", words[i]);
        std::printf("\n");
    }
    return end;
}

void options_from_env(const char* value) {
    if (!value || !*value) return;
    size_t len = std::strlen(value);
    // A text of exactly ENV_OPTS_MAX characters is still accepted, since buf has one more place
    // for its end mark.
    if (len > size_t(ENV_OPTS_MAX)) {
        stderr_begin();
        std::fprintf(stderr, "(%s:) Env-Var KALVO_OPTS too long (max %ld)\n", prog_name,
                     long(ENV_OPTS_MAX));
        fatal_exit(1);
    }
    // Words point into this copy; they are needed only while parsing.
    char buf[ENV_OPTS_MAX + 1];
    std::memcpy(buf, value, len + 1);
    // Enough for the worst case of one-letter words with single blanks between them: 5 characters
    // hold at most (5 + 1) / 2 = 3 words.
    const char* words[(ENV_OPTS_MAX + 1) / 2];
    int n = 0;
    // Blanks are overwritten with end marks, which close the word before them. There is no
    // quoting, so no word can contain a blank.
    for (char* p = buf; *p;) {
        while (*p == ' ' || *p == '\t') *p++ = '\0';
        if (!*p) break;
        words[n++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    if (n == 0) return;
    bool dashes;
    int end = options_parse(n, words, 0, &dashes);
    // The variable may hold options only. Words after a "--" are not reported and have no effect.
    if (end < n && !dashes) {
        stderr_begin();
        std::fprintf(stderr, "(%s:) non-option in Env-Var KALVO_OPTS: %s\n", prog_name, words[end]);
        fatal_exit(1);
    }
}

// Returns the input file, or "-" when none is named. The order matters: prog_name comes first
// because the error messages print it, and opt is reset before any word is applied.
const char* cli_startup(int argc, char** argv) {
    // With no argv[0], prog_name keeps the value it had.
    if (argc > 0 && argv[0]) prog_name = argv[0];
    check_int_widths();
    clock_start();
    opt = Options{};
    depth_override_given = false;
    options_from_env(std::getenv("KALVO_OPTS"));
    bool dashes = false;
    int first = options_parse(argc, argv, 1, &dashes);
    // The override is checked only when -z was given. The default depth is checked in every run,
    // so its initial value in Options must lie within 1 to MAX_DEPTH.
    if (depth_override_given) check_depth('z', opt.depth_override);
    check_depth('Z', opt.default_depth);
    if (opt.bulk == 0) banner_print();
    int left = argc - first;
    if (left > 1) extra_words(argc, argv, first, dashes);
    address_space_check();
    return left == 1 ? argv[first] : "-";
}
