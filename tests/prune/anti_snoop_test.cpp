// The anti test and the memory pre-check of the replies: what each claims,
// and what it leaves to the search.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/search_setup.h"
#include "acm/acm.h"
#include "board/move_exec.h"
#include "movegen/move_gen.h"
#include "prune/anti.h"
#include "prune/snoop.h"

namespace {

TEST(AntiMate, FindsOnlyAMateAtOnce) {
    struct Case {
        const char* fen;   // the defender (black) to move
        const char* mate;  // the mating defence, or null
        bool candidates;   // the defender has checking moves to try
    };
    const Case cases[] = {
        // The back rank: Ra1 mates.
        {"r6k/8/8/8/8/8/5PPP/6K1 b - -", "a8a1", true},
        // The same check, but h2 is free: no candidate to play.
        {"r6k/8/8/8/8/8/5PP1/6K1 b - -", nullptr, false},
        // A bare king gives no check.
        {"7k/8/8/8/8/8/8/6K1 b - -", nullptr, false},
    };
    auto b = std::make_unique<Board>();
    for (const Case& c : cases) {
        ASSERT_TRUE(ts::load_fen(*b, c.fen));
        const Board before = *b;
        PruneStats stats{};
        Movelist candidates;
        double work = 0;
        const AntiAnswer a = anti_mate(stats, *b, candidates, C_WHITE, work);
        EXPECT_TRUE(ts::same_position(*b, before)) << c.fen;
        EXPECT_EQ(stats.anti_calls, 1u);
        EXPECT_EQ(stats.anti_lists, c.candidates ? 1u : 0u) << c.fen;
        EXPECT_EQ(stats.anti_moves, uint32_t(a.played)) << c.fen;
        EXPECT_EQ(stats.anti_succ, c.mate ? 1u : 0u) << c.fen;
        EXPECT_EQ(a.played > 0, c.candidates) << c.fen;
        if (c.mate) {
            ASSERT_NE(a.mate, nullptr) << c.fen;
            EXPECT_EQ(ts::coord_text(*b, *a.mate), c.mate);
        } else {
            EXPECT_EQ(a.mate, nullptr) << c.fen;
        }
    }
}

// A run with a memory that knows the positions after some replies.
class Snoop : public ::testing::Test {
  protected:
    ts::TestRun run;
    std::unique_ptr<Board> b = std::make_unique<Board>();
    Movelist def;

    void SetUp() override {
        run.use_memory(1u << 12);
        // White has just moved; black's replies, each leaving white to move.
        ASSERT_TRUE(ts::load_fen(*b, "4k3/8/8/8/8/8/8/R3K3 b - -"));
        move_gen(*b, &def);
        ASSERT_GE(ml_count(def), 4);
    }
    // The i-th reply in list order.
    Move* reply(int i) {
        Move* q = def.ml_first;
        while (i--) q = q->link;
        return q;
    }
    // The memory learns v of the position after reply q.
    void know(const Move& q, Verdict v) {
        move_exec(*b, q);
        AcmNode* node = acm_search(run.memory, *b);
        ASSERT_NE(node, nullptr);
        acm_note(run.memory, node, v, 100);
        acm_release(run.memory, node);
        move_undo(*b);
    }
};

struct Noted {
    std::vector<std::string> moves;
    const Board* b;
};
void note(const void* arg, const Move& q, Verdict) {
    const Noted& n = *static_cast<const Noted*>(arg);
    const_cast<Noted&>(n).moves.push_back(ts::coord_text(*n.b, q));
}

TEST_F(Snoop, MarksTheAnsweredAndReturnsAProvenRefutation) {
    know(*reply(0), Verdict::solved_in(1));     // answered within h - 1 = 2
    know(*reply(1), Verdict::fails_within(3));  // no win in 2 after it
    Noted noted{{}, b.get()};
    const AnsweredNotes notes{note, &noted};
    PruneStats stats{};
    const SnoopAnswer a = snoop_replies(run.memory, true, stats, *b, def, 3, 3, &notes);
    ASSERT_EQ(a.refutation, reply(1));
    EXPECT_EQ(a.fails_at, 4);
    EXPECT_EQ(a.probes, 2);
    EXPECT_TRUE(reply(0)->m_attr & ATTR_ANSWERED);
    EXPECT_FALSE(reply(1)->m_attr & ATTR_ANSWERED);
    EXPECT_EQ(noted.moves, std::vector<std::string>{ts::coord_text(*b, *reply(0))});
    EXPECT_EQ(stats.snoop_lists_ok[2], 1u);
}

TEST_F(Snoop, ClaimsNothingBeyondWhatTheMemoryProves) {
    // Fails within 1 is no refutation of a win in 2, nor an answer; a
    // refutation past the probes it may make (two with three to go) is not
    // looked at.
    know(*reply(0), Verdict::fails_within(1));
    know(*reply(2), Verdict::fails_within(5));
    PruneStats stats{};
    SnoopAnswer a = snoop_replies(run.memory, true, stats, *b, def, 3, 3, nullptr);
    EXPECT_EQ(a.refutation, nullptr);
    EXPECT_EQ(a.probes, 2);
    for (const Move* q = def.ml_first; q; q = q->link) EXPECT_FALSE(q->m_attr & ATTR_ANSWERED);

    // A solution longer than the moves left refutes, but not from an
    // untrusted memory.
    know(*reply(1), Verdict::solved_in(3));
    a = snoop_replies(run.memory, false, stats, *b, def, 3, 3, nullptr);
    EXPECT_EQ(a.refutation, nullptr);
    a = snoop_replies(run.memory, true, stats, *b, def, 3, 3, nullptr);
    EXPECT_EQ(a.refutation, reply(1));
    EXPECT_EQ(a.fails_at, 3);
}

}  // namespace
