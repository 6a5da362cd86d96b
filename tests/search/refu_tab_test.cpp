/*
 * Checks how the refutation table and its companion table of answered replies store notes. Moves
 * are built by hand, without a board, and passed to the note functions; the tests then read the
 * entries and counters directly. A note whose key is already present rewrites that entry in place,
 * and a new key is appended until the table is full. Refutations are keyed on the first move
 * alone, answered replies on the move and reply together.
 */
#include "search/refu_tab.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fields not given here are zero, so two calls with equal arguments differ in nothing.
Move mv(int from, int to, int fig = F_QUEEN) {
    Move m{};
    m.m_from = int16_t(from);
    m.m_to = int16_t(to);
    m.m_fig = int8_t(fig);
    return m;
}

struct RefuTabTest : ::testing::Test {
    std::unique_ptr<RefuTab> t = std::make_unique<RefuTab>();
    // Zero counts are what make both tables empty; the entries themselves are not cleared.
    void SetUp() override { t->n_refu = t->n_solu = 0; }
};

TEST_F(RefuTabTest, LaterNoteForTheSameMoveOverwritesReasonWithRefutation) {
    const Move w = mv(field_at(4, 1), field_at(4, 3), F_PAWN);
    const Move q = mv(field_at(3, 6), field_at(3, 4), F_PAWN);
    refu_note_reason(t.get(), &w, RC_FAC, 3);
    ASSERT_EQ(t->n_refu, 1);
    EXPECT_EQ(t->refu_tab[0].code, RC_FAC);
    EXPECT_EQ(t->refu_tab[0].value, Verdict::fails_within(2));  // a reason at depth d: d - 1
    EXPECT_TRUE(refu_reply_none(t->refu_tab[0].reply));

    // Same first move, so the count stays 1 and code, value and reply are all replaced.
    refu_note_reply(t.get(), &w, &q, Verdict::solved_in(3));
    ASSERT_EQ(t->n_refu, 1);
    const RefuEntry& e = t->refu_tab[0];
    EXPECT_EQ(e.code, RC_REPLY);
    EXPECT_EQ(e.value, Verdict::solved_in(3));
    EXPECT_EQ(e.flag, 0);
    EXPECT_TRUE(refu_move_match(e.reply, q));
    EXPECT_EQ(e.move.link, nullptr);
}

TEST_F(RefuTabTest, MovesMatchOnFromToAndFigureOnly) {
    const int b7 = field_at(1, 6), b8 = field_at(1, 7), a8 = field_at(0, 7);
    Move q = mv(b7, b8, F_QUEEN), n = mv(b7, b8, F_KNIGHT);
    q.m_attr = 1;
    q.val = 99;
    refu_note_reason(t.get(), &q, RC_PROM_BEATEN, 2);
    refu_note_reason(t.get(), &n, RC_PROM_BEATEN, 2);
    EXPECT_EQ(t->n_refu, 2);        // promotions to different pieces are different keys
    Move q2 = mv(b7, b8, F_QUEEN);  // other bytes differ
    refu_note_reason(t.get(), &q2, RC_FAC, 5);
    EXPECT_EQ(t->n_refu, 2);
    EXPECT_EQ(t->refu_tab[0].code, RC_FAC);
    // Same origin and figure as q but another target, hence a third key.
    Move c = mv(b7, a8, F_QUEEN);
    refu_note_lost(t.get(), &c, &q, Verdict::solved_in(4));
    ASSERT_EQ(t->n_refu, 3);
    EXPECT_EQ(t->refu_tab[2].flag, 1);
}

TEST_F(RefuTabTest, AnsweredPairsAreKeyedOnMoveAndReply) {
    const Move w = mv(100 + 32, 100 + 48), q1 = mv(200, 216), q2 = mv(201, 217);
    solu_note_answered(t.get(), &w, &q1, Verdict::solved_in(1));
    // The repeated pair keeps one entry with the later value, 2 moves; the other reply to the same
    // move then takes the second slot.
    solu_note_answered(t.get(), &w, &q1, Verdict::solved_in(2));
    solu_note_answered(t.get(), &w, &q2, Verdict::solved_in(1));
    ASSERT_EQ(t->n_solu, 2);
    EXPECT_EQ(t->solu_tab[0].value, Verdict::solved_in(2));
    EXPECT_EQ(t->solu_tab[0].code, RC_SOLUTION);
    EXPECT_TRUE(refu_move_match(t->solu_tab[1].reply, q2));
    solu_note(t.get(), &w, &q2, Verdict::solved_in(4), 1);
    EXPECT_EQ(t->n_solu, 2);
    EXPECT_EQ(t->solu_tab[1].flag, 1);
    EXPECT_EQ(t->n_refu, 0);
}

TEST_F(RefuTabTest, FullTablesDropNewKeysButUpdateOldOnes) {
    // One key more than fits: i = REFU_CAP finds the table full and is dropped.
    for (int i = 0; i < REFU_CAP + 1; ++i) {
        const Move w = mv(i, i + 1);
        refu_note_reason(t.get(), &w, RC_NOT_CHECK, 1);
    }
    EXPECT_EQ(t->n_refu, REFU_CAP);
    const Move last = mv(REFU_CAP, REFU_CAP + 1);
    EXPECT_EQ(refu_find_add(t->refu_tab, REFU_CAP, &t->n_refu, &last, nullptr), nullptr);
    // The key of i = 0, in slot 0, can still be rewritten although the table is full.
    const Move first = mv(0, 1);
    refu_note_reason(t.get(), &first, RC_FAC, 4);
    EXPECT_EQ(t->refu_tab[0].code, RC_FAC);

    const Move w = mv(1, 2);
    // One move with SOLU_CAP + 5 different replies makes as many keys, so the last five are
    // dropped.
    for (int i = 0; i < SOLU_CAP + 5; ++i) {
        const Move q = mv(i, 3);
        solu_note_answered(t.get(), &w, &q, Verdict::solved_in(1));
    }
    EXPECT_EQ(t->n_solu, SOLU_CAP);
}

TEST_F(RefuTabTest, AbsentStoreOrMoveDoesNothing) {
    const Move w = mv(1, 2);
    refu_note_reason(nullptr, &w, RC_FAC, 2);
    refu_note_reply(t.get(), nullptr, &w, Verdict::fails_within(1));
    solu_note_answered(t.get(), nullptr, &w, Verdict::fails_within(1));
    EXPECT_EQ(t->n_refu, 0);
    EXPECT_EQ(t->n_solu, 0);
    // A counter of its own shows that a null move adds no entry.
    int32_t count = 0;
    EXPECT_EQ(refu_find_add(t->refu_tab, REFU_CAP, &count, nullptr, nullptr), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
