// The counting walk of the generator agrees with the list it stands for,
// and lists close to the slot limit come out whole.
#include <set>
#include <utility>

#include "ground/options.h"
#include "movegen_fixture.h"

using namespace mgtest;

namespace {

// The count, the list and the yes/no answer of one position, compared.
void expect_same_answers(const Board& b, const std::string& where) {
    Movelist l;
    const int listed = move_gen(b, &l);
    const int n = move_count(b);
    EXPECT_EQ(n, ml_count(l)) << where;
    EXPECT_EQ(listed, n > 0 ? 1 : 0) << where;
    EXPECT_EQ(move_gen(b, nullptr), listed) << where;
}

// Every position of the data set and every position one and two plies
// after it: single and double checks, pins, e.p. and promotions all occur.
TEST(MoveCount, AgreesWithTheListOverTheDataSet) {
    static Board b;
    const std::vector<PerftRecord> data = perft_data();
    ASSERT_EQ(data.size(), 500u);
    for (const PerftRecord& r : data) {
        ASSERT_TRUE(load_fen(b, r.fen.c_str())) << r.fen;
        if (!playable(b)) continue;
        expect_same_answers(b, r.fen);
        Movelist l1;
        move_gen(b, &l1);
        for (const Move* m = l1.ml_first; m; m = m->link) {
            move_exec(b, *m);
            expect_same_answers(b, r.fen + " " + coord_text(b, *m));
            Movelist l2;
            move_gen(b, &l2);
            for (const Move* m2 = l2.ml_first; m2; m2 = m2->link) {
                move_exec(b, *m2);
                const int n = move_count(b);
                Movelist l3;
                move_gen(b, &l3);
                ASSERT_EQ(n, ml_count(l3)) << r.fen;
                move_undo(b);
            }
            move_undo(b);
        }
    }
}

TEST(MoveCount, CountsTheCallByNumberOfCheckers) {
    static Board b;
    const int saved = opt.stats;
    opt.stats = 2;
    struct Case {
        const char* fen;
        int checkers;
        int moves;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K -", 0, 15},
        {"4k3/8/8/8/8/8/4r3/4K3 w - -", 1, 3},
        {"4k3/8/8/8/8/3n4/4r3/4K3 w - -", 2, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        ts::test_counters().mg = MoveGenStats{};
        EXPECT_EQ(move_count(b), c.moves) << c.fen;
        EXPECT_EQ(ts::test_counters().mg.calls[c.checkers][0], 1u) << c.fen;
        // No list, so nothing is counted by figure.
        EXPECT_EQ(ts::test_counters().mg.moves_by_fig[F_KING], 0u) << c.fen;
    }
    opt.stats = saved;
    ts::test_counters().mg = MoveGenStats{};
}

// 218 moves, the most a legal position has: the list must be whole, each
// move once, in piece order, and the call counted once.
TEST(MoveCount, ListNearTheSlotLimitIsWhole) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -"));
    ts::test_counters().mg = MoveGenStats{};
    Movelist l;
    ASSERT_EQ(move_gen(b, &l), 1);
    EXPECT_EQ(ts::test_counters().mg.calls[0][0], 1u);
    ASSERT_EQ(ml_count(l), 218);
    EXPECT_EQ(move_count(b), 218);
    std::set<std::pair<int, int>> seen;
    int last_idx = 99, n = 0;
    for (const Move* m = l.ml_first; m; m = m->link, ++n) {
        EXPECT_EQ(m, l.slots + n);
        EXPECT_TRUE(seen.insert({m->m_from, m->m_to}).second) << coord_text(b, *m);
        EXPECT_EQ(m->m_idx, b.b_f[m->m_from].f_idx);
        EXPECT_EQ(m->m_attr, 0);
        EXPECT_EQ(m->val, 0);
        if (m->m_fig != F_KING) {
            EXPECT_LE(m->m_idx, last_idx) << coord_text(b, *m);
        }
        last_idx = m->m_idx;
    }
    EXPECT_EQ(n, 218);
    ts::test_counters().mg = MoveGenStats{};
}

}  // namespace
