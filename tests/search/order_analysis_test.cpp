// The ordering analysis: values worked out by hand on small lists, the
// sort it ends with, and its guards.
#include <csignal>
#include <string>
#include <vector>

#include "../movegen/movegen_fixture.h"
#include "../support/child.h"
#include "movegen/check_attr.h"
#include "search/ordering.h"

using namespace mgtest;

namespace {

// A list of the given legal moves of the position, in the given order,
// without check attributes yet.
void pick_moves(const Board& b, Movelist& l, const std::vector<std::string>& moves) {
    Movelist all;
    move_gen(b, &all);
    ml_clear(l);
    for (const std::string& t : moves) {
        const Move* m = find_move(b, all, t);
        ASSERT_NE(m, nullptr) << t;
        *l.ml_end++ = *m;
    }
    ml_relink(l);
}

std::vector<int> vals_in_order(const Movelist& l) {
    std::vector<int> v;
    for (const Move* m = l.ml_first; m; m = m->link) v.push_back(m->val);
    return v;
}

// White Kb6, Rh1 against a bare black king on a8: black has one answer
// (Kb8), b8 is the open area square, a7 and b7 are covered by the white
// king alone.
constexpr const char* kRookFen = "k7/8/1K6/8/8/8/8/7R w - -";

struct ValueCase {
    const char* name;
    int n;
    std::vector<std::string> moves;
    std::vector<std::string> order;  // after the call
    std::vector<int> vals;           // in that order
};

const ValueCase value_cases[] = {
    // The check leaves no flight (val 1) and rates val2 = 5 (a rook's base);
    // it sets the quiet flag, so at n = 3 no threats are looked for:
    // Rh2 keeps val = val2 = 1.  Final values 1 - 1 * 5 and 1 - 1 * 1.
    {"check_first_no_threats", 3, {"h1h2", "h1h8"}, {"h1h2", "h1h8"}, {0, -4}},
    // From n = 6 threats count even so: Rh2 threatens Ra2+, (a + 1, q = 1).
    {"check_first_threats_deep", 6, {"h1h2", "h1h8"}, {"h1h2", "h1h8"}, {-1, -4}},
    // Only quiet moves: each threatens a check on the a-file.  At n = 3 the
    // pair is (a + 2, q + 3) = (3, 4), at n = 4 (3, 2), beyond (2, 1).
    // Equal values keep their order.
    {"threats_n3", 3, {"h1h2", "h1h3"}, {"h1h2", "h1h3"}, {-11, -11}},
    {"threats_n4", 4, {"h1h3", "h1h2"}, {"h1h3", "h1h2"}, {-5, -5}},
    {"threats_n5", 5, {"h1h2", "h1h3"}, {"h1h2", "h1h3"}, {-1, -1}},
};

TEST(OrderAnalysis, ValuesOfSmallLists) {
    static Board b;
    ASSERT_TRUE(load_fen(b, kRookFen));
    for (const ValueCase& c : value_cases) {
        SCOPED_TRACE(c.name);
        Movelist l;
        pick_moves(b, l, c.moves);
        EXPECT_EQ(ana_att_moves(c.n, b, l), 4);
        EXPECT_EQ(list_moves(b, l), c.order);
        EXPECT_EQ(vals_in_order(l), c.vals);
        Movelist l2;
        pick_moves(b, l2, c.moves);
        EXPECT_EQ(order_att_moves(c.n, b, l2), 4);
        EXPECT_EQ(list_moves(b, l2), c.order);
    }
}

TEST(OrderAnalysis, OneMoveIsLeftAlone) {
    static Board b;
    ASSERT_TRUE(load_fen(b, kRookFen));
    Movelist l;
    pick_moves(b, l, {"h1h8"});
    EXPECT_EQ(ana_att_moves(3, b, l), 0);
    EXPECT_EQ(l.slots[0].val, 0);
    EXPECT_EQ(l.ml_flags, 0u);
    EXPECT_EQ(order_att_moves(4, b, l), 0);
}

// Its two panics: the side not to move in check, and a piece of that side
// with a figure out of range.
TEST(OrderAnalysis, PanicsOnImpossiblePositions) {
    struct PanicCase {
        const char* fen;
        const char* bad_field;  // a field whose figure is spoilt, or null
        const char* err;
    };
    const PanicCase cases[] = {
        {"k7/8/1K6/8/8/8/8/R7 w - -", nullptr, "Panic: ana_att_moves: check.\n\n"},
        {"k7/8/1K6/8/8/8/8/7R w - -", "a8", "Panic: ana_att_moves: figure 6\n"},
    };
    for (const PanicCase& c : cases) {
        ts::ChildRun r = ts::run_child([&c] {
            static Board b;
            if (!load_fen(b, c.fen)) return;
            Movelist l;
            move_gen(b, &l);
            if (c.bad_field) b.b_f[sq(c.bad_field)].f_f = 6;
            ana_att_moves(3, b, l);
        });
        EXPECT_EQ(r.err, c.err) << c.fen;
        EXPECT_EQ(r.signal, SIGABRT) << c.fen;
    }
}

// Over the generator's data set: the same moves come back, sorted by the
// final value, the board untouched.
TEST(OrderAnalysis, SortsEveryListItIsGiven) {
    static Board b, before;
    const std::vector<PerftRecord> data = perft_data();
    int lists = 0;
    for (const PerftRecord& r : data) {
        ASSERT_TRUE(load_fen(b, r.fen.c_str())) << r.fen;
        if (!playable(b)) continue;
        for (int n : {3, 4, 5, 6, 9}) {
            Movelist l;
            if (!move_gen(b, &l) || ml_count(l) < 2) continue;
            before = b;
            ASSERT_EQ(ana_att_moves(n, b, l), 4) << r.fen;
            ASSERT_TRUE(same_position(b, before)) << r.fen;
            std::vector<int> seen(ML_MAX, 0);
            int count = 0, last = 1 << 20;
            for (const Move* m = l.ml_first; m; m = m->link, ++count) {
                ASSERT_LE(m->val, last) << r.fen << " n " << n;
                last = m->val;
                ++seen[m - l.slots];
            }
            EXPECT_EQ(count, ml_count(l)) << r.fen;
            for (int i = 0; i < ml_count(l); ++i) EXPECT_EQ(seen[i], 1) << r.fen;
            EXPECT_TRUE(l.ml_flags & ML_ATTR_DONE);
            ++lists;
        }
    }
    EXPECT_GT(lists, 1000);
}

}  // namespace

// A side with only its king gets its check attributes from the analysis
// itself: they must be what ml_ck_attr gives (none set, the other bits of
// m_attr kept), whether or not they were computed before.
TEST(OrderAnalysis, LoneKingListsGetTheAttributesOfMlCkAttr) {
    static Board b;
    const char* const fens[] = {
        "8/8/8/3k4/8/8/1R6/6K1 b - -",  // bare king in the middle
        "k7/8/2K5/8/8/8/8/7R b - -",    // in the corner
        "8/8/8/8/8/2k5/1R6/7K b - -",   // may take the rook
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(load_fen(b, fen)) << fen;
        for (bool done_before : {false, true}) {
            Movelist mine, ref;
            move_gen(b, &mine);
            move_gen(b, &ref);
            ASSERT_GE(ml_count(mine), 2) << fen;
            for (Move* m = mine.slots; m != mine.ml_end; ++m) m->m_attr = 16 | 4;
            for (Move* m = ref.slots; m != ref.ml_end; ++m) m->m_attr = 16 | 4;
            if (done_before) {
                ml_ck_attr(b, mine);
                mine.slots[0].m_attr |= CK_DIRECT;  // left alone once computed
            }
            ml_ck_attr(b, ref);
            if (done_before) ref.slots[0].m_attr |= CK_DIRECT;
            ASSERT_EQ(ana_att_moves(3, b, mine), 4) << fen;
            EXPECT_EQ(mine.ml_flags, ref.ml_flags) << fen;
            EXPECT_EQ(mine.ml_ckset, ref.ml_ckset) << fen;
            for (int i = 0; i < ml_count(mine); ++i)
                EXPECT_EQ(mine.slots[i].m_attr, ref.slots[i].m_attr) << fen << " slot " << i;
        }
    }
}

// A lone king's list with a move that is no king step (a castling move,
// which no generator gives a side without a rook) goes the general way:
// the moves looked at before it must be given back in their list order,
// so the values and the order are those of the general pass over that
// order.  The same list with the odd move first reaches the general pass
// untouched and must get the same values.
TEST(OrderAnalysis, LoneKingListWithAnOddMoveGoesTheGeneralWay) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "4k3/8/8/8/8/8/1R6/K7 b - -"));
    Movelist steps;
    move_gen(b, &steps);
    ASSERT_GE(ml_count(steps), 4);
    Move odd = steps.slots[0];
    odd.m_to = int16_t(odd.m_from + 2);
    odd.m_fig = F_KING;
    auto build = [&](Movelist& l, int at) {
        ml_clear(l);
        for (int i = 0; i < ml_count(steps); ++i) {
            if (i == at) *l.ml_end++ = odd;
            *l.ml_end++ = steps.slots[i];
        }
        ml_relink(l);
    };
    Movelist first, middle;
    build(first, 0);
    build(middle, 3);
    ASSERT_EQ(ana_att_moves(4, b, first), 4);
    ASSERT_EQ(ana_att_moves(4, b, middle), 4);
    auto value_of = [](const Movelist& l, const Move& want) {
        for (const Move* m = l.slots; m != l.ml_end; ++m)
            if (m->m_from == want.m_from && m->m_to == want.m_to)
                return std::pair<int, int>(m->val, m->val2);
        return std::pair<int, int>(-99999, -99999);
    };
    for (const Move* m = middle.slots; m != middle.ml_end; ++m)
        EXPECT_EQ(value_of(first, *m), std::make_pair(int(m->val), int(m->val2)))
            << coord_text(b, *m);
    // Sorted, and equal values in slot order (the list order it was given).
    int count = 0;
    for (const Move* m = middle.ml_first; m; m = m->link, ++count)
        if (m->link) {
            EXPECT_GE(m->val, m->link->val);
            if (m->val == m->link->val) {
                EXPECT_LT(m, m->link);
            }
        }
    EXPECT_EQ(count, ml_count(middle));
}
