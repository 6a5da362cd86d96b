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

// One read takes at most LINE_BUF - 1 characters; a longer line arrives in
// pieces, each counted as a line of its own.
constexpr int LINE_BUF = 4096;

struct InputState {
    FILE* in = nullptr;    // current input, nullptr before the first open
    bool by_name = false;  // opened here (and therefore closed here)
    long line_no = 0;      // lines read from the current input
    bool at_end = false;   // no further job: end of file, "..", an error, failed open
    bool in_line = false;  // `line` is being interpreted
    bool failed = false;   // not read to its end: failed open, input error, read error
    char line[LINE_BUF] = {};
};
InputState inp;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* s) {
    while (is_blank(*s)) ++s;
    return s;
}

// Reads one line into inp.line; false at end of file.  A NUL byte ends the
// text of its line: everything after it up to the line end is not seen.
bool read_line() {
    if (!std::fgets(inp.line, LINE_BUF, inp.in)) {
        inp.line[0] = '\0';
        if (std::ferror(inp.in)) {
            // The rest of the input is lost: say so, as for a bad line.
            inp.failed = true;
            input_error("read error");
        }
        return false;
    }
    ++inp.line_no;
    size_t n = std::strlen(inp.line);
    while (n > 0) {
        char c = inp.line[n - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        --n;
    }
    inp.line[n] = '\0';
    return true;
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
    job.depth = depth;
    b.tomove = int8_t(colour);
    return LineResult::more;
}

// "j" letter: the job type; nothing after the "j" means mate.
LineResult read_type_line(char c) {
    int type;
    switch (c) {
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
    b.b_castle[colour] = uint8_t(b.b_castle[colour] | bit);
    return LineResult::more;
}

// Colour, figure, square: one piece.
LineResult read_piece_line(Board& b, const char* s) {
    int colour = colour_letter_read(s[0]);
    if (colour < 0) return fail("bad first character");
    int fig = figure_letter_read(s[1]);
    if (fig < 0) return fail("bad figure code");
    int fld = square_read(s + 2, s + 2 + std::strlen(s + 2));
    if (fld < 0) return fail("bad position for piece");
    if (b.b_f[fld].f_c != C_EMPTY) return fail("duplicate piece");
    if (b.max_piece[colour] >= 16) return fail("too many pieces of one colour");
    board_add_piece(b, colour, fig, fld);
    return LineResult::more;
}

LineResult read_language_line(char kind, const char* s) {
    int code = lang_code_read(*skip_blanks(s));
    if (code == 0) return fail(kind == 'O' ? "bad output language" : "bad input language");
    if (kind != 'O') lang.in = code;
    if (kind != 'I') lang.out = code;
    return LineResult::more;
}

LineResult fen_result(bool ok) { return ok ? LineResult::more : LineResult::error; }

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
        case 'F': return fen_result(fen_read(skip_blanks(rest), b));
        case 'f': return fen_result(forsyth_read(skip_blanks(rest), b));
        case 'I':
        case 'L':
        case 'O': return read_language_line(*s, rest);
        case 'c': return read_castle_line(b, rest);
        case 'e': {
            int fld = square_read(rest, rest + std::strlen(rest));
            if (fld < 0) return fail("bad position");
            b.b_ep = int16_t(fld);
            return LineResult::more;
        }
        case 'j': return read_type_line(*rest);
        case 'z': return read_depth_line(b, rest);
        default: return read_piece_line(b, s);
    }
}

// Bulk mode: the record of a caller that brings none.
EpdRecord spare_epd;

// The current line as one EPD job, always in English: its depth, 0 for a
// line that gives no job (skipped), -1 at the end of the input.
int read_epd_job(Board& b, EpdRecord& e, int default_depth) {
    lang.in = LANG_ENGLISH;
    lang.out = LANG_ENGLISH;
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
    std::printf("Input error in line %3ld: %s\n", inp.line_no, msg);
    if (inp.in_line) std::printf("Input line = '%s'\n", inp.line);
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
    for (;;) {
        if (!read_line()) {
            inp.at_end = true;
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
        inp.in_line = true;
        LineResult r = interpret_line(b, inp.line);
        inp.in_line = false;
        switch (r) {
            case LineResult::more: break;
            case LineResult::job_done: return job.depth;
            case LineResult::input_done: inp.at_end = true; return job.depth;
            case LineResult::error:
                inp.at_end = true;
                inp.failed = true;
                job.depth = 0;
                return 0;
        }
    }
}
