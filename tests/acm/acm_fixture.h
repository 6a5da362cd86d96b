// Helpers of the memory tests: boards from FEN, moves by their squares,
// captured standard output, and a fixture that gives each test a fresh
// table and fresh counters.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_stats.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "frame/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move_gen.h"

namespace at {

inline int sq(const char* s) { return field_at(s[0] - 'a', s[1] - '1'); }

// FEN in English letters (while either language is allowed, B is a pawn).
inline void board_of(Board& b, const char* fen) {
    lang.in = LANG_ENGLISH;
    board_clear(b);
    ASSERT_TRUE(fen_read(fen, b)) << fen;
}

// The legal move from `from` to `to` (promotion figure `fig`, -1: any).
inline bool find_move(const Board& b, const char* from, const char* to, Move& out, int fig = -1) {
    Movelist l;
    ml_clear(l);
    move_gen(b, &l);
    for (Move* m = l.ml_first; m; m = m->link)
        if (m->m_from == sq(from) && m->m_to == sq(to) && (fig < 0 || m->m_fig == fig)) {
            out = *m;
            return true;
        }
    return false;
}

inline std::string read_all(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// Standard output written between construction and take().
class Capture {
public:
    Capture() {
        std::fflush(stdout);
        saved_ = dup(1);
        file_ = std::tmpfile();
        dup2(fileno(file_), 1);
    }
    std::string take() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::string s = read_all(file_);
        std::fclose(file_);
        file_ = nullptr;
        return s;
    }
    ~Capture() {
        if (file_) take();
    }

private:
    int saved_;
    std::FILE* file_;
};

// Standard output of body() run in a child process, for the allocation,
// which a process does only once.
template <class Body>
std::string child_output(Body body) {
    std::fflush(nullptr);
    std::FILE* f = std::tmpfile();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(f), 1);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    std::string s = read_all(f);
    std::fclose(f);
    if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0) s += "<child failed>";
    return s;
}

// Each test starts with default options, the given table size, fresh
// counters and the memory switched on for a mate job.
class AcmTest : public ::testing::Test {
protected:
    void fresh(uint32_t nodes) {
        opt = Options{};
        acm_tab.debug = 0;
        acm_table_make(nodes);
        acm_stats_reset();
        acm_flags = ACM_USE | ACM_TRUST;
        job_set_type(JT_MATE);
    }
    void SetUp() override { fresh(10007); }
    void TearDown() override {
        acm_table_make(0);
        acm_flags = 0;
        opt = Options{};
        acm_tab.debug = 0;
    }
};

}  // namespace at
