// panic and fatal_exit, observed from outside the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "../support/child.h"
#include "ground/panic.h"

namespace {

TEST(Panic, FlushesStdoutFirstAndAborts) {
    // Both streams go to one file: the buffered partial line must come first.
    ts::ChildRun r = ts::run_child(
        [] {
            // There is no newline, so the text is still in the stdio buffer when panic runs. abort
            // need not flush it, so panic has to.
            std::printf("partial line");
            panic("move_exec: %d moves made", 64);
        },
        true);
    EXPECT_EQ(r.out, "partial linePanic: move_exec: 64 moves made\n");
    EXPECT_EQ(r.signal, SIGABRT);
}

// panic adds its own newline after the message, so one that already ends in a newline yields two.
TEST(Panic, MessageEndingInNewlineGivesEmptyLine) {
    ts::ChildRun r = ts::run_child([] { panic("ana_att_moves: check.\n"); });
    EXPECT_EQ(r.err, "Panic: ana_att_moves: check.\n\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.signal, SIGABRT);
}

TEST(FatalExit, StatusIsZeroOrOne) {
    // An exit status keeps only its low eight bits: 256 passed straight on would read as 0, a
    // success.
    struct Case {
        int given, status;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {-1, 1}, {256, 1}};
    for (const Case& c : cases) {
        ts::ChildRun r = ts::run_child([&] {
            std::printf("kept");
            fatal_exit(c.given);
        });
        EXPECT_EQ(r.status, c.status) << c.given;
        EXPECT_EQ(r.out, "kept") << c.given;
    }
}

}  // namespace
