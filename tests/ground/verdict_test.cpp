// The verdict type: its word and memory byte stay the layout the stored
// tables, the traces and the bench signatures were made with, and the
// conversions between plies and moves round as the help search needs.
#include <gtest/gtest.h>

#include <type_traits>

#include "ground/verdict.h"

namespace {

static_assert(std::is_trivially_copyable_v<Verdict> && sizeof(PlyVerdict) == 4);

struct Layout {
    Verdict v;
    uint32_t word;
    bool solved;
    int moves, failure_depth;
    bool never;
};

TEST(Verdict, KeepsTheWordLayout) {
    const Layout cases[] = {
        {Verdict(), 0, false, 0, 0, false},
        {Verdict::solved_in(0), 1, true, 0, -1, false},
        {Verdict::fails_within(1), 2, false, 1, 1, false},
        {Verdict::solved_in(1), 3, true, 1, 0, false},
        {Verdict::solved_in(5), 11, true, 5, 4, false},
        {Verdict::fails_within(62), 124, false, 62, 62, false},
        {Verdict::never(), 126, false, NEVER, NEVER, true},
        {Verdict::solved_in(NEVER), 127, true, NEVER, NEVER - 1, false},
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.v.word(), c.word);
        EXPECT_EQ(c.v.solved(), c.solved);
        EXPECT_EQ(c.v.moves(), c.moves);
        EXPECT_EQ(c.v.failure_depth(), c.failure_depth);
        EXPECT_EQ(c.v.is_never(), c.never);
        EXPECT_EQ(memory_byte(c.v), c.word);
        EXPECT_EQ(memory_verdict(uint8_t(c.word)), c.v);
    }
}

TEST(Verdict, ConvertsBetweenPliesAndMoves) {
    struct Conversion {
        PlyVerdict plies;
        Verdict moves;  // in_moves(plies)
    };
    const Conversion down[] = {
        {PlyVerdict::solved_in(0), Verdict::solved_in(0)},
        {PlyVerdict::solved_in(4), Verdict::solved_in(2)},
        {PlyVerdict::solved_in(5), Verdict::solved_in(2)},  // an odd count rounds down
        {PlyVerdict::fails_within(3), Verdict::fails_within(1)},
        {PlyVerdict::fails_within(62), Verdict::fails_within(31)},
        {PlyVerdict::never(), Verdict::fails_within(31)},  // 63 plies: no longer "never"
    };
    for (const Conversion& c : down) {
        SCOPED_TRACE(c.plies.word());
        EXPECT_EQ(in_moves(c.plies), c.moves);
    }
    EXPECT_EQ(in_plies(Verdict::solved_in(3)), PlyVerdict::solved_in(6));
    EXPECT_EQ(in_plies(Verdict::fails_within(31)), PlyVerdict::fails_within(62));
    EXPECT_EQ(in_plies(Verdict()), PlyVerdict());
    for (int m = 0; m <= 31; ++m) {
        EXPECT_EQ(in_moves(in_plies(Verdict::solved_in(m))), Verdict::solved_in(m));
        EXPECT_EQ(in_moves(in_plies(Verdict::fails_within(m))), Verdict::fails_within(m));
    }
    const int spans[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {62, 31}, {63, 32}};
    for (const auto& s : spans) EXPECT_EQ(moves_spanning(s[0]), s[1]) << s[0];
}

// A note raises the stored byte only to a larger one: more depth proven
// must always compare larger, and a solution more than a failure at its
// depth.
TEST(Verdict, MemoryBytesOrderByWhatIsProven) {
    for (int n = 0; n < NEVER; ++n) {
        SCOPED_TRACE(n);
        EXPECT_LT(memory_byte(Verdict::fails_within(n)), memory_byte(Verdict::solved_in(n)));
        EXPECT_LT(memory_byte(Verdict::solved_in(n)), memory_byte(Verdict::fails_within(n + 1)));
    }
    EXPECT_EQ(memory_byte(Verdict()), 0);  // the byte of a node that knows nothing
}

}  // namespace
