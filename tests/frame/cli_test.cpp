// Option parsing, number arguments, KALVO_OPTS, banner and usage.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "frame/cli.h"
#include "ground/options.h"

using namespace std::string_literals;

namespace {

// Applies the words (after a program name) to fresh defaults.
int scan(std::vector<const char*> words, bool* dashes = nullptr) {
    // The option letters add to what opt already holds, so counters left by an earlier scan would
    // spoil the next expectation. Each call therefore starts from default values.
    opt = Options{};
    // The scan starts at index 1, as it would with main's argv, so results count the program name:
    // in "kalvo -M64 file" the index of "file" is 2.
    words.insert(words.begin(), "kalvo");
    return options_scan(int(words.size()), words.data(), 1, dashes);
}

// Gives n separate words that all point at the same text, for tests that need an option more often
// than is practical to write out.
std::vector<const char*> repeat(const char* w, int n) { return std::vector<const char*>(n, w); }

// Each -b raises the bulk level and flips refu_suppress, while -r only sets it, so order matters.
// "-b -r" goes false, true, true; "-r -b" goes true, then back to false; "-brb" goes true, true,
// false and ends at bulk 2.
TEST(OptionScan, BulkTogglesRefutationSuppression) {
    struct Case {
        std::vector<const char*> words;
        int bulk;
        bool refu;
    } cases[] = {
        {{"-b"}, 1, true},        {{"-b", "-r"}, 1, true}, {{"-r", "-b"}, 1, false},
        {{"-b", "-b"}, 2, false}, {{"-bb"}, 2, false},     {{"-brb"}, 2, false},
    };
    for (const Case& c : cases) {
        scan(c.words);
        EXPECT_EQ(opt.bulk, c.bulk) << c.words[0];
        // Several cases begin with the same word, so the word count is printed as well to tell
        // "-b" from "-b -r" and "-b -b".
        EXPECT_EQ(opt.refu_suppress, c.refu) << c.words[0] << " (" << c.words.size() << " words)";
    }
}

// The untouched level is 999. The first -Q brings it to 0 and each further one adds 1, so n of
// them give n - 1 up to 127.
TEST(OptionScan, RestrictionLevelWrapsAfter127) {
    scan({});
    EXPECT_EQ(opt.restrict_level, 999);
    scan({"-Q"});
    EXPECT_EQ(opt.restrict_level, 0);
    scan({"-QQQ"});
    EXPECT_EQ(opt.restrict_level, 2);
    scan(repeat("-Q", 128));
    EXPECT_EQ(opt.restrict_level, 127);
    // The 129th -Q meets level 127 and goes back to 0 instead of reaching 128; the 130th then
    // counts up from there to 1.
    scan(repeat("-Q", 129));
    EXPECT_EQ(opt.restrict_level, 0);
    scan(repeat("-Q", 130));
    EXPECT_EQ(opt.restrict_level, 1);
}

// Small letters add one and capitals set a fixed value, so the order within a word shows: "-lL"
// counts to 1 and is then overwritten with 63, while "-Ll" sets 63 and adds one to give 64.
TEST(OptionScan, LevelsAddAndFixedValuesSet) {
    scan({"-lL"});
    EXPECT_EQ(opt.print_depth, 63);
    scan({"-Ll"});
    EXPECT_EQ(opt.print_depth, 64);
    scan({"-tT"});
    EXPECT_EQ(opt.trace, 63);
    scan({"-Tt"});
    EXPECT_EQ(opt.trace, 64);
    scan({"-u", "-U"});
    EXPECT_EQ(opt.dual, 999);
    // Letters may share a word or be spread over several with the same effect: "-sst" gives two
    // statistics levels and one trace level, and the later "-s" makes the statistics level 3.
    scan({"-sst", "-s", "-dD", "-pee"});
    EXPECT_EQ(opt.stats, 3);
    EXPECT_EQ(opt.trace, 1);
    EXPECT_EQ(opt.debug, 1);
    EXPECT_EQ(opt.special_debug, 1);
    EXPECT_EQ(opt.ppp_level, 1);
    EXPECT_EQ(opt.e_level, 2);
    // The capitals E, H and O take a number and the small letters add one to it. In "-hH3" the h
    // counts to 1, H replaces that with the rest of the word, 3, and the following "-h" makes it
    // 4.
    scan({"-E", "5", "-e", "-hH3", "-h", "-O", "7", "-o"});
    EXPECT_EQ(opt.e_level, 6);
    EXPECT_EQ(opt.h_level, 4);
    EXPECT_EQ(opt.o_level, 8);
}

TEST(OptionScan, FlagsChangeTheirSetting) {
    // The defaults are checked first, because the second half proves a change only if each flag
    // began at the opposite value.
    scan({});
    EXPECT_TRUE(opt.mate2_heuristic && opt.answer_heuristic && opt.fac_heuristic &&
                opt.adaptive_memory);
    EXPECT_FALSE(opt.anti_disabled || opt.check_only || opt.gen_test || opt.long_opt ||
                 opt.defender_first);
    EXPECT_EQ(opt.mem_mb, -1);
    EXPECT_EQ(opt.default_depth, 5);
    // The two words mix letters that clear a setting with letters that set one: m in the second
    // word clears adaptive_memory, while its neighbours turn their settings on.
    scan({"-2Aaf", "-cgmSx"});
    EXPECT_FALSE(opt.mate2_heuristic || opt.answer_heuristic || opt.fac_heuristic ||
                 opt.adaptive_memory);
    EXPECT_TRUE(opt.anti_disabled && opt.check_only && opt.gen_test && opt.long_opt &&
                opt.defender_first);
}

// The result is the index of the first word not consumed. In "kalvo -sM 64 file" the number sits
// at index 2 and belongs to M, so the scan stops at 3; with "-M64" no extra word is used and it
// stops at 2.
TEST(OptionScan, ArgumentIsRestOfWordOrNextWord) {
    EXPECT_EQ(scan({"-sM", "64", "file"}), 3);
    EXPECT_EQ(opt.stats, 1);
    EXPECT_EQ(opt.mem_mb, 64);
    EXPECT_EQ(scan({"-M64", "file"}), 2);
    EXPECT_EQ(opt.mem_mb, 64);
    // A next word is taken whole, even when it looks like an option.
    EXPECT_EQ(scan({"-M", "-5", "-Z", "3", "-s"}), 6);
    EXPECT_EQ(opt.mem_mb, -5);
    EXPECT_EQ(opt.default_depth, 3);
    EXPECT_EQ(opt.stats, 1);
}

TEST(OptionScan, StopsAtFirstNonOption) {
    // Starts as true so that the check for false below shows the scan wrote the flag and did not
    // just leave it alone.
    bool dashes = true;
    EXPECT_EQ(scan({"-s", "file", "-t"}, &dashes), 2);
    EXPECT_FALSE(dashes);
    EXPECT_EQ(opt.trace, 0);
    // The "--" itself is consumed, so the result 3 is the index of "-x". That word is left for the
    // caller as a file name, which is why defender_first stays false.
    EXPECT_EQ(scan({"-s", "--", "-x"}, &dashes), 3);
    EXPECT_TRUE(dashes);
    EXPECT_FALSE(opt.defender_first);
    // A lone "-" is passed over like an option word without letters: the scan goes on to "-s" and
    // ends at 3, past the last word.
    EXPECT_EQ(scan({"-", "-s"}, &dashes), 3);
    EXPECT_FALSE(dashes);
    EXPECT_EQ(opt.stats, 1);
    EXPECT_EQ(scan({"-z", "-3", "-Z", "0x10"}), 5);
    EXPECT_EQ(opt.depth_override, -3);
    EXPECT_EQ(opt.default_depth, 16);
}

// Calls the two scanners directly, since the scan helper would reset opt between them. Counters
// add up across both sources, a number is replaced by the later one, and -Q goes from 0 to 1.
TEST(OptionScan, CommandLineAddsToEnvironment) {
    ts::StdoutCapture cap;
    opt = Options{};
    options_from_env("-s -M 5 -Q");
    const char* words[] = {"kalvo", "-s", "-M", "7", "-Q"};
    options_scan(5, words, 1, nullptr);
    // Standard output is restored before the checks, so that a failure message reaches the real
    // output and not the capture file.
    cap.take();
    EXPECT_EQ(opt.stats, 2);
    EXPECT_EQ(opt.mem_mb, 7);
    EXPECT_EQ(opt.restrict_level, 1);
}

// The prefix picks the base even when the parse then fails: "0" and "08" are base 8, "0x" is base
// 16. Leading blanks are skipped but a trailing one is a bad digit, hex digits are accepted in
// lower case and 'A' is not, and a value too large is clamped to LONG_MAX.
TEST(NumberParse, BasesSignsAndBadDigits) {
    struct Case {
        const char* text;
        bool ok;
        long value;
        int base;
        // The first character that is not a digit of the base. It is '\0' when the text ends
        // before any digit was read, as in "", "-" and "0x".
        char bad;
    } cases[] = {
        {"0x20", true, 32, 16, 0},   {"010", true, 8, 8, 0},
        {"-1", true, -1, 10, 0},     {"+0x1f", true, 31, 16, 0},
        {" \t42", true, 42, 10, 0},  {"0", true, 0, 8, 0},
        {"-0x10", true, -16, 16, 0}, {"99999999999999999999999", true, LONG_MAX, 10, 0},
        {"12k", false, 0, 10, 'k'},  {"0x", false, 0, 16, '\0'},
        {"", false, 0, 10, '\0'},    {"08", false, 0, 8, '8'},
        {"0xA", false, 0, 16, 'A'},  {"5 ", false, 0, 10, ' '},
        {"-", false, 0, 10, '\0'},   {"1-2", false, 0, 10, '-'},
        {"s", false, 0, 10, 's'},
    };
    for (const Case& c : cases) {
        // The outputs start with values no case expects, so one that the parser leaves unwritten
        // fails the comparison.
        long v = 12345;
        int base = 0;
        char bad = 'Z';
        bool ok = number_parse(c.text, &v, &base, &bad);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(base, c.base) << '"' << c.text << '"';
        // Only one of value and bad digit is checked per case, depending on the outcome; the base
        // is checked in both.
        if (c.ok)
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(bad, c.bad) << '"' << c.text << '"';
    }
}

// The whole start-up in a child: environment, words, then what it printed,
// its exit status, and "<input NAME>" once it chose an input.
const std::string BANNER = "KALVO version 3.19 QX, 16-Feb-2008\n";
// The startup tests compare this text byte for byte, so a change to the program's option list has
// to be repeated here.
const std::string USAGE =
    "Usage: kalvo [options] [--] [file]\n"
    "\t-2 -A\tdisable #2/anti heuristic\n"
    "\t-a -f\tdisable answer/fac heuristic\n"
    "\t-b\tbulk mode operation\n"
    "\t-c\tjust check input board\n"
    "\t-d\tincrement debug level\n"
    "\t-D\tincrement special debug level\n"
    "\t-g\tmove generator test\n"
    "\t-G N\tcount tree width N plies deep\n"
    "\t-i\tdisable goal-directed help pruning\n"
    "\t-j N\tsolve each job with N threads (0: one per core)\n"
    "\t-l -L\tincrement solution print depth / complete\n"
    "\t-m\tdo not use adaptive memory\n"
    "\t-M N\tuse N MB memory (transposition table) (-1==dft)\n"
    "\t-p\tincrement: print positive partial solutions\n"
    "\t-P\tprogress line on standard error also when no terminal\n"
    "\t-q\tno progress line on standard error\n"
    "\t-r\tsuppress refutation table\n"
    "\t-s\tincrement statistics level\n"
    "\t-S\toptimize long solution\n"
    "\t-t\tlevel increment of move execution trace\n"
    "\t-T\ttrace all move executions\n"
    "\t-u\tincrement dual suppression level\n"
    "\t-U\tdual suppression except at top\n"
    "\t-V\tjust print version info\n"
    "\t-x\tfirst execute a defender move\n"
    "\t-z N\tdepth of job (overrides file input)\n"
    "\t-Z N\tdefault depth of job (if missing in input)\n"
    "\t-eE\tspecial for dEmvol\n"
    "\t-hH\tspecial for sHuvat\n"
    "\t-oO\tspecial for gOlt\n"
    "\t-?\tprint this usage\n"
    "\t--help\tprint this usage on standard output\n"
    "\t--version\tprint the version on standard output\n";

// The arguments are taken by value because argv needs writable characters that stay in place
// during the call.
ts::ChildRun startup(const char* env, std::vector<std::string> args) {
    return ts::run_child([&] {
        if (env)
            setenv("KALVO_OPTS", env, 1);
        else
            unsetenv("KALVO_OPTS");
        // The forked child inherits this flag from the test process, where an earlier test may
        // have had the banner printed; without the reset the expected banner could be missing.
        banner_printed = false;
        std::vector<char*> argv;
        static char name[] = "kalvo";
        argv.push_back(name);
        for (std::string& a : args) argv.push_back(a.data());
        // Closes argv with a null pointer as main's is; the count passed below leaves it out.
        argv.push_back(nullptr);
        const char* input = cli_startup(int(argv.size()) - 1, argv.data());
        // Reached only when cli_startup returns. In cases that end the run inside it, the expected
        // output has no "<input" line.
        std::printf("<input %s>\n", input);
    });
}

// One start-up and all it must produce. The streams are captured separately, so this table says
// nothing about their order relative to each other.
struct StartCase {
    const char* env;  // null: KALVO_OPTS unset
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

// The longest value accepted; its trailing blanks do not show in the "Options =" line. Both
// strings must be defined above the table, which keeps pointers into them and is initialized after
// them in file order.
const std::string LONG_OK = "-s" + std::string(1021, ' ');   // 1023 characters
// One character more is refused before anything is printed, so its case expects empty standard
// output, without even the banner.
const std::string LONG_BAD = "-s" + std::string(1022, ' ');  // 1024 characters

// Bulk mode drops the banner and the "Options =" line, but only from the point where -b is known:
// with "-s" in the environment and "-b" as argument, the environment's line is already out.
// Errors, usage and version print the banner even in bulk mode.
const StartCase start_cases[] = {
    // Banner, "Options =" lines, input choice.
    {nullptr, {}, BANNER + "<input ->\n", "", 0},
    {nullptr, {"-s", "-t", "file"}, BANNER + "Options = -s -t\n<input file>\n", "", 0},
    {nullptr, {"-sM", "64", "f"}, BANNER + "Options = -sM 64\n<input f>\n", "", 0},
    {nullptr, {"--", "-x"}, BANNER + "Options = --\n<input -x>\n", "", 0},
    {nullptr, {"-", "f"}, BANNER + "Options = -\n<input f>\n", "", 0},
    // Words after the file: the reason on both streams, then the usage.
    {nullptr,
     {"a", "b"},
     BANNER + "Second file b: one input file only\n",
     "(kalvo:) Second file b: one input file only\n" + USAGE,
     1},
    {nullptr,
     {"-s", "f", "-r"},
     BANNER + "Options = -s\nOption -r after the file f: options come before the file\n",
     "(kalvo:) Option -r after the file f: options come before the file\n" + USAGE,
     1},
    {nullptr,
     {"--", "f", "-r"},
     BANNER + "Options = --\nSecond file -r: one input file only\n",
     "(kalvo:) Second file -r: one input file only\n" + USAGE,
     1},
    {nullptr,
     {"f", "-"},
     BANNER + "Second file -: one input file only\n",
     "(kalvo:) Second file -: one input file only\n" + USAGE,
     1},
    {nullptr, {"-b", "file"}, "<input file>\n", "", 0},
    {"", {}, BANNER + "<input ->\n", "", 0},
    {"-s", {"-t"}, BANNER + "Options = -s\nOptions = -t\n<input ->\n", "", 0},
    {"-b", {"-t"}, "<input ->\n", "", 0},
    {"-s", {"-b"}, BANNER + "Options = -s\n<input ->\n", "", 0},
    {" \t-s\t-t  ", {}, BANNER + "Options = -s -t\n<input ->\n", "", 0},
    {"-s -- file", {}, BANNER + "Options = -s --\n<input ->\n", "", 0},
    {"-s file",
     {},
     BANNER + "Options = -s\n",
     "(kalvo:) non-option in Env-Var KALVO_OPTS: file\n",
     1},
    {LONG_OK.c_str(), {}, BANNER + "Options = -s\n<input ->\n", "", 0},
    {LONG_BAD.c_str(), {"-s"}, "", "(kalvo:) Env-Var KALVO_OPTS too long (max 1023)\n", 1},
    // -? and -V end the run with status 0, in any mode.
    {nullptr, {"-?"}, BANNER, USAGE, 0},
    {nullptr, {"-V", "-k"}, BANNER, "", 0},
    {nullptr, {"-b", "-V"}, BANNER, "", 0},
    // --help and --version: the answer on stdout, status 0, in any mode.
    {nullptr, {"--help"}, BANNER + USAGE, "", 0},
    {nullptr, {"-b", "--help", "-k"}, BANNER + USAGE, "", 0},
    {nullptr, {"--version", "-k"}, BANNER, "", 0},
    {nullptr, {"-b", "--version"}, BANNER, "", 0},
    {"--version", {}, BANNER, "", 0},
    {nullptr,
     {"--helpx"},
     BANNER + "Unknown option --\n",
     "(kalvo:) Unknown option --\n" + USAGE,
     1},
    // Unknown letters and missing arguments: message on stdout after the
    // banner, and on stderr before the usage.
    {nullptr, {"-sk"}, BANNER + "Unknown option -k\n", "(kalvo:) Unknown option -k\n" + USAGE, 1},
    {nullptr,
     {"-b", "-k"},
     BANNER + "Unknown option -k\n",
     "(kalvo:) Unknown option -k\n" + USAGE,
     1},
    {"-k", {}, BANNER + "Unknown option -k\n", "(kalvo:) Unknown option -k\n" + USAGE, 1},
    {nullptr,
     {"-M"},
     BANNER + "Missing argument for option -M\n",
     "(kalvo:) Missing argument for option -M\n" + USAGE,
     1},
    {"-s -z",
     {},
     BANNER + "Missing argument for option -z\n",
     "(kalvo:) Missing argument for option -z\n" + USAGE,
     1},
    // Depths no job can run are refused at start-up, without the usage.
    {nullptr,
     {"-z", "40", "f"},
     BANNER + "Options = -z 40\nDepth -z 40 out of range (1 to 30)\n",
     "(kalvo:) Depth -z 40 out of range (1 to 30)\n",
     1},
    {nullptr,
     {"-b", "-z0", "f"},
     BANNER + "Depth -z 0 out of range (1 to 30)\n",
     "(kalvo:) Depth -z 0 out of range (1 to 30)\n",
     1},
    {nullptr,
     {"-Z", "31"},
     BANNER + "Options = -Z 31\nDepth -Z 31 out of range (1 to 30)\n",
     "(kalvo:) Depth -Z 31 out of range (1 to 30)\n",
     1},
    {nullptr,
     {"-Z", "-1"},
     BANNER + "Options = -Z -1\nDepth -Z -1 out of range (1 to 30)\n",
     "(kalvo:) Depth -Z -1 out of range (1 to 30)\n",
     1},
    {nullptr, {"-z", "30", "-Z", "1"}, BANNER + "Options = -z 30 -Z 1\n<input ->\n", "", 0},
    // The command line's number replaces the environment's.
    {"-z 0", {"-z", "3"}, BANNER + "Options = -z 0\nOptions = -z 3\n<input ->\n", "", 0},
    // Bad digits: message on stderr, then the usage.
    {nullptr, {"-Ms"}, BANNER, "(kalvo:) not a base-10-digit: 's'\n" + USAGE, 1},
    {nullptr, {"-M", "12k"}, BANNER, "(kalvo:) not a base-10-digit: 'k'\n" + USAGE, 1},
    // An argument without a digit: "missing number", not the NUL that ends it.
    {nullptr, {"-M", "0x"}, BANNER, "(kalvo:) missing number for option -M\n" + USAGE, 1},
    {nullptr, {"-M", ""}, BANNER, "(kalvo:) missing number for option -M\n" + USAGE, 1},
    {nullptr, {"-z", "-"}, BANNER, "(kalvo:) missing number for option -z\n" + USAGE, 1},
    {nullptr, {"-b", "-Z", "09"}, BANNER, "(kalvo:) not a base-8-digit: '9'\n" + USAGE, 1},
    {nullptr, {"-G", ""}, BANNER, "(kalvo:) missing number for option -G\n" + USAGE, 1},
};

TEST(Startup, OutputErrorsAndStatus) {
    for (const StartCase& c : start_cases) {
        std::string label = std::string("env=") + (c.env ? c.env : "(unset)") + " args=";
        for (const std::string& a : c.args) label += "[" + a + "]";
        // The two length-limit cases carry over a thousand blanks, which would drown a failure
        // message.
        if (label.size() > 80) label = label.substr(0, 60) + "...";
        ts::ChildRun r = startup(c.env, c.args);
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_EQ(r.status, c.status) << label;
    }
}

}  // namespace

namespace {

// The built program with both streams sent into one file: what the run
// printed on stdout must come before the stderr text that follows it.
std::string merged_run(const char* env, const std::string& args) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // one file.
    const std::string out =
        ::testing::TempDir() + "/kalvo_merged_" + std::to_string(getpid()) + ".txt";
    // A null env removes the variable, so a KALVO_OPTS set in the tester's own shell cannot reach
    // the program. The value is put in single quotes and so must not contain one.
    std::string cmd = env ? "env KALVO_OPTS='" + std::string(env) + "' " : "env -u KALVO_OPTS ";
    // The arguments stay unquoted for the shell to split, so "a b" becomes two words. Standard
    // error is redirected after standard output and shares its file, which makes the order of
    // writes visible; input from /dev/null keeps the program from waiting.
    cmd += "'" KALVO_BINARY "' " + args + " </dev/null >'" + out + "' 2>&1";
    // Only a failure to launch the shell counts here, as most cases make the program exit with an
    // error status.
    EXPECT_NE(std::system(cmd.c_str()), -1);
    std::FILE* f = std::fopen(out.c_str(), "r");
    // If the file cannot be opened the text is empty, and the caller's comparison reports it.
    std::string text = f ? ts::file_text(f) : "";
    if (f) std::fclose(f);
    std::remove(out.c_str());
    return text;
}

// Output to a file is normally buffered while standard error is not, so these texts match only if
// the program flushes standard output before each message on the other stream.
TEST(Startup, StderrTextFollowsWhatStdoutAlreadyHolds) {
    // The program names itself by its path here.
    const std::string prog = KALVO_BINARY;
    std::string usage = USAGE;
    // Replaces the first "kalvo", the one after "Usage: ", in a copy, so that the shared USAGE
    // keeps the short name for the tests that pass it as argv[0].
    usage.replace(usage.find("kalvo"), 5, prog);
    struct Case {
        const char* env;
        const char* args;
        std::string text;
    } cases[] = {
        {nullptr, "-k", BANNER + "Unknown option -k\n(" + prog + ":) Unknown option -k\n" + usage},
        {nullptr, "-s -M",
         BANNER + "Missing argument for option -M\n(" + prog +
             ":) Missing argument for option -M\n" + usage},
        {nullptr, "a b",
         BANNER + "Second file b: one input file only\n(" + prog +
             ":) Second file b: one input file only\n" + usage},
        {nullptr, "-?", BANNER + usage},
        // The message comes first: the banner is printed by the usage.
        {nullptr, "-M 12k", "(" + prog + ":) not a base-10-digit: 'k'\n" + BANNER + usage},
        {"-s", "-M 12k",
         BANNER + "Options = -s\n(" + prog + ":) not a base-10-digit: 'k'\n" + usage},
        {"-s file", "",
         BANNER + "Options = -s\n(" + prog + ":) non-option in Env-Var KALVO_OPTS: file\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merged_run(c.env, c.args), c.text) << (c.env ? c.env : "") << " | " << c.args;
}

}  // namespace
