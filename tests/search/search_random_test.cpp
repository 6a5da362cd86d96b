// The analysis of all six job types on random positions of little
// material and on neighbours of the corpus problems, against a plain
// full-width search that knows none of its tests: verdict, length, the keys
// of the shortest depth, the failure bound, what it writes into the
// refutation table, and the same answers again out of the transposition
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "../support/placement.h"
#include "../support/random_position.h"
#include "../support/reference_search.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "ground/options.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/refu_tab.h"

namespace {

using Keys = std::set<std::string>;

using ts::goal_mate;
using ts::goal_now;
using ts::help_type;
using ts::ref_keys;
using ts::ref_move_wins;
using ts::ref_wins;
using ts::ref_won_already;
using ts::self_type;

// A corpus position of the job type with few pieces, one of its pieces
// (not a king) moved to another free square or taken off, castling and
// e.p. dropped: near-problems, where keys and refutations are common.
struct Grid {
    char sq[64];  // a1 = 0 .. h8 = 63; 0 empty
    int tomove;
};

std::vector<Grid> small_corpus_grids(const char* type, int max_pieces) {
    std::vector<Grid> v;
    for (const ts::Problem& p : ts::load_corpus({type})) {
        Grid g{};
        int rank = 7, file = 0, pieces = 0;
        size_t i = 0;
        for (; i < p.fen.size() && p.fen[i] != ' '; ++i) {
            const char ch = p.fen[i];
            if (ch == '/') {
                --rank;
                file = 0;
            } else if (ch >= '1' && ch <= '8') {
                file += ch - '0';
            } else {
                g.sq[rank * 8 + file++] = ch;
                ++pieces;
            }
        }
        g.tomove = p.fen[i + 1] == 'b' ? C_BLACK : C_WHITE;
        if (pieces <= max_pieces) v.push_back(g);
    }
    return v;
}

std::string placement_of(const Grid& g) { return ts::placement_text(g.sq); }

void corpus_neighbour(Board& b, std::mt19937& rng, const std::vector<Grid>& grids) {
    for (;;) {
        Grid g = grids[rng() % grids.size()];
        std::vector<int> movable, empty;
        for (int s = 0; s < 64; ++s) {
            if (!g.sq[s])
                empty.push_back(s);
            else if ((g.sq[s] | 0x20) != 'k')
                movable.push_back(s);
        }
        if (movable.empty() || rng() % 8 == 0) {
            // the problem itself
        } else {
            const int from = movable[rng() % movable.size()];
            const char piece = g.sq[from];
            g.sq[from] = 0;
            if (rng() % 4 != 0) {
                const int to = empty[rng() % empty.size()];
                if ((piece | 0x20) == 'p' && (to < 8 || to >= 56)) continue;
                g.sq[to] = piece;
            }
        }
        ts::place_pieces(b, placement_of(g).c_str(), g.tomove);
        if (!ts::king_attacked(b, g.tomove ^ 1)) return;
    }
}

// ------------------------------------------------------------ one check

struct RandomRun {
    const char* name;
    int jobtype;
    int depth;
    int n_att, n_def;  // at most this many pieces besides the king
    const char* att_figs;
    const char* def_figs;
    int positions;
    int min_keyed;  // positions with a key the run must meet
    unsigned seed;
    const char* corpus_type;  // not null: neighbours of corpus positions of this type
    int max_pieces;           // ... with at most this many pieces
};

struct Counts {
    int keyed = 0;
    int refu_checked = 0;
};

// Every claim of the refutation table is true by the reference: a reply
// refutes for the moves its value says, an answered reply is answered,
// a reason holds of its move.
void check_refu_table(Board& b, const RefuTab& t, int g, Counts& c) {
    for (int i = 0; i < t.n_refu; ++i) {
        const RefuEntry& e = t.refu_tab[i];
        const Move w = ts::find_legal(b, ts::coord_text(b, e.move).c_str());
        ASSERT_GE(w.m_from, 0) << "illegal first move in the table";
        SCOPED_TRACE("refu entry " + ts::coord_text(b, w) + " code " + std::to_string(e.code));
        const bool capture = b.b_f[w.m_to].f_c != C_EMPTY;
        switch (e.code) {
            case RC_REPLY: {
                ASSERT_FALSE(e.value.solved());
                move_exec(b, w);
                const Move q = ts::find_legal(b, ts::coord_text(b, e.reply).c_str());
                ASSERT_GE(q.m_from, 0) << "illegal reply in the table";
                move_exec(b, q);
                // The attacker cannot win in the value's moves after the reply.
                const int proven = std::min(e.value.moves(), g - 1);
                if (proven >= 1) {
                    EXPECT_FALSE(ref_won_already(b) || ref_wins(b, proven)) << ts::coord_text(b, q);
                }
                move_undo(b);
                move_undo(b);
                ++c.refu_checked;
                break;
            }
            case RC_DEF_NAKED:
                EXPECT_TRUE(capture);
                EXPECT_EQ(b.b_cnt[b.tomove ^ 1], 2);
                EXPECT_EQ(e.value, Verdict::fails_within(NEVER - 1));
                break;
            case RC_NO_LEGAL_MOVE: {
                move_exec(b, w);
                EXPECT_EQ(move_gen(b, nullptr), 0);
                move_undo(b);
                EXPECT_EQ(e.value, Verdict::fails_within(NEVER - 1));
                break;
            }
            case RC_NOT_CHECK:
            case RC_IS_CHECK: {
                move_exec(b, w);
                EXPECT_EQ(ts::side_in_check(b), e.code == RC_IS_CHECK);
                move_undo(b);
                EXPECT_EQ(e.value, Verdict());
                break;
            }
            case RC_PROM_BEATEN: EXPECT_NE(b.b_f[w.m_from].f_f, w.m_fig); break;
            case RC_FAC_KING:
            case RC_FAC_AGAIN:
            case RC_FAC:
            case RC_M2_PIECE:
            case RC_M2_MOVE: {
                // Rejected without being executed: the move cannot win in
                // the depth the entry names.
                const int depth = e.value.moves() + 1;
                EXPECT_EQ(depth, 2);
                EXPECT_FALSE(ref_move_wins(b, w, depth));
                ++c.refu_checked;
                break;
            }
            case RC_ATT_NAKED:
            case RC_SM_TFAC:
                // Claimed to fail for ever: at least at the depth asked.
                EXPECT_EQ(e.value, Verdict::fails_within(NEVER - 1));
                EXPECT_FALSE(ref_move_wins(b, w, g));
                break;
            default: ADD_FAILURE() << "reason no test of this search gives";
        }
    }
    for (int i = 0; i < t.n_solu; ++i) {
        const RefuEntry& e = t.solu_tab[i];
        ASSERT_EQ(e.code, RC_SOLUTION);
        ASSERT_TRUE(e.value.solved());
        const Move w = ts::find_legal(b, ts::coord_text(b, e.move).c_str());
        ASSERT_GE(w.m_from, 0);
        move_exec(b, w);
        const Move q = ts::find_legal(b, ts::coord_text(b, e.reply).c_str());
        ASSERT_GE(q.m_from, 0);
        move_exec(b, q);
        const int len = e.value.moves();
        EXPECT_TRUE(len == 0 ? ref_won_already(b) : ref_wins(b, len))
            << ts::coord_text(b, w) << " " << ts::coord_text(b, q);
        move_undo(b);
        move_undo(b);
        ++c.refu_checked;
    }
}

// What the reference knows of a position: the shortest win up to `known`
// moves (-1: none that short) and the keys of that length.
struct Truth {
    int len = -1;
    int known = 0;
    Keys keys;
};

Truth reference(Board& b, int g) {
    Truth t;
    t.known = g;
    if (ref_won_already(b)) {
        t.len = 0;
        return t;
    }
    for (int d = 1; d <= g && t.len < 0; ++d) {
        t.keys = ref_keys(b, d);
        if (!t.keys.empty()) t.len = d;
    }
    return t;
}

// The result of one analysis at depth d against the reference: the
// verdict, the length and keys of a solution, and a failure bound that
// must not reach a solution the reference knows.
void check_result(Board& b, const Truth& t, Verdict r, const Movelist* sol, int d) {
    if (t.len >= 0 && t.len <= d) {
        ASSERT_TRUE(r.solved()) << "word " << r.word() << ", reference length " << t.len;
        EXPECT_EQ(r.moves(), t.len);
        if (sol && t.len > 0) {
            Keys got;
            for (const Move* m = sol->ml_first; m; m = m->link) got.insert(ts::coord_text(b, *m));
            EXPECT_EQ(got, t.keys);
            EXPECT_EQ(ml_count(*sol), int(t.keys.size()));
        }
        return;
    }
    if (t.len < 0 && d > t.known) {
        // Beyond the reference: only no shorter solution than it knows.
        EXPECT_FALSE(r.solved() && r.moves() <= t.known) << "word " << r.word();
        return;
    }
    ASSERT_FALSE(r.solved()) << "word " << r.word();
    EXPECT_GE(r.moves(), d);
    EXPECT_LE(r.moves(), 63);
    if (t.len >= 0) {
        EXPECT_LT(r.moves(), t.len) << "bound beyond the solution";
    }
    if (sol) {
        EXPECT_EQ(ml_count(*sol), 0);
    }
}

class SearchRandom : public ::testing::TestWithParam<RandomRun> {
  protected:
    ts::TestRun run;

  protected:
    void SetUp() override { opt.e_level = 0; }
    void TearDown() override { opt.e_level = 0; }
};

TEST_P(SearchRandom, AgreesWithFullWidthSearch) {
    const RandomRun& param = GetParam();
    job_set_type(param.jobtype);
    std::mt19937 rng(param.seed);
    auto b = std::make_unique<Board>();
    auto before = std::make_unique<Board>();
    auto t = std::make_unique<RefuTab>();
    Counts c;
    const std::vector<Grid> grids = param.corpus_type
                                        ? small_corpus_grids(param.corpus_type, param.max_pieces)
                                        : std::vector<Grid>{};
    ASSERT_TRUE(!param.corpus_type || !grids.empty());
    for (int i = 0; i < param.positions; ++i) {
        if (param.corpus_type)
            corpus_neighbour(*b, rng, grids);
        else
            ts::random_position(*b, rng, param.n_att, param.n_def, param.att_figs, param.def_figs);
        *before = *b;
        SCOPED_TRACE("position " + std::to_string(i));
        const int g = param.depth;

        // Without memory: with a request and a table, with a key slot
        // alone, with nothing.
        run.ctx.acm_flags = 0;
        Movelist sol;
        t->n_refu = t->n_solu = 0;
        const Verdict r = ana_dispatch(run.job(), *b, g, &sol, nullptr, t.get());
        ASSERT_TRUE(ts::same_position(*b, *before));
        Truth truth = reference(*b, g);
        check_result(*b, truth, r, &sol, g);
        // A bound beyond the depth is a claim the reference can test one
        // move further (help play: its own tests walk the plies).
        if (!r.solved() && r.moves() > g && !help_type()) {
            EXPECT_FALSE(ref_wins(*b, g + 1)) << "bound " << r.moves();
            truth.known = g + 1;
        }
        if (HasFatalFailure()) return;
        check_refu_table(*b, *t, g, c);
        if (HasFatalFailure()) return;
        c.keyed += r.solved() && r.moves() > 0;

        Move key{};
        key.m_from = -1;
        const Verdict rk = ana_dispatch(run.job(), *b, g, nullptr, &key, nullptr);
        EXPECT_EQ(rk, r);
        if (r.solved() && r.moves() > 0) {
            ASSERT_GE(key.m_from, 0);
            bool listed = false;
            for (const Move* m = sol.ml_first; m; m = m->link)
                listed |= ts::coord_text(*b, *m) == ts::coord_text(*b, key);
            EXPECT_TRUE(listed) << ts::coord_text(*b, key);
        }
        EXPECT_EQ(ana_dispatch(run.job(), *b, g, nullptr, nullptr, nullptr), r);

        // With memory: the search proves and notes, a second search at the
        // same depth and one at a smaller depth take what was noted, and
        // the keys must still come out.  Help play probes the memory
        // before each move as well (-e 8).
        acm_table_make(run.memory, 20011);
        run.ctx.acm_flags = ACM_USE | ACM_TRUST;
        opt.e_level = 8;
        const Verdict m1 = ana_dispatch(run.job(), *b, g, nullptr, nullptr, nullptr);
        check_result(*b, truth, m1, nullptr, g);
        Movelist sol2;
        const Verdict m2 = ana_dispatch(run.job(), *b, g, &sol2, nullptr, nullptr);
        check_result(*b, truth, m2, &sol2, g);
        Movelist sol3;
        const Verdict m3 = ana_dispatch(run.job(), *b, g - 1, &sol3, nullptr, nullptr);
        check_result(*b, truth, m3, &sol3, g - 1);
        check_result(*b, truth, ana_dispatch(run.job(), *b, g + 1, nullptr, nullptr, nullptr),
                     nullptr, g + 1);
        // And once more at the smaller depths, now that the deeper proofs
        // are in the memory.
        Movelist sol4;
        check_result(*b, truth, ana_dispatch(run.job(), *b, g, &sol4, nullptr, nullptr), &sol4, g);
        check_result(*b, truth, ana_dispatch(run.job(), *b, g - 1, nullptr, nullptr, nullptr),
                     nullptr, g - 1);
        ASSERT_TRUE(ts::same_position(*b, *before));
        run.ctx.acm_flags = 0;
        opt.e_level = 0;
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(c.keyed, param.min_keyed);
    // Help play records nothing; the others must have met entries.
    EXPECT_EQ(c.refu_checked > 0, !help_type());
}

// Seeds are fixed; the key counts the runs must meet are about half of
// what they meet, so that a generator that stops finding problems shows.
const RandomRun runs[] = {
    {"mate2", JT_MATE, 2, 3, 2, "QRRBNPP", "RBNPPP", 600, 10, 11, nullptr, 0},
    {"mate2_near_problems", JT_MATE, 2, 0, 0, "", "", 300, 40, 21, "mate", 9},
    {"mate3_near_problems", JT_MATE, 3, 0, 0, "", "", 60, 10, 31, "mate", 7},
    {"stalemate2", JT_STALE, 2, 2, 2, "QRBNP", "PPPN", 500, 4, 13, nullptr, 0},
    {"stalemate2_near_problems", JT_STALE, 2, 0, 0, "", "", 300, 80, 22, "stalemate", 9},
    {"stalemate3_near_problems", JT_STALE, 3, 0, 0, "", "", 60, 20, 32, "stalemate", 7},
    {"selfmate2_near_problems", JT_SELFMATE, 2, 0, 0, "", "", 400, 80, 23, "selfmate", 8},
    {"selfmate3_near_problems", JT_SELFMATE, 3, 0, 0, "", "", 60, 10, 33, "selfmate", 7},
    {"selfstalemate2_near_problems", JT_SELFSTALE, 2, 0, 0, "", "", 400, 50, 24, "selfstalemate",
     8},
    {"helpmate2_near_problems", JT_HELPMATE, 2, 0, 0, "", "", 30, 2, 25, "helpmate", 6},
    {"helpstalemate2_near_problems", JT_HELPSTALE, 2, 0, 0, "", "", 30, 6, 26, "helpstalemate", 5},
};

INSTANTIATE_TEST_SUITE_P(Jobs, SearchRandom, ::testing::ValuesIn(runs),
                         [](const ::testing::TestParamInfo<RandomRun>& i) { return i.param.name; });

}  // namespace

// ------------------------------------------- the question a job asks

// A job asks the side to move for at least one move.  Against the plain
// search: ana_job agrees with ana_dispatch wherever the side to move has a
// move; without one it finds no solution, where the recursion counts a
// goal that holds already (a self or help attacker mated or stalemated) as
// reached in 0 moves, at no depth.  The reference, which needs a move of
// the side to move, agrees with the verdict at depth 1.
TEST(JobQuestion, NeedsAMoveOfTheSideToMove) {
    ts::TestRun run;
    std::mt19937 rng(41);
    auto b = std::make_unique<Board>();
    auto before = std::make_unique<Board>();
    run.ctx.acm_flags = 0;
    int jobs = 0, without_move = 0, goal_held = 0;
    for (int i = 0; i < 600 || without_move < 300; ++i) {
        // After the first 600 only positions without a move: a lone king
        // to move against up to five pieces.
        if (i < 600)
            ts::random_position(*b, rng, 2, 2, "QRBNP", "QRBNP");
        else
            ts::random_position(*b, rng, 0, 5, "", "QQRRBNP");
        const bool stuck = move_gen(*b, nullptr) == 0;
        if (i >= 600 && !stuck) continue;
        *before = *b;
        without_move += stuck;
        for (int type = JT_MATE; type <= JT_HELPSTALE; ++type) {
            job_set_type(type);
            SCOPED_TRACE("position " + std::to_string(i) + " type " + std::to_string(type));
            for (int depth = 1; depth <= (stuck ? 3 : 2); ++depth) {
                Movelist sol;
                ml_clear(sol);
                const Verdict plain = ana_dispatch(run.job(), *b, depth, nullptr, nullptr, nullptr);
                const Verdict asked = ana_job(run.job(), *b, depth, &sol, nullptr, nullptr);
                ASSERT_TRUE(ts::same_position(*b, *before));
                ++jobs;
                if (!stuck) {
                    EXPECT_EQ(asked, plain);
                    continue;
                }
                goal_held += plain.solved();
                EXPECT_FALSE(asked.solved()) << "plain word " << plain.word();
                EXPECT_EQ(asked, plain.solved() ? Verdict::never() : plain);
                EXPECT_EQ(ml_count(sol), 0);
            }
            if (!stuck && !ref_won_already(*b)) {
                EXPECT_EQ(ana_job(run.job(), *b, 1, nullptr, nullptr, nullptr).solved(),
                          ref_wins(*b, 1));
            }
        }
    }
    // The counts of this seed, as a check that the generator still makes
    // the cases the rule is about.
    std::printf("[ jobs %d, positions without a move %d, goals held already %d ]\n", jobs,
                without_move, goal_held);
    EXPECT_GE(goal_held, 300);
}
