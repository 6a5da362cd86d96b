#include "frame/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ground/clock.h"
#include "ground/options.h"
#include "ground/stop.h"
#include "input/epd.h"
#include "input/job.h"
#include "search/search_context.h"

namespace {

constexpr int LINE_MAX = 160;

struct ProgressState {
    bool shown = false;              // the line is wanted for this analysis
    bool in_place = false;           // standard error is a terminal: one line rewritten
    int width = LINE_MAX;            // characters the terminal row holds, less one
    int on_screen = 0;               // characters of the line now standing on the terminal
    const uint32_t* exec = nullptr;  // the job's count of executed moves
    uint32_t exec_last = 0;
    double moves = 0;            // moves executed since the scope began
    const char* goal_name = "";  // "mate", "helpmate", ...
    char first[48] = "";
};

ProgressState ps;

// Whatever the search writes to standard output would run into a line
// standing on the same terminal: the options that make it write switch the
// line off unless -P asks for it.
bool search_writes_to_terminal() {
    const bool writes = opt.trace || opt.e_level || opt.ppp_level || opt.stats || opt.debug;
    return writes && isatty(STDOUT_FILENO);
}

int terminal_width() {
    struct winsize ws = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1)
        return ws.ws_col - 1 < LINE_MAX ? ws.ws_col - 1 : LINE_MAX;
    return LINE_MAX;
}

// Standard output first: what the run printed precedes the line.
void show(const char* text) {
    std::fflush(stdout);
    if (!ps.in_place) {
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
        return;
    }
    int len = int(std::strlen(text));
    if (len > ps.width) len = ps.width;
    const int pad = ps.on_screen > len ? ps.on_screen - len : 0;
    std::fprintf(stderr, "\r%.*s%*s", len, text, pad, "");
    if (pad) std::fprintf(stderr, "\r%.*s", len, text);
    std::fflush(stderr);
    ps.on_screen = len;
}

void clear_line() {
    if (!ps.in_place || ps.on_screen == 0) return;
    std::fprintf(stderr, "\r%*s\r", ps.on_screen, "");
    std::fflush(stderr);
    ps.on_screen = 0;
}

double moves_so_far() {
    ps.moves += double(uint32_t(*ps.exec - ps.exec_last));
    ps.exec_last = *ps.exec;
    return ps.moves;
}

// The text for depth h of goal done (solved or not), after `secs` seconds
// and `moves` executed moves; `first` is the defender analysis' "move 3 of
// 20 (Kd7)" or empty.
void progress_text(char* out, int size, const char* first, int h, int goal, bool solved,
                   double secs, double moves) {
    const double rate = secs > 0 ? moves / secs : 0;
    char speed[32];
    if (rate >= 1e6)
        std::snprintf(speed, sizeof speed, "%.1f M moves/s", rate / 1e6);
    else if (rate >= 1e3)
        std::snprintf(speed, sizeof speed, "%.1f k moves/s", rate / 1e3);
    else
        std::snprintf(speed, sizeof speed, "%.0f moves/s", rate);
    std::snprintf(out, size, "kalvo: %s%sdepth %d of %d done, %s%s in %d%s, %.2f s, %s", first,
                  *first ? ", " : "", h, goal, solved ? "" : "no ", ps.goal_name, h,
                  solved ? " found" : "", secs, speed);
}

void on_iteration(int h, int goal, bool solved) {
    char text[LINE_MAX + 1];
    const double moves = moves_so_far();
    progress_text(text, sizeof text, ps.first, h, goal, solved, job_time(), moves);
    show(text);
}

const char* moves_word(int n) { return n == 1 ? "move" : "moves"; }

// Bulk mode: the job's record with the operation kalvo "<why>".
void write_interrupted_record(EpdRecord& e, const char* why) {
    char operand[200];
    std::snprintf(operand, sizeof operand, "\"interrupted; %s\"", why);
    epd_set_text(e, "kalvo", operand);
    epd_write(e);
}

}  // namespace

ProgressScope::ProgressScope(SearchContext& context, int) : ctx(context) {
    const bool terminal = isatty(STDERR_FILENO);
    ps.shown = opt.progress == PROGRESS_ON ||
               (opt.progress == PROGRESS_AUTO && terminal && !search_writes_to_terminal());
    ps.in_place = terminal;
    ps.width = terminal ? terminal_width() : LINE_MAX;
    ps.on_screen = 0;
    ps.exec = &ctx.moves.exec;
    ps.exec_last = *ps.exec;
    ps.moves = 0;
    ps.first[0] = '\0';
    ps.goal_name = job_type_name(ctx.jobtype);
    if (ps.shown) ctx.sink.iteration_done = on_iteration;
}

ProgressScope::~ProgressScope() {
    ctx.sink.iteration_done = nullptr;
    clear_line();
    ps.shown = false;
}

void progress_first_move(int index, int count, const char* move, int lost) {
    if (!ps.shown) return;
    std::snprintf(ps.first, sizeof ps.first, "move %d of %d (%s)", index, count, move);
    moves_so_far();
    char text[LINE_MAX + 1];
    std::snprintf(text, sizeof text, "kalvo: %s, %d lost so far, %.2f s", ps.first, lost,
                  job_time());
    show(text);
}

void report_interrupted(const SearchContext& ctx, const JobRun& r, Verdict result,
                        const char* prefix) {
    const int n = result.moves();
    const char* goal = job_type_name(ctx.jobtype);
    char why[120];
    if (result.solved())
        std::snprintf(why, sizeof why, "%s in %d proven, not every key searched", goal, n);
    else
        std::snprintf(why, sizeof why, "no %s in %d proven", goal, n);
    if (opt.bulk > 0) {
        if (r.epd) write_interrupted_record(*r.epd, why);
    } else if (result.solved()) {
        std::printf("%sInterrupted: solution in %d %s proven, not every key searched.\n", prefix, n,
                    moves_word(n));
    } else {
        std::printf("%sInterrupted: no solution in %d %s proven.\n", prefix, n, moves_word(n));
    }
}

void report_interrupted_defence(const JobRun& r, int n, int done, int lost, int count) {
    char why[120];
    if (done > lost)
        std::snprintf(why, sizeof why, "not lost in %d proven, %d of %d first moves searched", n,
                      done, count);
    else
        std::snprintf(why, sizeof why, "%d of %d first moves proven lost in %d", lost, count, n);
    if (opt.bulk > 0) {
        if (r.epd) write_interrupted_record(*r.epd, why);
    } else {
        std::printf("Interrupted: %s.\n", why);
    }
}
