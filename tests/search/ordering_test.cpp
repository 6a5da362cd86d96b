// Ordering values of the quick evaluator and the stable descending sort.
#include <algorithm>
#include <numeric>
#include <random>

#include "../movegen/movegen_fixture.h"
#include "movegen/check_attr.h"
#include "search/ordering.h"

using namespace mgtest;

namespace {

// A list of n dummy moves with the given values, linked in the given order
// of slots (array order when none is given).
void make_list(Movelist& l, const std::vector<int>& vals, std::vector<int> order = {}) {
    ml_clear(l);
    for (size_t i = 0; i < vals.size(); ++i) {
        Move& m = l.slots[i];
        m = Move{int16_t(i), int16_t(i), 0, 0, 0, int16_t(vals[i]), 0, nullptr};
    }
    l.ml_end = l.slots + vals.size();
    if (order.empty()) {
        order.resize(vals.size());
        std::iota(order.begin(), order.end(), 0);
    }
    Move** tail = &l.ml_first;
    for (int i : order) {
        *tail = &l.slots[i];
        tail = &l.slots[i].link;
    }
    *tail = nullptr;
}

// Slot numbers in list order.
std::vector<int> slots_in_order(const Movelist& l) {
    std::vector<int> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(int(m - l.slots));
    return v;
}

// What the sort must give: by value descending, equal values in their
// previous list order.
std::vector<int> expected(const std::vector<int>& vals, std::vector<int> order) {
    if (order.empty()) {
        order.resize(vals.size());
        std::iota(order.begin(), order.end(), 0);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return vals[a] > vals[b]; });
    return order;
}

TEST(SortRdx, SixMovesByInsertion) {
    Movelist l;
    make_list(l, {3, 5, 3, 0, -2, 5});
    ml_sort_rdx(l);
    EXPECT_EQ(slots_in_order(l), (std::vector<int>{1, 5, 0, 2, 3, 4}));
}

TEST(SortRdx, LongerListsByRadix) {
    const std::vector<std::vector<int>> cases = {
        {3, 5, 3, 0, -2, 5, 1},
        {3, 5, 3, 0, -2, 5, 0, 3, 5, 3, 0, -2, 5},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
        {16, 32, 0, 48, 16, 1, 0, 256, 272},
        {-1, -2, -3, -1, -16, -17, -4096, -4097},
        {5000, -3, 4096, 0, 4095, -4096, 32767, -32768, 16, 17, 0, -1, 1},
        {-5, 0, 0, -5, 7, 7, 0},
    };
    Movelist l;
    for (const std::vector<int>& v : cases) {
        make_list(l, v);
        ml_sort_rdx(l);
        EXPECT_EQ(slots_in_order(l), expected(v, {})) << ::testing::PrintToString(v);
    }
    // Stability is with respect to the previous list order, not the slots.
    const std::vector<int> v = {3, 5, 3, 0, -2, 5, 0, 3};
    const std::vector<int> order = {7, 6, 5, 4, 3, 2, 1, 0};
    make_list(l, v, order);
    ml_sort_rdx(l);
    EXPECT_EQ(slots_in_order(l), expected(v, order));
}

TEST(SortRdx, RandomListsAgreeWithStableSort) {
    std::mt19937 rng(7);
    Movelist l;
    for (int t = 0; t < 400; ++t) {
        const int n = 1 + int(rng() % ML_MAX);
        const int range = (t % 4 == 0) ? 65536 : (t % 4 == 1) ? 40 : (t % 4 == 2) ? 5000 : 3;
        const int low = (t % 4 == 0) ? -32768 : (t % 2) ? 0 : -range / 2;
        std::vector<int> v(static_cast<size_t>(n));
        for (int& x : v) x = low + int(rng() % unsigned(range));
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        make_list(l, v, order);
        ml_sort_rdx(l);
        ASSERT_EQ(slots_in_order(l), expected(v, order)) << "n " << n << " range " << range;
    }
}

// Every length where the sort changes its method (insertion, keyed
// insertion, radix), with the extreme values and many equal ones.
TEST(SortRdx, EveryShortLengthAgreesWithStableSort) {
    std::mt19937 rng(11);
    Movelist l;
    for (int n = 1; n <= 24; ++n)
        for (int t = 0; t < 30; ++t) {
            const int range = t % 3 == 0 ? 65536 : t % 3 == 1 ? 3 : 300;
            const int low = t % 3 == 0 ? -32768 : -range / 2;
            std::vector<int> v(static_cast<size_t>(n));
            for (int& x : v) x = low + int(rng() % unsigned(range));
            if (t == 0) v[0] = -32768, v[n - 1] = 32767;
            std::vector<int> order(static_cast<size_t>(n));
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), rng);
            make_list(l, v, order);
            ml_sort_rdx(l);
            ASSERT_EQ(slots_in_order(l), expected(v, order)) << ::testing::PrintToString(v);
        }
}

TEST(OrderAttMoves, ShortSearchesAndShortListsAreLeftAlone) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "4k3/8/1n6/8/8/8/8/R3K3 w - -"));
    Movelist l;
    move_gen(b, &l);
    const std::vector<int> before = slots_in_order(l);
    EXPECT_EQ(order_att_moves(1, b, l), 0);
    EXPECT_EQ(slots_in_order(l), before);
    EXPECT_EQ(l.ml_flags, 0u);

    // A single legal move: the king takes the queen.
    ASSERT_TRUE(load_fen(b, "7k/8/8/8/8/8/6q1/7K w - -"));
    move_gen(b, &l);
    ASSERT_EQ(ml_count(l), 1);
    EXPECT_EQ(order_att_moves(3, b, l), 0);
    EXPECT_EQ(l.ml_flags, 0u);
    EXPECT_EQ(l.ml_first->val, 0);
}

TEST(OrderSimple, ChecksAndCaptures) {
    static Board b;
    // Ra8+ lands where the knight b6 covers it: -1 + 6; nothing else scores.
    ASSERT_TRUE(load_fen(b, "4k3/8/1n6/8/8/8/8/R3K3 w - -"));
    Movelist l;
    move_gen(b, &l);
    EXPECT_EQ(order_att_moves(2, b, l), 2);
    EXPECT_TRUE(l.ml_flags & ML_ATTR_DONE);
    const Move* first = l.ml_first;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(coord_text(b, *first), "a1a8");
    EXPECT_EQ(first->val, 5);
    for (const Move* m = l.ml_first; m; m = m->link) {
        EXPECT_EQ(m->val2, 0);
        if (m != first) {
            EXPECT_EQ(m->val, 0) << coord_text(b, *m);
        }
    }
    // Taking a rook that looks at the own king through one piece: 5 + 2;
    // then the checks Rh4 and Ra8 (6 each, in generation order).
    ASSERT_TRUE(load_fen(b, "7k/8/8/8/R7/8/8/r1B1K3 w - -"));
    move_gen(b, &l);
    order_simple(b, l);
    const std::vector<std::string> v = list_moves(b, l);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 3),
              (std::vector<std::string>{"a4a1", "a4h4", "a4a8"}));
    EXPECT_EQ(l.ml_first->val, 7);
    EXPECT_EQ(l.ml_first->link->val, 6);
}

TEST(OrderSimple, KingInCheck) {
    static Board b;
    // The queen on d2 checks: Kxd2 = 9 (queen) - 2 (free neighbours of e1)
    // + 8 (free neighbours of d2) + 1 (away from the edge); Kf1 = -2 + 1.
    ASSERT_TRUE(load_fen(b, "4k3/8/8/8/8/8/3q4/4K3 w - -"));
    Movelist l;
    move_gen(b, &l);
    ASSERT_EQ(list_moves(b, l), (std::vector<std::string>{"e1f1", "e1d2"}));
    order_simple(b, l);
    ASSERT_EQ(list_moves(b, l), (std::vector<std::string>{"e1d2", "e1f1"}));
    EXPECT_EQ(l.ml_first->val, 16);
    EXPECT_EQ(l.ml_first->link->val, -1);
    // A piece move in check: +1 when the king guards its origin, -1 when it
    // guards its target.
    ASSERT_TRUE(load_fen(b, "4r2k/8/8/8/8/8/8/3NK3 w - -"));
    move_gen(b, &l);
    order_simple(b, l);
    ASSERT_NE(find_move(b, l, "d1e3"), nullptr);
    EXPECT_EQ(find_move(b, l, "d1e3")->val, 1);
    ASSERT_TRUE(load_fen(b, "4r2k/8/8/8/8/8/8/2N1K3 w - -"));
    move_gen(b, &l);
    order_simple(b, l);
    ASSERT_NE(find_move(b, l, "c1e2"), nullptr);
    EXPECT_EQ(find_move(b, l, "c1e2")->val, -1);
}

}  // namespace
