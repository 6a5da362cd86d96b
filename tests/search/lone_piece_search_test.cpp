// The search with the lone-piece generator against the same search with
// the full generator for the attacker: a king and one piece against a king
// and a few pieces, mate and stalemate jobs of one to four moves.  Verdict,
// length and keys must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "../support/board_setup.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "ground/options.h"
#include "input/job.h"
#include "movegen/lone_piece_gen.h"
#include "search/dispatch.h"

namespace {

constexpr int8_t lone_figs[5] = {F_PAWN, F_KNIGHT, F_BISHOP, F_ROOK, F_QUEEN};
constexpr int8_t def_figs[5] = {F_PAWN, F_PAWN, F_KNIGHT, F_BISHOP, F_ROOK};

// Kings apart, pawns off the first and last rank, the side not to move not
// in check; the attacker has its king and one piece.
void lone_position(Board& b, std::mt19937& rng, int n_def) {
    for (;;) {
        ts::keep_history(b);
        board_clear(b);
        bool occ[64] = {};
        auto free_sq = [&](bool pawn) {
            int s;
            do s = int(rng() % 64);
            while (occ[s] || (pawn && (s < 8 || s >= 56)));
            occ[s] = true;
            return field_at(s % 8, s / 8);
        };
        const int att = int(rng() % 2);
        // Mostly the defending king on the edge and the attacking king two
        // steps from it, where short wins exist.
        int dk, ak;
        if (rng() % 4 != 0) {
            const int e = int(rng() % 8), side = int(rng() % 4);
            const int df = side == 0   ? 0
                           : side == 1 ? 7
                                       : e,
                      dr = side == 2   ? 0
                           : side == 3 ? 7
                                       : e;
            int af, ar;
            do {
                af = df + int(rng() % 5) - 2;
                ar = dr + int(rng() % 5) - 2;
            } while (af < 0 || af > 7 || ar < 0 || ar > 7 ||
                     std::max(std::abs(af - df), std::abs(ar - dr)) != 2);
            occ[dr * 8 + df] = occ[ar * 8 + af] = true;
            dk = field_at(df, dr);
            ak = field_at(af, ar);
        } else {
            ak = free_sq(false);
            do dk = free_sq(false);
            while (std::abs(field_file(dk) - field_file(ak)) <= 1 &&
                   std::abs(field_rank(dk) - field_rank(ak)) <= 1);
        }
        board_add_piece(b, att, F_KING, ak);
        board_add_piece(b, att ^ 1, F_KING, dk);
        const int fig = lone_figs[rng() % 5];
        board_add_piece(b, att, fig, free_sq(fig == F_PAWN));
        const int nd = n_def ? int(rng() % (n_def + 1)) : 0;
        for (int i = 0; i < nd; ++i) {
            const int f = def_figs[rng() % 5];
            board_add_piece(b, att ^ 1, f, free_sq(f == F_PAWN));
        }
        b.tomove = int8_t(att);
        if (!ts::king_attacked(b, att ^ 1)) return;
    }
}

struct Outcome {
    Verdict r;
    std::set<std::string> keys;
};

Outcome analyse(SearchContext& ctx, Board& b, int depth, bool lone) {
    ctx.switches.lone_piece_gen = lone;
    Movelist sol;
    Outcome o;
    o.r = ana_dispatch(ctx, b, depth, &sol, nullptr, nullptr);
    for (const Move* m = sol.ml_first; m; m = m->link) o.keys.insert(ts::coord_text(b, *m));
    ctx.switches.lone_piece_gen = true;
    return o;
}

struct DiffRun {
    const char* name;
    int jobtype;
    int depth;
    int n_def;  // defender pieces besides the king, at most
    int positions;
    int min_solved;
    unsigned seed;
};

class LonePieceSearch : public ::testing::TestWithParam<DiffRun> {
  protected:
    ts::TestRun run;

  protected:
};

TEST_P(LonePieceSearch, SameResultsAsWithTheFullGenerator) {
    const DiffRun& param = GetParam();
    job_set_type(param.jobtype);
    std::mt19937 rng(param.seed);
    auto b = std::make_unique<Board>();
    int solved = 0;
    for (int i = 0; i < param.positions; ++i) {
        lone_position(*b, rng, param.n_def);
        SCOPED_TRACE("position " + std::to_string(i));
        for (int memory = 0; memory < 2; ++memory) {
            if (memory) {
                acm_table_make(run.memory, 20011);
                acm_table_clear(run.memory);
                run.ctx.acm_flags = ACM_USE | ACM_TRUST;
            } else {
                run.ctx.acm_flags = 0;
            }
            const Outcome plain = analyse(run.job(), *b, param.depth, false);
            if (memory) acm_table_clear(run.memory);
            const Outcome lone = analyse(run.job(), *b, param.depth, true);
            ASSERT_EQ(lone.r.solved(), plain.r.solved()) << "memory " << memory;
            if (plain.r.solved()) {
                EXPECT_EQ(lone.r.moves(), plain.r.moves());
                EXPECT_EQ(lone.keys, plain.keys);
                solved += !memory;
            }
        }
        run.ctx.acm_flags = 0;
    }
    EXPECT_GE(solved, param.min_solved);
}

// Fixed seeds; the counts of solved positions to meet are about half of
// what the runs meet, so that a generator of dull positions shows.
const DiffRun diff_runs[] = {
    {"mate1", JT_MATE, 1, 3, 3000, 80, 101},    {"mate2", JT_MATE, 2, 3, 2000, 85, 102},
    {"mate3", JT_MATE, 3, 2, 800, 50, 103},     {"mate4", JT_MATE, 4, 1, 400, 35, 104},
    {"stale1", JT_STALE, 1, 0, 2000, 125, 105}, {"stale2", JT_STALE, 2, 0, 1500, 165, 106},
    {"stale3", JT_STALE, 3, 0, 400, 50, 107},   {"stale4", JT_STALE, 4, 0, 150, 25, 108},
};

INSTANTIATE_TEST_SUITE_P(Jobs, LonePieceSearch, ::testing::ValuesIn(diff_runs),
                         [](const ::testing::TestParamInfo<DiffRun>& i) { return i.param.name; });

}  // namespace
