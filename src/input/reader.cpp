#include "input/reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "ground/options.h"
#include "input/epd.h"
#include "input/fen.h"
#include "input/job.h"
#include "input/letters.h"

namespace {

// The longest line read.  A longer line is one input error, skipped to its
// real end: never read as several lines, whose tails would be taken as
// input of their own.
constexpr int LINE_MAX_LEN = 4095;
// What an error report shows of a line that is too long.
constexpr int LONG_LINE_SHOWN = 60;
// What a bulk-mode message shows of a record's "id".
constexpr int ID_SHOWN = 80;

struct InputState {
    FILE* in = nullptr;     // current input, nullptr before the first open
    bool by_name = false;   // opened here (and therefore closed here)
    long line_no = 0;       // lines read from the current input
    bool at_end = false;    // no further job: end of file, "..", an error, failed open
    bool in_line = false;   // `line` is being interpreted
    bool failed = false;    // not read to its end: failed open, input error, read error
    int len = 0;            // bytes in `line`, NULs included
    bool too_long = false;  // the line had more than LINE_MAX_LEN bytes: `line` is its head
    bool has_nul = false;   // the line holds a NUL byte
    char line[LINE_MAX_LEN + 1] = {};
    char record_id[ID_SHOWN + 4] = {};  // bulk mode: the "id" of the current record
};
InputState inp;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* s) {
    while (is_blank(*s)) ++s;
    return s;
}

// Reads one line into inp.line; false at end of file.  A line ends at LF,
// CR LF or a lone CR.  Trailing blanks and tabs are removed.
bool read_line() {
    int n = 0;
    int c;
    inp.too_long = inp.has_nul = false;
    for (;;) {
        c = getc_unlocked(inp.in);
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            const int next = getc_unlocked(inp.in);
            if (next != '\n' && next != EOF) ungetc(next, inp.in);
            break;
        }
        if (c == '\0') inp.has_nul = true;
        if (n < LINE_MAX_LEN)
            inp.line[n++] = char(c);
        else
            inp.too_long = true;
    }
    if (c == EOF && std::ferror(inp.in)) {
        // The rest of the input is lost: say so, as for a bad line.
        inp.line[0] = '\0';
        inp.len = 0;
        inp.failed = true;
        input_error("read error");
        return false;
    }
    if (c == EOF && n == 0) {
        inp.line[0] = '\0';
        inp.len = 0;
        return false;
    }
    ++inp.line_no;
    while (n > 0 && !inp.too_long && is_blank(inp.line[n - 1])) --n;
    inp.line[n] = '\0';
    inp.len = n;
    return true;
}

// The error of a line that is not read at all, or nullptr.
const char* unreadable_line() {
    if (inp.too_long) return "line too long (more than 4095 characters)";
    if (inp.has_nul) return "NUL byte in line";
    return nullptr;
}
static_assert(LINE_MAX_LEN == 4095, "the message above names the limit");

// The current line as the error report shows it: a long line cut, a NUL
// byte as \0.
void print_input_line() {
    const int shown = inp.too_long ? LONG_LINE_SHOWN : inp.len;
    std::printf("Input line = '");
    for (int i = 0; i < shown; ++i) {
        if (inp.line[i] == '\0')
            std::fputs("\\0", stdout);
        else
            std::putchar(inp.line[i]);
    }
    std::printf(inp.too_long ? "...'\n" : "'\n");
}

enum class LineResult { more, job_done, input_done, error };

LineResult fail(const char* msg) {
    input_error(msg);
    return LineResult::error;
}

// A directory opens for reading on some systems and then reads as empty.
bool is_directory(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

// "z" digits colour: depth and side to move, stored only for a valid line.
LineResult read_depth_line(Board& b, const char* s) {
    if (*s < '0' || *s > '9') return fail("missing job-depth");
    int depth = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        depth = depth * 10 + (*s - '0');
        if (depth >= 1000) return fail("job depth too large");
    }
    int colour = colour_letter_read(*s);
    if (colour < 0) return fail("bad colour to move");
    if (s[1] != '\0') return fail("garbage after colour to move");
    job.depth = depth;
    b.tomove = int8_t(colour);
    return LineResult::more;
}

// "j" letter: the job type; nothing after the "j" means mate.
LineResult read_type_line(const char* s) {
    int type;
    switch (*s) {
        case '\0':
        case 'n':
        case 'o': type = JT_MATE; break;
        case 'N':
        case 'O': type = JT_STALE; break;
        case 's': type = JT_SELFMATE; break;
        case 'S': type = JT_SELFSTALE; break;
        case 'h': type = JT_HELPMATE; break;
        case 'H': type = JT_HELPSTALE; break;
        default: return fail("bad job type");
    }
    if (*s != '\0' && s[1] != '\0') return fail("garbage after job type");
    job_set_type(type);
    return LineResult::more;
}

// "c" colour code: adds one castling right of that colour.
LineResult read_castle_line(Board& b, const char* s) {
    int colour = colour_letter_read(s[0]);
    if (colour < 0) return fail("bad colour for castling");
    int bit;
    switch (s[1]) {
        case 'k':
        case 's': bit = 1; break;
        case 'l': bit = 2; break;
        default: return fail("bad castling code");
    }
    if (s[2] != '\0') return fail("garbage after castling code");
    b.b_castle[colour] = uint8_t(b.b_castle[colour] | bit);
    return LineResult::more;
}

// A square that must end its line ("e" and piece lines): its field, or -1
// once the error (`bad` square, or `garbage` after it) is reported.
int line_square(const char* s, const char* bad, const char* garbage) {
    const int fld = square_read(s, s + std::strlen(s));
    if (fld < 0) {
        fail(bad);
        return -1;
    }
    if (s[2] != '\0') {
        fail(garbage);
        return -1;
    }
    return fld;
}

// Colour, figure, square: one piece.
LineResult read_piece_line(Board& b, const char* s) {
    int colour = colour_letter_read(s[0]);
    if (colour < 0) return fail("bad first character");
    int fig = figure_letter_read(s[1]);
    if (fig < 0) return fail("bad figure code");
    int fld = line_square(s + 2, "bad position for piece", "garbage after position for piece");
    if (fld < 0) return LineResult::error;
    if (b.b_f[fld].f_c != C_EMPTY) return fail("duplicate piece");
    if (b.max_piece[colour] >= 16) return fail("too many pieces of one colour");
    board_add_piece(b, colour, fig, fld);
    return LineResult::more;
}

// A language line holds its code letter, or the language's name in full
// ("English", "german", ...).
bool is_language_word(const char* w) {
    if (w[1] == '\0') return true;
    struct Name {
        char initial;  // lower case
        const char* rest;
    };
    constexpr Name names[] = {{'e', "nglish"}, {'g', "erman"}, {'d', "eutsch"}};
    for (const Name& n : names)
        if ((w[0] | 0x20) == n.initial && std::strcmp(w + 1, n.rest) == 0) return true;
    return false;
}

LineResult read_language_line(char kind, const char* s) {
    const char* w = skip_blanks(s);
    int code = lang_code_read(*w);
    if (code == 0) return fail(kind == 'O' ? "bad output language" : "bad input language");
    if (!is_language_word(w)) return fail("garbage after language code");
    if (kind != 'O') lang.in = code;
    if (kind != 'I') lang.out = code;
    return LineResult::more;
}

LineResult fen_result(bool ok) { return ok ? LineResult::more : LineResult::error; }

// Under the default letters "B" is a German pawn, so a board written with
// English letters is silently another position.  A "B" or "b" beside a
// letter only English has (P, N, Q, R) is the sign of it.
void warn_english_board(const char* s) {
    if (lang.in != LANG_EITHER) return;
    bool b_letter = false, english_only = false;
    for (; *s && !is_blank(*s); ++s) {
        b_letter |= *s == 'B' || *s == 'b';
        english_only |= std::strchr("PNQRpnqr", *s) != nullptr;
    }
    if (!b_letter || !english_only) return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "(%s:) warning: line %ld: this board has English letters, but 'B' is read as a "
                 "German pawn (Bauer); put the line 'L E' first\n",
                 prog_name, inp.line_no);
}

// One line of the input language.
LineResult interpret_line(Board& b, const char* line) {
    const char* s = skip_blanks(line);
    const char* rest = s + 1;  // only read when *s is not NUL
    switch (*s) {
        case '\0':
        case '#': return LineResult::more;
        case '%':
        case ';': std::printf("%s\n", s); return LineResult::more;
        case '.': return rest[0] == '.' ? LineResult::input_done : LineResult::job_done;
        case '>':
            if (is_blank(*rest)) ++rest;
            std::printf("#\t%s\n", rest);
            return LineResult::more;
        case 'C': return fen_result(fen_castle_read(skip_blanks(rest), b));
        case 'E': return fen_result(fen_ep_read(skip_blanks(rest), b));
        case 'F':
        case 'f': {
            const char* board = skip_blanks(rest);
            warn_english_board(board);
            return fen_result(*s == 'F' ? fen_read(board, b) : forsyth_read(board, b));
        }
        case 'I':
        case 'L':
        case 'O': return read_language_line(*s, rest);
        case 'c': return read_castle_line(b, rest);
        case 'e': {
            int fld = line_square(rest, "bad position", "garbage after position");
            if (fld < 0) return LineResult::error;
            b.b_ep = int16_t(fld);
            return LineResult::more;
        }
        case 'j': return read_type_line(rest);
        case 'z': return read_depth_line(b, rest);
        default: return read_piece_line(b, s);
    }
}

// Lines that belong to no job: blank, comments and the printed lines.  A
// job begins at its first other line.
bool outside_job(const char* line) {
    const char c = *skip_blanks(line);
    return c == '\0' || std::strchr("#%;>.", c) != nullptr;
}

// True when a line that is not blank is left in the input.
bool more_input_follows() {
    while (read_line())
        if (*skip_blanks(inp.line) != '\0') return true;
    return false;
}

// A job that gave no depth is not solved, and the reader stops there: say
// so on standard error, and when more than blank lines follow, the run has
// not read its input.
void report_job_without_depth(long start, bool may_follow) {
    const long end = inp.line_no;
    const bool more = may_follow && more_input_follows();
    std::fflush(stdout);
    std::fprintf(stderr,
                 "(%s:) the job from line %ld has no depth (no 'z' line, or depth 0): "
                 "not solved",
                 prog_name, start);
    if (more) {
        std::fprintf(stderr, "; the rest of the input after line %ld was not read", end);
        inp.failed = true;
    }
    std::fprintf(stderr, "\n");
}

// Bulk mode: the record of a caller that brings none.
EpdRecord spare_epd;

// Reports a line that is not read at all (too long, a NUL byte); true for
// such a line.
bool reject_unreadable_line() {
    const char* why = unreadable_line();
    if (!why) return false;
    inp.in_line = true;
    input_error(why);
    inp.in_line = false;
    return true;
}

// The current line as one EPD job, always in English: its depth, 0 for a
// line that gives no job (skipped), -1 at the end of the input.
int read_epd_job(Board& b, EpdRecord& e, int default_depth) {
    lang.in = LANG_ENGLISH;
    lang.out = LANG_ENGLISH;
    inp.record_id[0] = '\0';
    if (reject_unreadable_line()) return 0;
    inp.in_line = true;
    EpdReadResult r = epd_read(e, inp.line);
    bool ok = r == EPD_POSITION && forsyth_read(e.e_board, b) && fen_colour_read(e.e_tomove, b) &&
              fen_castle_read(e.e_castle, b) && fen_ep_read(e.e_ep, b);
    inp.in_line = false;
    if (r == EPD_END) return -1;
    if (!ok) return 0;
    int depth = epd_job(e, default_depth);
    return depth > 0 ? depth : 0;
}

}  // namespace

void input_open(const char* name) {
    if (inp.in && inp.by_name) std::fclose(inp.in);
    inp.in = nullptr;
    inp.by_name = false;
    inp.line[0] = '\0';
    inp.len = 0;
    inp.too_long = inp.has_nul = false;
    inp.record_id[0] = '\0';
    inp.in_line = false;
    inp.line_no = 0;
    inp.at_end = false;
    inp.failed = false;
    bool use_stdin = !name || !*name || std::strcmp(name, "-") == 0;
    if (use_stdin) {
        inp.in = stdin;
    } else {
        inp.in = std::fopen(name, "r");
        int reason = inp.in ? 0 : errno;
        if (inp.in && is_directory(inp.in)) {
            std::fclose(inp.in);
            inp.in = nullptr;
            reason = EISDIR;
        }
        inp.by_name = inp.in != nullptr;
        if (!inp.in) {
            // The run fails (status 1): the message says why, not "ignored".
            inp.failed = true;
            std::printf("Cannot open '%s' for reading: %s\n", name, std::strerror(reason));
            std::fflush(stdout);
            inp.at_end = true;
        }
    }
    if (opt.bulk == 0) {
        std::printf("Input file: ");
        if (use_stdin)
            std::printf("STDIN\n");
        else
            std::printf("'%s'\n", name);
        std::fflush(stdout);
    }
}

void input_error(const char* msg) {
    if (!msg || !*msg) msg = "syntax error";
    std::printf("Input error in line %3ld: %s", inp.line_no, msg);
    if (opt.bulk > 0 && inp.record_id[0]) std::printf(" [id %s]", inp.record_id);
    std::printf("\n");
    if (inp.in_line) print_input_line();
}

void input_set_record_id(const char* id) {
    const int len = int(std::strlen(id));
    if (len <= ID_SHOWN)
        std::snprintf(inp.record_id, sizeof inp.record_id, "%s", id);
    else
        std::snprintf(inp.record_id, sizeof inp.record_id, "%.*s...", ID_SHOWN, id);
}

const char* input_record_tag() {
    static char tag[ID_SHOWN + 48];
    if (opt.bulk == 0) return "";
    if (inp.record_id[0])
        std::snprintf(tag, sizeof tag, " [line %ld, id %s]", inp.line_no, inp.record_id);
    else
        std::snprintf(tag, sizeof tag, " [line %ld]", inp.line_no);
    return tag;
}

bool input_failed() { return inp.failed; }

int read_job(Board& b, EpdRecord* epd, int default_depth) {
    board_clear(b);
    job_set_type(JT_MATE);
    job.depth = 0;
    if (inp.at_end) return 0;
    if (!inp.in) inp.in = stdin;  // read without an open: standard input
    if (opt.bulk == 0) {
        std::printf("Reading job:\n");
        std::fflush(stdout);
    }
    long job_start = 0;  // line of the job's first line, 0 before it
    for (;;) {
        if (!read_line()) {
            inp.at_end = true;
            if (job.depth == 0 && job_start > 0) report_job_without_depth(job_start, false);
            return job.depth;
        }
        if (opt.bulk > 0) {
            int depth = read_epd_job(b, epd ? *epd : spare_epd, default_depth);
            if (depth < 0) {
                inp.at_end = true;
                return 0;
            }
            if (depth > 0) {
                job.depth = depth;
                return depth;
            }
            board_clear(b);
            continue;
        }
        LineResult r = LineResult::error;
        if (!reject_unreadable_line()) {
            if (job_start == 0 && !outside_job(inp.line)) job_start = inp.line_no;
            inp.in_line = true;
            r = interpret_line(b, inp.line);
            inp.in_line = false;
        }
        switch (r) {
            case LineResult::more: break;
            case LineResult::job_done:
            case LineResult::input_done:
                if (r == LineResult::input_done) inp.at_end = true;
                if (job.depth > 0) return job.depth;
                // An empty job (a "." after blank or comment lines only)
                // loses nothing: the next job is read.
                if (job_start == 0 && !inp.at_end) break;
                if (job_start > 0) report_job_without_depth(job_start, !inp.at_end);
                inp.at_end = true;
                return 0;
            case LineResult::error:
                inp.at_end = true;
                inp.failed = true;
                job.depth = 0;
                return 0;
        }
    }
}
