// Shared helpers of the report tests: positions from FEN, moves by their
// coordinates and the captured standard output.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "acm/acm_flags.h"
#include "board/board.h"
#include "frame/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move_gen.h"

namespace reptest {

inline int sq(const char* s) { return field_at(s[0] - 'a', s[1] - '1'); }

inline bool load(Board& b, const char* fen, int jobtype = JT_MATE) {
    lang.in = LANG_ENGLISH;
    lang.out = LANG_ENGLISH;
    board_clear(b);
    job_set_type(jobtype);
    acm_flags = 0;
    return fen_read(fen, b);
}

// The legal move "e2e4" (promotion letter appended: "e7e8q").
inline Move find(const Board& b, const char* coord) {
    Movelist l;
    move_gen(b, &l);
    const int from = sq(coord), to = sq(coord + 2);
    int fig = -1;
    if (coord[4]) fig = std::string("pnbrqk").find(coord[4]);
    for (const Move* m = l.ml_first; m; m = m->link)
        if (m->m_from == from && m->m_to == to && (fig < 0 || m->m_fig == fig)) {
            Move c = *m;
            c.link = nullptr;
            return c;
        }
    ADD_FAILURE() << "no legal move " << coord;
    Move none{};
    none.m_from = -1;
    return none;
}

inline std::string slurp(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// Standard output written by body().
template <class Body>
std::string captured(Body body) {
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* f = std::tmpfile();
    dup2(fileno(f), 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string s = slurp(f);
    std::fclose(f);
    return s;
}

// Restores the options a test changes.
struct OptionGuard {
    Options saved = opt;
    Languages saved_lang = lang;
    ~OptionGuard() {
        opt = saved;
        lang = saved_lang;
        job_set_type(JT_MATE);
    }
};

}  // namespace reptest
