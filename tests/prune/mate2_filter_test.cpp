// The mate-in-2 filter and the FAC tests reject attacker moves of a mate in
// 2 without executing them.  They must never reject a move that starts a
// mate in 2: judged here against the same search without them (verdict and
// keys) and by executing every rejected move, over generated positions, the
// corpus and positions where a rule once went wrong; then the filter's
// edge cases one by one.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "../support/m2_positions.h"
#include "../support/reference_search.h"
#include "../support/search_setup.h"
#include "board/tables.h"
#include "prune/fac.h"
#include "prune/mate2_filter.h"
#include "search/search_stats.h"

namespace {

class Mate2Filter : public ::testing::Test {
  protected:
    ts::TestRun run;

  protected:
    void SetUp() override {
        opt.mate2_heuristic = opt.fac_heuristic = true;
        job_set_type(JT_MATE);
        b = std::make_unique<Board>();
        t = std::make_unique<RefuTab>();
    }
    void TearDown() override { opt.mate2_heuristic = opt.fac_heuristic = true; }
    void load(const char* fen) { ASSERT_TRUE(m2t::load(*b, fen)) << fen; }
    std::unique_ptr<Board> b;
    std::unique_ptr<RefuTab> t;
};

// ------------------------------------------------------ differential runs

TEST_F(Mate2Filter, GeneratedPositionsAgreeWithTheUnfilteredSearch) {
    std::mt19937 rng(14);
    int solved = 0, rejected = 0, by_code[RC_COUNT] = {};
    for (int i = 0; i < 2500; ++i) {
        std::string fen;
        m2t::pick_position(*b, rng, fen);
        for (int depth = 2; depth <= (i % 5 == 0 ? 3 : 2); ++depth) {
            const m2t::Diff d = m2t::compare(*b, depth, *t);
            EXPECT_TRUE(d.agree) << "mate in " << depth << ": " << fen;
            EXPECT_EQ(d.wrong_rejects, "") << "mate in " << depth << ": " << fen;
            if (depth == 2) solved += d.solved;
            rejected += d.rejected;
            for (int c = 0; c < RC_COUNT; ++c) by_code[c] += d.by_code[c];
        }
    }
    // The run must meet mates and every kind of rejection, or it proves
    // nothing.  ("M2: piece" needs a piece outside the candidate set, which
    // a built filter never leaves: every attacker piece is a candidate.)
    EXPECT_GE(solved, 300);
    EXPECT_GE(rejected, 10000);
    for (int c : {RC_M2_MOVE, RC_FAC, RC_FAC_KING, RC_FAC_AGAIN})
        EXPECT_GT(by_code[c], 0) << refu_reason_text(c);
}

TEST_F(Mate2Filter, NeighboursOfCorpusMatesAgree) {
    const std::vector<ts::Problem> mates = ts::load_corpus({"mate"});
    ASSERT_FALSE(mates.empty());
    std::mt19937 rng(1414);
    int n = 0, rejected = 0;
    while (n < 1000) {
        const std::string fen = m2t::neighbour_fen(rng, mates[rng() % mates.size()].fen);
        if (!m2t::load(*b, fen)) continue;
        for (int depth = 2; depth <= (n % 5 == 0 ? 3 : 2); ++depth) {
            const m2t::Diff d = m2t::compare(*b, depth, *t);
            EXPECT_TRUE(d.agree) << "mate in " << depth << ": " << fen;
            EXPECT_EQ(d.wrong_rejects, "") << "mate in " << depth << ": " << fen;
            rejected += d.rejected;
        }
        ++n;
    }
    EXPECT_GE(rejected, 5000);
}

// The positions two plies below a mate in 3, each as a mate in 2: the
// filter at work inside the deeper search.
TEST_F(Mate2Filter, PositionsInsideAMateInThreeAgree) {
    std::mt19937 rng(41);
    int runs = 0;
    while (runs < 6) {
        std::string fen;
        m2t::pick_position(*b, rng, fen);
        if (!m2t::solves_unfiltered(*b, 3)) continue;
        ++runs;
        std::string faults;
        int rejected = 0;
        EXPECT_EQ(m2t::compare_below(*b, *t, faults, rejected), 0) << fen << "\n" << faults;
    }
}

TEST_F(Mate2Filter, CorpusMatesAgreeWithTheUnfilteredSearch) {
    int n = 0;
    for (const ts::Problem& p : ts::load_corpus({"mate"})) {
        if (p.depth > 3) continue;
        load(p.fen.c_str());
        const m2t::Diff d = m2t::compare(*b, p.depth, *t);
        EXPECT_TRUE(d.agree) << p.fen;
        EXPECT_EQ(d.wrong_rejects, "") << p.fen;
        ++n;
    }
    EXPECT_GE(n, 50);
}

// Positions where a rule of the filter rejected the mating move once, with
// the keys by the full-width reference.
struct Fixture {
    const char* fen;
    int depth;
    const char* why;
};
const Fixture fixtures[] = {
    // Ra1+ Ke2 Qe3#: e3 lies between F and the pawn e4, which cannot take
    // back along the file; the queen's cover counts.
    {"4B3/RQ4p1/8/2Q2Np1/4p1r1/8/1K6/3k4 w - -", 2, "line piece between F and a defender"},
    {"4BQ2/RQ4p1/8/5Np1/4p1R1/8/1K6/3k2r1 w - -", 3, "the same inside a mate in 3"},
};

TEST_F(Mate2Filter, FixturesAgreeWithTheReference) {
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.why);
        load(f.fen);
        const ts::Keys want = ts::ref_keys(*b, f.depth);
        ASSERT_FALSE(want.empty()) << f.fen;
        const m2t::Outcome on = m2t::solve(*b, f.depth, true, t.get());
        EXPECT_TRUE(on.solved);
        EXPECT_EQ(on.keys, want);
        for (int i = 0; i < t->n_refu; ++i) {
            if (!m2t::filter_code(t->refu_tab[i].code)) continue;
            EXPECT_FALSE(ts::ref_move_wins(*b, t->refu_tab[i].move, 2))
                << m2t::move_coord(*b, t->refu_tab[i].move);
        }
    }
}

// ------------------------------------------------------------ the filter

// Every move of the position through m2_cand: the number rejected.
int rejections(SearchContext& ctx, Board& b, M2Masks& masks, Movelist& att) {
    move_gen(b, &att);
    m2_enter(ctx.m2, b, att, masks);
    int n = 0;
    for (const Move* w = att.ml_first; w; w = w->link)
        n += m2_cand(ctx.m2, ctx.stats, ctx.cost_done, b, *w, masks) != M2_EXECUTE;
    m2_leave(ctx.m2);
    return n;
}

TEST_F(Mate2Filter, GivesUpOnAnOpenCastlingPathAndOnAKingWithoutFlight) {
    struct Case {
        const char* fen;
        bool gives_up;
        uint64_t SearchStats::*counter;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K -", true, &SearchStats::m2_fail_castle},
        {"4k3/8/8/8/8/8/8/4K2R w - -", false, &SearchStats::m2_fail_castle},
        {"k7/8/1QK5/8/8/8/8/8 w - -", true, &SearchStats::m2_fail_noesc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        run.job().stats = SearchStats{};
        M2Masks masks;
        Movelist att;
        const int n = rejections(run.job(), *b, masks, att);
        EXPECT_EQ(n == 0, c.gives_up);
        EXPECT_EQ(run.job().stats.*c.counter, c.gives_up ? 1u : 0u);
    }
}

TEST_F(Mate2Filter, RoomyFlightRejectsQuietMovesThatDoNotReachIt) {
    // Kd5's best flight e5 has all eight neighbours free.
    load("8/8/8/3k4/8/8/8/K6R w - -");
    struct Case {
        const char* move;
        int code;
    };
    const Case cases[] = {
        {"h1h5", M2_EXECUTE},  // attacks e5 along the rank
        {"h1e1", M2_EXECUTE},  // attacks e5 along the file
        {"h1h2", RC_M2_MOVE}, {"a1b2", RC_M2_MOVE}, {"h1g1", RC_M2_MOVE},
    };
    Movelist att;
    move_gen(*b, &att);
    M2Masks masks;
    m2_enter(run.job().m2, *b, att, masks);
    for (const Case& c : cases) {
        const Move w = ts::legal_move(*b, c.move);
        EXPECT_EQ(m2_cand(run.job().m2, run.job().stats, run.job().cost_done, *b, w, masks), c.code)
            << c.move;
    }
    m2_leave(run.job().m2);
    // Once left, the frame's sets let every move through untested.
    EXPECT_EQ(masks.m2_always, 0xffffffffu);
}

TEST_F(Mate2Filter, EnPassantCaptureIsAlwaysExecuted) {
    load("8/8/8/3k4/3pP3/8/8/K7 b - e3");
    Movelist att;
    move_gen(*b, &att);
    M2Masks masks;
    m2_enter(run.job().m2, *b, att, masks);
    EXPECT_EQ(m2_cand(run.job().m2, run.job().stats, run.job().cost_done, *b,
                      ts::legal_move(*b, "d4e3"), masks),
              M2_EXECUTE);
    EXPECT_EQ(run.job().stats.m2_outcome[M2C_EP], 1u);
    m2_leave(run.job().m2);
}

TEST_F(Mate2Filter, SwitchedOffNothingIsRejected) {
    // Not a bare king: the naked-king bound would settle it unsearched.
    load("8/8/p7/3k4/8/8/8/K6R w - -");
    for (bool on : {true, false}) {
        m2t::solve(*b, 2, on, t.get());
        int m2 = 0;
        for (int i = 0; i < t->n_refu; ++i)
            m2 += t->refu_tab[i].code == RC_M2_MOVE || t->refu_tab[i].code == RC_M2_PIECE;
        EXPECT_EQ(m2 > 0, on);
    }
}

TEST_F(Mate2Filter, PanicsOnBrokenNesting) {
    load("8/8/8/3k4/8/8/8/K6R w - -");
    Movelist att;
    move_gen(*b, &att);
    M2Masks masks, other;
    EXPECT_DEATH(
        {
            m2_enter(run.job().m2, *b, att, masks);
            m2_enter(run.job().m2, *b, att, other);
        },
        "Panic: missing m2_leave");
    EXPECT_DEATH(
        {
            m2_enter(run.job().m2, *b, att, masks);
            other.m2_cand_pieces = 0xffffffffu;
            other.m2_always = 0;
            m2_cand(run.job().m2, run.job().stats, run.job().cost_done, *b, *att.ml_first, other);
        },
        "Panic: m2_cand without m2_enter");
}

TEST(Mate2Parts, ReachesByKindAndColour) {
    using ts::sq;
    struct Case {
        const char *from, *to;
        int kind, colour;
        bool captures_only;
        int dir;
    };
    const Case cases[] = {
        {"e2", "e4", F_PAWN, C_WHITE, false, 2},    {"e3", "e5", F_PAWN, C_WHITE, false, -1},
        {"e2", "e4", F_PAWN, C_WHITE, true, -1},    {"e2", "d3", F_PAWN, C_WHITE, true, 7},
        {"e7", "d6", F_PAWN, C_BLACK, true, 5},     {"e7", "d8", F_PAWN, C_BLACK, true, -1},
        {"g1", "f3", F_KNIGHT, C_WHITE, false, 10}, {"a1", "h8", F_BISHOP, C_BLACK, false, 4},
        {"a1", "h8", F_ROOK, C_WHITE, false, -1},   {"a1", "a8", F_QUEEN, C_WHITE, false, 2},
        {"e1", "e3", F_KING, C_WHITE, false, -1},   {"e1", "d2", F_KING, C_WHITE, false, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m2_reaches(sq(c.from), sq(c.to), c.kind, c.colour, c.captures_only), c.dir)
            << c.from << c.to;
}

// ------------------------------------------------------------------- FAC

TEST_F(Mate2Filter, KingMaskOnlyForLinePieceChecks) {
    struct Case {
        const char* fen;
        uint8_t mask;
    };
    const Case cases[] = {
        {"k3r3/8/8/8/8/8/8/4K3 w - -", 0x03},  // the rook's file: Kf1, Kd1 masked
        {"k7/8/8/8/8/3n4/8/4K3 w - -", 0x00},  // a knight's check gives nothing
        {"k7/8/8/8/8/8/8/4K3 w - -", 0x00},    // not in check
    };
    for (const Case& c : cases) {
        load(c.fen);
        EXPECT_EQ(fac_kmask(run.job().stats, *b), c.mask) << c.fen;
    }
}

TEST_F(Mate2Filter, CheckingDefenceRefutesUnlessTheCaptureChecks) {
    struct Case {
        const char* fen;
        const char* refutation;  // "" for none
        bool remembered;
    };
    const Case cases[] = {
        // Bxb1 then checks h7 along the diagonal: no refutation.
        {"1r6/7k/8/8/8/8/B7/7K b - -", "", false},
        // c1 is reachable by the bishop, but the check comes from afar.
        {"1r6/7k/8/8/8/B7/8/7K b - -", "b8b1", false},
        // Rh2+ next to the king, nothing can take: remembered.
        {"8/7k/8/8/8/8/1r6/7K b - -", "b2h2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        fac_reset(run.job().fac);
        load(c.fen);
        Movelist def;
        move_gen(*b, &def);
        const Move* q = fac_test(run.job().fac, run.job().stats, *b, def);
        EXPECT_EQ(q ? m2t::move_coord(*b, *q) : std::string(), c.refutation);
        EXPECT_EQ(fac_remembered(run.job().fac), c.remembered);
    }
}

TEST_F(Mate2Filter, RememberedDefenceWorksAgainOrIsForgotten) {
    load("8/7k/8/8/8/8/1r6/7K b - -");
    Movelist def;
    move_gen(*b, &def);
    ASSERT_NE(fac_test(run.job().fac, run.job().stats, *b, def), nullptr);
    ASSERT_TRUE(fac_remembered(run.job().fac));
    EXPECT_TRUE(fac_again(run.job().fac, run.job().stats, *b));
    EXPECT_TRUE(fac_remembered(run.job().fac));
    // The rook has gone: one failure and the defence is forgotten.
    load("8/7k/8/8/8/8/2r5/7K b - -");
    EXPECT_FALSE(fac_again(run.job().fac, run.job().stats, *b));
    EXPECT_FALSE(fac_remembered(run.job().fac));
    EXPECT_EQ(run.job().stats.fact_succ, 1u);
}

}  // namespace
