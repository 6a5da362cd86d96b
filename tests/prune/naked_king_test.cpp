// The naked-king bound, the attacker-naked test and the selfmate queen
// test: their values on small positions, and the bound against proven
// solution lengths with the search run with and without it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/child.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "input/job.h"
#include "prune/a2b.h"
#include "prune/naked_king.h"
#include "search/dispatch.h"
#include "search/search_stats.h"

namespace {

using Keys = std::set<std::string>;

void setup(Board& b, const char* fen, int jobtype) {
    ASSERT_TRUE(ts::load_fen(b, fen)) << fen;
    job_set_type(jobtype);
}

struct BoundCase {
    const char* fen;
    int jobtype;
    int want;
};

TEST(NakedBound, ValuesByMaterialAndKingSquares) {
    ts::TestRun run;
    const BoundCase cases[] = {
        // Knight or bishop can never mate.
        {"K7/8/8/8/4k3/8/8/7N w - -", JT_MATE, 64},
        {"K7/8/8/8/4k3/8/8/7B w - -", JT_MATE, 64},
        {"k7/8/8/8/8/8/8/K6b b - -", JT_MATE, 64},
        // Rook: defender e4, attacker a8: max(1, min(4, 4)) + 1.
        {"K7/8/8/8/4k3/8/8/7R w - -", JT_MATE, 5},
        // Defender on the edge next to the attacking king: no depth skipped.
        {"7R/8/8/8/8/8/2K5/k7 w - -", JT_MATE, 1},
        // A knight stalemates a king already in the corner: no bound.
        {"8/8/8/8/8/2K5/8/k6N w - -", JT_STALE, -1},
        // One step from the corner: the king can be driven there first.
        {"8/8/8/8/8/2K5/8/1k5N w - -", JT_STALE, 2},
        // A bishop needs the king on the edge: on e4 three steps away.
        {"K7/8/8/8/4k3/8/8/6B1 w - -", JT_STALE, 4},
        {"K7/8/8/8/8/8/8/4k2B w - -", JT_STALE, -1},
        // Queen and pawn stalemates give no bound.
        {"K7/8/8/8/4k3/8/8/6Q1 w - -", JT_STALE, 0},
        {"K7/8/8/8/4k3/8/7P/8 w - -", JT_STALE, 0},
        // Not a direct job.
        {"K7/8/8/8/4k3/8/8/7R w - -", JT_SELFMATE, 0},
    };
    auto b = std::make_unique<Board>();
    for (const BoundCase& c : cases) {
        setup(*b, c.fen, c.jobtype);
        EXPECT_EQ(naked_bound(run.job().switches, run.job().jobtype, *b), c.want)
            << c.fen << " " << job_type_name(c.jobtype);
    }
}

TEST(NakedBound, KingDistances) {
    struct {
        const char* sq;
        int corner, edge;
    } cases[] = {{"a1", 0, 0}, {"b1", 1, 0}, {"b2", 1, 1},
                 {"e4", 3, 3}, {"d7", 3, 1}, {"h5", 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(corner_dist(ts::sq(c.sq)), c.corner) << c.sq;
        EXPECT_EQ(edge_dist(ts::sq(c.sq)), c.edge) << c.sq;
    }
}

// A mate job whose bound exceeds the depth is answered without search.
TEST(NakedBound, DepthBelowTheBoundFailsWithIt) {
    ts::TestRun run;
    auto b = std::make_unique<Board>();
    setup(*b, "K7/8/8/8/4k3/8/8/7R w - -", JT_MATE);
    run.ctx.acm_flags = 0;
    EXPECT_EQ(ana_dispatch(run.job(), *b, 4, nullptr, nullptr, nullptr), Verdict::fails_within(4));
    setup(*b, "K7/8/8/8/4k3/8/8/7N w - -", JT_MATE);
    EXPECT_EQ(ana_dispatch(run.job(), *b, 5, nullptr, nullptr, nullptr), Verdict::never());
}

struct Proven {
    std::string fen;
    int jobtype;
    int length;
};

std::vector<Proven> proven_lengths() {
    std::vector<Proven> v;
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/naked_lengths.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t a = line.find(';'), z = line.rfind(';');
        const std::string type = line.substr(a + 1, z - a - 1);
        v.push_back({line.substr(0, a), type == "mate" ? JT_MATE : JT_STALE,
                     std::stoi(line.substr(z + 1))});
    }
    return v;
}

class ProvenLengths : public ::testing::Test {
  protected:
    ts::TestRun run;

  protected:
    void SetUp() override { acm_table_make(run.memory, 200003); }
    Verdict solve(Board& b, int depth, Keys* keys) {
        run.ctx.acm_flags = ACM_USE | ACM_TRUST;
        acm_table_clear(run.memory);
        Movelist sol;
        ml_clear(sol);
        const Verdict r = ana_dispatch(run.job(), b, depth, &sol, nullptr, nullptr);
        if (keys)
            for (const Move* m = sol.ml_first; m; m = m->link) keys->insert(ts::coord_text(b, *m));
        return r;
    }
};

// At every depth from 1 to the length + 1 the search with the bound gives
// what the search without it gives, and the bound itself stays at or
// below the length.
TEST_F(ProvenLengths, BoundNeverAboveTheLength) {
    const std::vector<Proven> cases = proven_lengths();
    ASSERT_GE(cases.size(), 15u);
    auto b = std::make_unique<Board>();
    for (const Proven& c : cases) {
        SCOPED_TRACE(c.fen + " " + job_type_name(c.jobtype));
        setup(*b, c.fen.c_str(), c.jobtype);
        EXPECT_LE(naked_bound(run.job().switches, run.job().jobtype, *b), c.length);
        run.job().switches.naked_bound = run.job().switches.a2b = false;
        Keys want;
        ASSERT_EQ(solve(*b, c.length + 1, &want), Verdict::solved_in(c.length));
        run.job().switches.naked_bound = run.job().switches.a2b = true;
        for (int d = 1; d <= c.length + 1; ++d) {
            Keys got;
            const Verdict r = solve(*b, d, &got);
            if (d < c.length) {
                EXPECT_FALSE(r.solved()) << "depth " << d;
                EXPECT_LT(r.moves(), c.length) << "depth " << d;
            } else {
                EXPECT_EQ(r, Verdict::solved_in(c.length)) << "depth " << d;
                EXPECT_EQ(got, want) << "depth " << d;
            }
        }
    }
}

// ------------------------------------------------------------ att_naked

struct NakedCase {
    const char* fen;  // defender to move
    bool want;
    bool indirect;  // won through a pin
};

TEST(AttNaked, DefenderWinsTheLastPiece) {
    ts::TestRun run;
    const NakedCase cases[] = {
        // The rook is taken by a bishop.
        {"7k/8/8/8/3b4/8/1R6/K7 b - -", true, false},
        // Only the king attacks the rook, and nothing defends it.
        {"8/8/8/8/8/8/6kR/K7 b - -", true, false},
        // Only the king attacks the rook, and the attacking king defends it.
        {"8/8/8/8/8/8/2k5/KR6 b - -", false, false},
        // ... and the defender's other piece is no line piece to pin with.
        {"8/8/8/8/8/8/2k4n/KR6 b - -", false, false},
        // A bishop pins the knight to its king from c3 and takes it later.
        {"7k/8/8/8/8/8/1N6/K3b3 b - -", true, true},
        // The queen would take the bishop on the pinning square.
        {"8/7k/8/8/8/8/1Q6/K3b3 b - -", false, false},
        // A rook cannot pin on a diagonal.
        {"2r5/7k/8/8/8/8/1N6/K7 b - -", false, false},
        // Two pieces of the attacker besides the king: no test.
        {"7k/8/8/8/3b4/8/1R6/KR6 b - -", false, false},
        // The defender's king in check: no pin.
        {"8/8/8/8/8/3k4/1N6/K3b3 b - -", false, false},
    };

    auto b = std::make_unique<Board>();
    for (const NakedCase& c : cases) {
        setup(*b, c.fen, JT_MATE);
        const uint32_t indir = run.job().stats.naked_indir, succ = run.job().stats.naked_succ;
        const uint32_t calls = run.job().stats.naked_calls;
        EXPECT_EQ(att_naked(run.job().switches, run.job().stats, *b), c.want) << c.fen;
        EXPECT_EQ(run.job().stats.naked_calls, calls + 1) << c.fen;
        EXPECT_EQ(run.job().stats.naked_succ, succ + (c.want ? 1 : 0)) << c.fen;
        EXPECT_EQ(run.job().stats.naked_indir, indir + (c.indirect ? 1 : 0)) << c.fen;
    }
}

// -------------------------------------------------------------- sm_has_tfac

TEST(SmHasTfac, QueenNextToTheAttackingKing) {
    ts::TestRun run;
    const BoundCase cases[] = {
        // The queen reaches b2 and a2, next to the attacking king, alone.
        {"7k/8/8/8/8/8/6q1/K7 b - -", JT_SELFMATE, 1},
        // The defending king covers every square next to it the queen reaches.
        {"8/8/8/6q1/8/8/5k2/7K b - -", JT_SELFMATE, 0},
        // The defender to move in check: no test.
        {"7k/8/8/8/8/8/6q1/K6R b - -", JT_SELFMATE, 0},
        // The queen pinned by a rook.
        {"7k/8/8/7q/8/8/8/K6R b - -", JT_SELFMATE, 0},
        // No queen.
        {"7k/8/8/8/8/8/6r1/K7 b - -", JT_SELFMATE, 0},
    };

    auto b = std::make_unique<Board>();
    for (const BoundCase& c : cases) {
        setup(*b, c.fen, c.jobtype);
        EXPECT_EQ(sm_has_tfac(run.job().switches, run.job().stats, *b), c.want == 1) << c.fen;
    }
}

TEST(SmHasTfac, QueenMissingFromThePieceTablePanics) {
    ts::ChildRun r = ts::run_child([] {
        ts::TestRun run;
        auto b = std::make_unique<Board>();
        ts::load_fen(*b, "7k/8/8/8/8/8/8/K7 b - -");
        b->b_cnt[C_BLACK] = 2;  // counts that claim a queen
        b->fig_cnt[C_BLACK][F_QUEEN] = 1;
        sm_has_tfac(run.job().switches, run.job().stats, *b);
    });
    EXPECT_EQ(r.err, "Panic: sm_has_tfac: can't find piece\n");
}

}  // namespace
