// Exact move-tree counts, undo identity and consistency along random games.
#include <iterator>
#include <random>

#include "movegen_fixture.h"

using namespace mgtest;

namespace {

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts;  // by depth 1, 2, ...
};

const PerftCase perft_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
     {48, 2039, 97862, 4085603, 193690690}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
     {6, 264, 9467, 422333, 15833292}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379, 2103487, 89941194}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP1QPPP/R4RK1 w - -",
     {45, 1765, 75352, 2834258, 118882854}},
};

class PerftReference : public testing::TestWithParam<int> {};

TEST_P(PerftReference, ExactCounts) {
    static Board b;
    const PerftCase& c = perft_cases[GetParam()];
    ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
    for (size_t d = 1; d <= c.counts.size(); ++d)
        EXPECT_EQ(perft(b, int(d)), c.counts[d - 1]) << c.fen << " depth " << d;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftReference, testing::Range(0, int(std::size(perft_cases))));

// One record of the data set counts an e.p. capture that leaves the king in
// check from a knight: the position (White has just double-stepped, yet
// Black stands in check from a knight) cannot arise in play.  For it the
// reference equals our count plus the subtree of that capture.
struct BadReference {
    const char* fen;
    const char* from;
    const char* to;
};
const BadReference bad_references[] = {
    {"8/2PR4/n3R2P/n2PNpn1/1pP1bPk1/1n1p2pN/1r3B1b/R3Kn2 b Q c3", "b4", "c3"},
};

TEST(Perft, DataSetToThreePlies) {
    const std::vector<PerftRecord> data = perft_data();
    ASSERT_EQ(data.size(), 500u);
    static Board b;
    int failures = 0, exceptions = 0;
    for (const PerftRecord& r : data) {
        ASSERT_TRUE(load_fen(b, r.fen.c_str())) << r.fen;
        const BadReference* bad = nullptr;
        for (const BadReference& x : bad_references)
            if (r.fen == x.fen) bad = &x;
        for (size_t d = 1; d <= r.counts.size() && d <= 3; ++d) {
            uint64_t n = perft(b, int(d));
            if (bad) {
                // The capture is illegal, and its subtree makes up the difference
                // (beyond two plies the king itself would be taken).
                if (d > 2) break;
                const Move m{int16_t(sq(bad->from)),
                             int16_t(sq(bad->to)),
                             F_PAWN,
                             b.b_f[sq(bad->from)].f_idx,
                             0,
                             0,
                             0,
                             nullptr};
                move_exec(b, m);
                EXPECT_TRUE(king_attacked(b, b.tomove ^ 1));
                n += d == 1 ? 1 : perft(b, int(d) - 1);
                move_undo(b);
                ++exceptions;
            }
            if (n != r.counts[d - 1] && ++failures <= 10)
                ADD_FAILURE() << r.fen << " depth " << d << ": " << n << " != " << r.counts[d - 1];
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(exceptions, 2);
}

// Taking back any move restores every byte of the position.
TEST(Perft, UndoRestoresTheBoard) {
    static Board b, before;
    const std::vector<PerftRecord> data = perft_data();
    int moves = 0;
    for (const PerftRecord& r : data) {
        ASSERT_TRUE(load_fen(b, r.fen.c_str()));
        Movelist l;
        move_gen(b, &l);
        for (const Move* m = l.ml_first; m; m = m->link) {
            before = b;
            move_exec(b, *m);
            Movelist replies;
            move_gen(b, &replies);
            for (const Move* r2 = replies.ml_first; r2; r2 = r2->link) {
                Board mid = b;
                move_exec(b, *r2);
                move_undo(b);
                ASSERT_TRUE(same_position(b, mid))
                    << r.fen << " " << coord_text(before, *m) << " " << coord_text(mid, *r2);
            }
            move_undo(b);
            ASSERT_TRUE(same_position(b, before)) << r.fen << " " << coord_text(before, *m);
            ++moves;
        }
    }
    EXPECT_GT(moves, 9000);
}

// Random games with the consistency check at every execution and undo:
// any broken attack set or count ends the run with a report.  Each game
// goes as deep as the board keeps positions for its undo.
TEST(Perft, RandomGamesStayConsistent) {
    static Board b;
    std::mt19937 rng(12345);
    const std::vector<PerftRecord> data = perft_data();
    const int saved_debug = opt.debug;
    opt.debug = 1;
    testing::internal::CaptureStdout();
    int played = 0;
    for (int game = 0; game < 50; ++game) {
        const char* fen =
            game < 6 ? perft_cases[game].fen : data[size_t(game) * 11 % data.size()].fen.c_str();
        ASSERT_TRUE(load_fen(b, fen));
        int depth = 0;
        for (; depth < SNAP_PLIES; ++depth) {
            Movelist l;
            if (!move_gen(b, &l)) break;
            const Move& m = l.slots[rng() % unsigned(ml_count(l))];
            move_exec(b, m);
            ++played;
        }
        while (depth-- > 0) move_undo(b);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    opt.debug = saved_debug;
    EXPECT_EQ(out, "");
    EXPECT_GT(played, 2000);
}

}  // namespace
