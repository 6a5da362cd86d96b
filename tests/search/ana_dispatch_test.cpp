// Edge cases of the analysis entry and the recursion, checked against a
// plain full-width reference search where the answer is not obvious.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "../support/board_setup.h"
#include "../support/reference_search.h"
#include "../support/search_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "frame/acm_decision.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/refu_tab.h"

namespace {

using Keys = std::set<std::string>;

void setup(Board& b, const char* fen, int jobtype) {
    ts::attach(b);
    board_clear(b);
    lang.in = LANG_ENGLISH;  // standard FEN: B is a bishop
    ASSERT_TRUE(fen_read(fen, b)) << fen;
    job_set_type(jobtype);
}

Keys keys_of(const Board& b, const Movelist& l) {
    Keys k;
    for (const Move* m = l.ml_first; m; m = m->link) k.insert(ts::coord_text(b, *m));
    return k;
}

using ts::ref_keys;
using ts::ref_move_wins;
using ts::ref_wins;

// Every member of the Board that has a meaning: not the unused part of the
// undo stack, not the piece index of an empty field.
struct Case {
    const char* name;
    const char* fen;
    int jobtype;
    int depth;
    std::optional<Verdict> want;  // none: compare with the reference only
};

const Case cases[] = {
    // Material that can never reach the goal.
    {"mate_bare_attacker", "k7/8/8/8/8/8/p7/K7 w - -", JT_MATE, 3, Verdict::never()},
    {"selfmate_bare_defender", "7k/8/8/8/8/8/8/KQ6 w - -", JT_SELFMATE, 3, Verdict::never()},
    {"stalemate_bare_kings", "k7/8/8/8/8/8/8/K7 w - -", JT_STALE, 2, Verdict::never()},
    {"stalemate_bare_attacker_vs_pawn", "7k/8/8/8/8/8/p7/1K6 w - -", JT_STALE, 2, std::nullopt},
    // The side to move is already checkmated.  With only pawns besides
    // its king the pawn-ending bound answers a mate job before any move is
    // generated: no mate in fewer than 13 moves, which holds.
    {"mated_mate2", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_MATE, 2, Verdict::fails_within(12)},
    {"mated_mate1", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_MATE, 1, Verdict::fails_within(1)},
    {"mated_stale2", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_STALE, 2, Verdict::never()},
    {"mated_selfmate2", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_SELFMATE, 2, Verdict::solved_in(0)},
    {"mated_selfmate0", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_SELFMATE, 0, Verdict::solved_in(0)},
    {"mated_selfstale2", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_SELFSTALE, 2, Verdict::never()},
    {"mated_selfstale0", "k7/1Q6/1K6/7p/7P/8/8/8 b - -", JT_SELFSTALE, 0, Verdict()},
    // The side to move is already stalemated.
    {"stalemated_mate2", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_MATE, 2, Verdict::fails_within(12)},
    {"stalemated_stale2", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_STALE, 2, Verdict::never()},
    {"stalemated_selfmate2", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_SELFMATE, 2, Verdict::never()},
    {"stalemated_selfmate0", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_SELFMATE, 0, Verdict()},
    {"stalemated_selfstale2", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_SELFSTALE, 2,
     Verdict::solved_in(0)},
    {"stalemated_selfstale0", "k7/8/1QK5/7p/7P/8/8/8 b - -", JT_SELFSTALE, 0,
     Verdict::solved_in(0)},
    // Shorter solutions than asked, and moves that end the game.
    {"mate1_asked_in_3", "k7/2K5/3Q4/8/8/8/8/8 w - -", JT_MATE, 3, Verdict::solved_in(1)},
    {"stalemate1_asked_in_2", "k7/8/2K5/8/8/8/8/1Q6 w - -", JT_STALE, 2, Verdict::solved_in(1)},
    {"mate2_with_stalemating_try", "8/8/8/8/8/8/p1K5/k6N w - -", JT_MATE, 2, std::nullopt},
    {"mate2_several_keys", "2R5/3R1P1P/k1p5/3K4/1R4p1/6R1/8/8 w - -", JT_MATE, 2, std::nullopt},
    {"selfmate2_defender_lone_piece", "7k/8/8/8/8/8/3r4/K2Q4 w - -", JT_SELFMATE, 2, std::nullopt},
    {"selfstale2", "8/8/8/8/8/kp5R/p7/K7 w - -", JT_SELFSTALE, 2, std::nullopt},
    // Boards with more moves than 222, also only after promotions.
    {"mate2_fifteen_queens", "Q4Qpk/2QQ2pp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -", JT_MATE, 2,
     std::nullopt},
    {"mate2_promotions_crowd_the_board", "6pk/P1QQ1Ppp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -",
     JT_MATE, 2, std::nullopt},
    {"selfmate2_promotions_crowd_the_board", "6pk/P1QQ1Ppp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -",
     JT_SELFMATE, 2, std::nullopt},
};

class AnaCases : public ::testing::TestWithParam<Case> {
  protected:
    ts::TestRun test_run;
};

TEST_P(AnaCases, ResultAndKeysAsExpected) {
    const Case& c = GetParam();
    Board b;
    setup(b, c.fen, c.jobtype);
    const auto before = std::make_unique<Board>(b);
    Movelist sol;
    ml_clear(sol);
    *sol.ml_end++ = Move{};  // must be emptied by the analysis
    const Verdict r = ana_dispatch(test_run.job(), b, c.depth, &sol, nullptr, nullptr);
    EXPECT_TRUE(ts::same_position(b, *before));
    if (c.want) {
        EXPECT_EQ(r, *c.want);
    }

    // The reference: shortest win within the depth, and its keys.
    int len = 0;
    Keys want;
    if (c.depth > 0) {
        for (len = 1; len <= c.depth; ++len) {
            want = ref_keys(b, len);
            if (!want.empty()) break;
        }
    }
    if (c.depth == 0 || len > c.depth) {
        EXPECT_FALSE(r.solved() && r.moves() > 0);
        if (!r.solved()) {
            EXPECT_GE(r.moves(), c.depth);
        }
        EXPECT_EQ(ml_count(sol), 0);
    } else {
        EXPECT_TRUE(r.solved());
        EXPECT_EQ(r.moves(), len);
        EXPECT_EQ(keys_of(b, sol), want);
        EXPECT_EQ(ml_count(sol), int(want.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Edge, AnaCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// The reference must see the longer keys too, or the shortest-depth check
// above would prove nothing.
TEST(AnaKeys, OnlyTheShortestDepthsKeysAreCollected) {
    ts::TestRun test_run;
    Board b;
    setup(b, "k7/2K5/3Q4/8/8/8/8/8 w - -", JT_MATE);
    const Keys one = ref_keys(b, 1), two = ref_keys(b, 2);
    ASSERT_FALSE(one.empty());
    ASSERT_GT(two.size(), one.size());
    Movelist sol;
    EXPECT_EQ(ana_dispatch(test_run.job(), b, 3, &sol, nullptr, nullptr), Verdict::solved_in(1));
    EXPECT_EQ(keys_of(b, sol), one);
}

TEST(AnaKeys, KeySlotAloneStopsAtTheFirstKey) {
    ts::TestRun test_run;
    Board b;
    setup(b, "5k2/3K4/6R1/5PP1/8/1p5p/8/R2R3Q w - -", JT_MATE);
    Movelist sol;
    uint32_t start = ts::test_counters().exec;
    Move last{};
    ASSERT_EQ(ana_dispatch(test_run.job(), b, 2, &sol, &last, nullptr), Verdict::solved_in(2));
    const uint32_t all_keys = ts::test_counters().exec - start;
    ASSERT_GE(ml_count(sol), 3);
    // With a list the key slot ends with the last key found.
    EXPECT_EQ(ts::coord_text(b, last), ts::coord_text(b, sol.slots[ml_count(sol) - 1]));

    Move first{};
    start = ts::test_counters().exec;
    EXPECT_EQ(ana_dispatch(test_run.job(), b, 2, nullptr, &first, nullptr), Verdict::solved_in(2));
    const uint32_t one_key = ts::test_counters().exec - start;
    EXPECT_EQ(ts::coord_text(b, first), ts::coord_text(b, sol.slots[0]));
    EXPECT_LT(one_key, all_keys);

    start = ts::test_counters().exec;
    EXPECT_EQ(ana_dispatch(test_run.job(), b, 2, nullptr, nullptr, nullptr), Verdict::solved_in(2));
    EXPECT_EQ(ts::test_counters().exec - start, one_key);
}

// Recorded reasons must be true of the moves they are recorded for.
struct RefuRun {
    ts::TestRun test_run;
    Board b;
    std::unique_ptr<RefuTab> t = std::make_unique<RefuTab>();
    Verdict r;
    RefuRun(const char* fen, int jobtype, int depth) {
        setup(b, fen, jobtype);
        t->n_refu = t->n_solu = 0;
        Movelist sol;
        r = ana_dispatch(test_run.job(), b, depth, &sol, nullptr, t.get());
    }
    int count(int code) const {
        int n = 0;
        for (int i = 0; i < t->n_refu; ++i) n += t->refu_tab[i].code == code;
        return n;
    }
};

TEST(AnaRefu, NoLegalMoveIsRecordedForMovesThatStalemateInAMateJob) {
    RefuRun run("8/8/8/8/8/8/p1K5/k6N w - -", JT_MATE, 2);
    ASSERT_GE(run.count(RC_NO_LEGAL_MOVE), 1);
    for (int i = 0; i < run.t->n_refu; ++i) {
        const RefuEntry& e = run.t->refu_tab[i];
        if (e.code != RC_NO_LEGAL_MOVE) continue;
        EXPECT_EQ(e.value, Verdict::fails_within(NEVER - 1));
        move_exec(run.b, e.move);
        EXPECT_EQ(move_gen(run.b, nullptr), 0);
        EXPECT_FALSE(ts::king_attacked(run.b, run.b.tomove));
        move_undo(run.b);
    }
}

TEST(AnaRefu, StalemateCheckFilterAtDepthOneRejectsOnlyChecks) {
    RefuRun run("8/7Q/8/8/8/kp5R/8/K4R2 w - -", JT_STALE, 2);
    EXPECT_EQ(run.r, Verdict::solved_in(1));
    ASSERT_GE(run.count(RC_IS_CHECK), 1);
    Movelist all;
    move_gen(run.b, &all);
    int checks = 0;
    for (const Move* m = all.ml_first; m; m = m->link) {
        move_exec(run.b, *m);
        checks += ts::king_attacked(run.b, run.b.tomove);
        move_undo(run.b);
    }
    EXPECT_EQ(run.count(RC_IS_CHECK), checks);
    for (int i = 0; i < run.t->n_refu; ++i) {
        const RefuEntry& e = run.t->refu_tab[i];
        if (e.code != RC_IS_CHECK) continue;
        EXPECT_EQ(e.value, Verdict());
        move_exec(run.b, e.move);
        EXPECT_TRUE(ts::king_attacked(run.b, run.b.tomove));
        move_undo(run.b);
    }
}

TEST(AnaRefu, CapturingTheDefendersLastPieceFailsForever) {
    RefuRun stale("7k/8/8/8/8/8/p7/1K6 w - -", JT_STALE, 2);
    RefuRun self("7k/8/8/8/8/8/3r4/K2Q4 w - -", JT_SELFMATE, 2);
    for (RefuRun* run : {&stale, &self}) {
        int captures = 0;
        for (int i = 0; i < run->t->n_refu; ++i) {
            const RefuEntry& e = run->t->refu_tab[i];
            const bool capture = run->b.b_f[e.move.m_to].f_c != C_EMPTY;
            EXPECT_EQ(e.code == RC_DEF_NAKED, capture);
            if (capture) {
                EXPECT_EQ(e.value, Verdict::fails_within(NEVER - 1));
                ++captures;
            }
        }
        EXPECT_GE(captures, 1);
    }
}

TEST(AnaRefu, PromotionsRefutedOnTheirSquareShareTheRefutation) {
    // Which refutation is found first follows the reply ordering: here the
    // queen's capture on a8 comes before the bishop's checks.
    RefuRun run("5n2/Pq6/8/P3K3/8/1Pp5/8/6bk w - -", JT_MATE, 3);
    EXPECT_FALSE(run.r.solved());
    const RefuEntry* refuted = nullptr;
    int beaten = 0;
    for (int i = 0; i < run.t->n_refu; ++i) {
        const RefuEntry& e = run.t->refu_tab[i];
        if (e.move.m_from != ts::sq("a7")) continue;
        if (e.code == RC_REPLY) {
            EXPECT_EQ(refuted, nullptr);
            refuted = &e;
            EXPECT_EQ(e.reply.m_to, ts::sq("a8"));
        } else {
            EXPECT_EQ(e.code, RC_PROM_BEATEN);
            ++beaten;
        }
    }
    ASSERT_NE(refuted, nullptr);
    EXPECT_EQ(beaten, 3);
    for (int i = 0; i < run.t->n_refu; ++i) {
        const RefuEntry& e = run.t->refu_tab[i];
        if (e.code == RC_PROM_BEATEN) {
            EXPECT_EQ(e.value, refuted->value);
        }
    }
}

TEST(AnaRefu, TableIsOnlyFilledOnRequestAndFromDepthTwo) {
    ts::TestRun test_run;
    Board b;
    setup(b, "2R5/3R1P1P/k1p5/3K4/1R4p1/6R1/8/8 w - -", JT_MATE);
    auto t = std::make_unique<RefuTab>();
    t->n_refu = t->n_solu = 0;
    ana_dispatch(test_run.job(), b, 2, nullptr, nullptr,
                 t.get());  // a table alone builds no request
    EXPECT_EQ(t->n_refu + t->n_solu, 0);
    Movelist sol;
    ana_dispatch(test_run.job(), b, 1, &sol, nullptr, t.get());
    EXPECT_EQ(t->n_refu + t->n_solu, 0);
    ana_dispatch(test_run.job(), b, 2, &sol, nullptr, t.get());
    EXPECT_GT(t->n_refu, 0);
    EXPECT_GT(t->n_solu, 0);
}

}  // namespace
