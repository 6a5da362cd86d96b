// Legality edge cases, generation order, the no-list answer, the list
// operations, the statistics and the internal-error stops of the generator.
#include <algorithm>
#include <random>

#include "movegen_fixture.h"

using namespace mgtest;

namespace {

std::vector<std::string> gen(const char* fen) {
    static Board b;
    EXPECT_TRUE(load_fen(b, fen)) << fen;
    Movelist l;
    move_gen(b, &l);
    return list_moves(b, l);
}

bool has(const std::vector<std::string>& v, const std::string& m) {
    return std::find(v.begin(), v.end(), m) != v.end();
}

std::vector<std::string> from(const std::vector<std::string>& v, const std::string& sq) {
    std::vector<std::string> out;
    for (const std::string& m : v)
        if (m.compare(0, 2, sq) == 0) out.push_back(m);
    return out;
}

struct PieceCase {
    const char* what;
    const char* fen;
    const char* square;                 // the piece examined
    std::vector<std::string> expected;  // its moves, in generation order
};

TEST(MoveGen, PinnedAndUnpinnedPieces) {
    const PieceCase cases[] = {
        {"rook pinned on its file moves along it and takes the pinner",
         "k3r3/8/8/8/4R3/8/8/4K3 w - -",
         "e4",
         {"e4e5", "e4e6", "e4e7", "e4e8", "e4e3", "e4e2"}},
        {"pinned knight", "k3r3/8/8/8/4N3/8/8/4K3 w - -", "e4", {}},
        {"bishop pinned on a rank", "k7/8/8/8/r2BK3/8/8/8 w - -", "d4", {}},
        {"bishop pinned on a diagonal slides on it",
         "k7/8/8/8/8/2b5/3B4/4K3 w - -",
         "d2",
         {"d2c3"}},
        {"pawn pinned on its file still pushes",
         "k3r3/8/8/8/8/8/4P3/4K3 w - -",
         "e2",
         {"e2e3", "e2e4"}},
        {"pawn pinned on a diagonal may only take the pinner",
         "k7/8/8/8/8/5b2/4P3/3K4 w - -",
         "e2",
         {"e2f3"}},
        {"diagonal neighbour of the king seen by a queen along another line is free",
         "8/8/4K3/3NP3/4q3/8/8/k7 w - -",
         "d5",
         {"d5b6", "d5b4", "d5c7", "d5c3", "d5e7", "d5e3", "d5f6", "d5f4"}},
    };
    for (const PieceCase& c : cases) EXPECT_EQ(from(gen(c.fen), c.square), c.expected) << c.what;
}

TEST(MoveGen, EnPassant) {
    // The capture would empty the king's rank in front of a rook or queen.
    EXPECT_FALSE(has(gen("7k/8/8/K2Pp2r/8/8/8/8 w - e6"), "d5e6"));
    EXPECT_FALSE(has(gen("7k/8/8/K2pP2q/8/8/8/8 w - d6"), "e5d6"));
    EXPECT_FALSE(has(gen("8/8/8/8/Q2Pp2k/8/8/K7 b - d3"), "e4d3"));
    // A knight or bishop behind does not matter, nor a rook with a piece between.
    EXPECT_TRUE(has(gen("7k/8/8/K2Pp2n/8/8/8/8 w - e6"), "d5e6"));
    EXPECT_TRUE(has(gen("7k/8/8/K2Pp2b/8/8/8/8 w - e6"), "d5e6"));
    EXPECT_TRUE(has(gen("7k/8/8/K2Pp1Nr/8/8/8/8 w - e6"), "d5e6"));
    // Both neighbours of the double-stepped pawn may take, lower file first.
    const std::vector<std::string> both = gen("7k/8/8/3PpP2/8/8/8/K7 w - e6");
    EXPECT_EQ(from(both, "d5"), (std::vector<std::string>{"d5d6", "d5e6"}));
    EXPECT_EQ(from(both, "f5"), (std::vector<std::string>{"f5f6", "f5e6"}));
    // Without the e.p. right nothing is taken.
    EXPECT_FALSE(has(gen("7k/8/8/3Pp3/8/8/8/K7 w - -"), "d5e6"));
    // The capturer pinned on a diagonal leaves it.
    EXPECT_FALSE(has(gen("8/6b1/8/3pP3/8/2K5/8/7k w - d6"), "e5d6"));
    // The taken pawn shielded the king on a diagonal.  No game reaches this
    // board (the double step left Black in check), but the set-up check
    // lets it through, so the capture must not be listed.
    EXPECT_FALSE(has(gen("8/1B4r1/5K2/8/4Pp2/8/2p3k1/8 b - e3"), "f4e3"));
    EXPECT_TRUE(has(gen("8/1B4r1/5K2/8/4Pp2/8/2p2k2/8 b - e3"), "f4e3"));
}

TEST(MoveGen, CheckEvasions) {
    // The pawn that has just double-stepped gives check and is taken e.p.;
    // the other pawn push does not help.
    const std::vector<std::string> ep = gen("7k/8/8/3pP3/4K3/8/8/8 w - d6");
    EXPECT_TRUE(has(ep, "e5d6"));
    EXPECT_TRUE(has(ep, "e4d5"));
    EXPECT_FALSE(has(ep, "e5e6"));
    // ... unless the checker shields the king from a bishop: the capture
    // opens the diagonal.  No game reaches this board, but the set-up
    // check lets it through.
    EXPECT_FALSE(has(gen("8/b7/7P/2pP1R2/3K4/8/2k5/7N w - c6"), "d5c6"));
    EXPECT_TRUE(has(gen("8/8/7P/2pP1R2/3K4/8/2k5/7N w - c6"), "d5c6"));
    // Double check: only king moves.
    const std::vector<std::string> dbl = gen("4r2k/8/8/8/1b5Q/8/8/4K3 w - -");
    ASSERT_FALSE(dbl.empty());
    for (const std::string& m : dbl) EXPECT_EQ(m.substr(0, 2), "e1") << m;
    // Single check: captures of the checker and interpositions, then the
    // king; no step onto the rook's line.
    EXPECT_EQ(gen("4r2k/8/8/8/8/8/3N4/R3K3 w - -"),
              (std::vector<std::string>{"d2e4", "e1f1", "e1d1", "e1f2"}));
    // Interposition by a single push and by a double step.
    EXPECT_EQ(gen("7k/8/8/q7/8/8/1PP5/4K3 w - -"),
              (std::vector<std::string>{"c2c3", "b2b4", "e1f1", "e1d1", "e1e2", "e1f2"}));
    // No retreat along the line of the checking rook.
    const std::vector<std::string> retreat = gen("k7/8/8/4r3/8/8/4K3/8 w - -");
    EXPECT_EQ(retreat, (std::vector<std::string>{"e2f2", "e2d2", "e2f3", "e2d1", "e2f1", "e2d3"}));
    // An undefended checker next to the king is taken; a defended one not.
    EXPECT_TRUE(has(gen("k7/8/8/8/8/8/4r3/4K3 w - -"), "e1e2"));
    EXPECT_FALSE(has(gen("k7/8/8/1b6/8/8/4r3/4K3 w - -"), "e1e2"));
    // A pinned piece cannot answer a check.
    const std::vector<std::string> pinned = gen("k3r3/8/8/b7/8/8/3N4/4K3 w - -");
    EXPECT_TRUE(from(pinned, "d2").empty());
    EXPECT_FALSE(pinned.empty());
}

TEST(MoveGen, Castling) {
    struct Case {
        const char* fen;
        bool king_side, queen_side;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -", true, true},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", false, true},    // f1 attacked
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ -", false, true},   // g1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ -", true, false},    // d1 attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ -", true, false},   // c1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", true, true},    // only b1 attacked
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", false, false},  // fields occupied
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", false, false},  // in check
        {"4k3/8/8/8/8/8/8/R3K2R w Q -", false, true},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", true, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> v = gen(c.fen);
        const bool black = c.fen[std::string(c.fen).find(' ') + 1] == 'b';
        EXPECT_EQ(has(v, black ? "e8g8" : "e1g1"), c.king_side) << c.fen;
        EXPECT_EQ(has(v, black ? "e8c8" : "e1c1"), c.queen_side) << c.fen;
    }
    // Castling comes last, king side first.
    const std::vector<std::string> v = gen("4k3/8/8/8/8/8/8/R3K2R w KQ -");
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[v.size() - 2], "e1g1");
    EXPECT_EQ(v.back(), "e1c1");
}

TEST(MoveGen, PromotionsAndOrder) {
    // The pawn is the last piece placed, so it is generated first: push,
    // then the capture toward the a-file, then the other, each as Q N R B.
    const std::vector<std::string> v = gen("n1n4k/1P6/8/8/8/8/8/K7 w - -");
    ASSERT_GE(v.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 12),
              (std::vector<std::string>{"b7b8q", "b7b8n", "b7b8r", "b7b8b", "b7a8q", "b7a8n",
                                        "b7a8r", "b7a8b", "b7c8q", "b7c8n", "b7c8r", "b7c8b"}));
    // Initial position: 20 moves, pawns (h-file first) before knights, no king move.
    const std::vector<std::string> init =
        gen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    ASSERT_EQ(init.size(), 20u);
    EXPECT_EQ(init[0], "h2h3");
    EXPECT_EQ(init[1], "h2h4");
    EXPECT_EQ(init[16], "g1f3");
    EXPECT_EQ(init[19], "b1c3");
    EXPECT_TRUE(from(init, "e1").empty());
}

TEST(MoveGen, AnswerWithoutList) {
    struct Case {
        const char* fen;
        int legal;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - -", 1},        // only king moves
        {"7k/6Q1/6K1/8/8/8/8/8 b - -", 0},     // mate
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0},     // stalemate
        {"7k/5Q2/6K1/8/8/8/7p/8 b - -", 1},    // a pawn move saves it
        {"4r2k/8/8/8/1b5Q/8/8/4K3 w - -", 1},  // double check, king steps
    };
    static Board b;
    for (const Case& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen));
        Movelist l;
        EXPECT_EQ(move_gen(b, nullptr), c.legal) << c.fen;
        EXPECT_EQ(move_gen(b, &l), c.legal) << c.fen;
        EXPECT_EQ(ml_count(l) > 0, c.legal == 1) << c.fen;
        EXPECT_EQ(l.ml_first == nullptr, c.legal == 0);
    }
}

TEST(MoveGen, ListLinkedInArrayOrder) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
    Movelist l;
    l.ml_flags = 1;
    l.ml_ckset = 77;
    ASSERT_EQ(move_gen(b, &l), 1);
    EXPECT_EQ(l.ml_flags, 0u);
    EXPECT_EQ(l.ml_ckset, 0u);
    int n = 0;
    for (const Move* m = l.ml_first; m; m = m->link, ++n) {
        EXPECT_EQ(m, l.slots + n);
        EXPECT_EQ(m->m_attr, 0);
        EXPECT_EQ(m->val, 0);
        EXPECT_EQ(m->m_idx, b.b_f[m->m_from].f_idx);
    }
    EXPECT_EQ(n, 48);
    EXPECT_EQ(ml_count(l), 48);
}

TEST(MoveGen, RelinkAndCopy) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    Movelist src, dst;
    move_gen(b, &src);
    // Reverse the list order of the source.
    Move* head = nullptr;
    for (Move* m = src.slots; m != src.ml_end; ++m) {
        m->link = head;
        m->val = int16_t(m - src.slots);
        head = m;
    }
    src.ml_first = head;
    src.ml_flags = 1;
    src.ml_ckset = 0x8000;
    ml_copy(&src, dst);
    ASSERT_EQ(ml_count(dst), 20);
    EXPECT_EQ(dst.ml_flags, 1u);
    EXPECT_EQ(dst.ml_ckset, 0x8000u);
    int n = 0;
    for (const Move* m = dst.ml_first; m; m = m->link, ++n) {
        EXPECT_EQ(m, dst.slots + n);
        EXPECT_EQ(m->val, 19 - n);
        EXPECT_EQ(m->m_from, src.slots[19 - n].m_from);
    }
    EXPECT_EQ(n, 20);
    ml_copy(nullptr, dst);
    EXPECT_EQ(ml_count(dst), 0);
    EXPECT_EQ(dst.ml_first, nullptr);
    EXPECT_EQ(dst.ml_flags | dst.ml_ckset, 0u);
    ml_relink(src);
    EXPECT_EQ(src.ml_first, src.slots);
    EXPECT_EQ(src.slots[19].link, nullptr);
    EXPECT_EQ(src.slots[3].link, src.slots + 4);
    ml_clear(dst);
    ml_relink(dst);
    EXPECT_EQ(dst.ml_first, nullptr);
    // A list cut down to its own head in list order (the reversed source's
    // last slot): one move, linked alone, the flags cleared.
    src.ml_first = src.slots + 19;
    const Move kept = src.slots[19];
    ml_single(src, *src.ml_first);
    ASSERT_EQ(ml_count(src), 1);
    EXPECT_EQ(src.ml_first, src.slots);
    EXPECT_EQ(src.slots[0].link, nullptr);
    EXPECT_EQ(src.slots[0].m_from, kept.m_from);
    EXPECT_EQ(src.slots[0].m_to, kept.m_to);
    EXPECT_EQ(src.ml_flags | src.ml_ckset, 0u);
}

TEST(MoveGen, Statistics) {
    static Board b;
    const int saved = opt.stats;
    ts::test_counters().mg = MoveGenStats{};
    opt.stats = 2;
    ASSERT_TRUE(load_fen(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    Movelist l;
    move_gen(b, &l);
    EXPECT_EQ(ts::test_counters().mg.calls[0][0], 1u);
    EXPECT_EQ(ts::test_counters().mg.moves_by_fig[F_PAWN], 16u);
    EXPECT_EQ(ts::test_counters().mg.moves_by_fig[F_KNIGHT], 4u);
    EXPECT_EQ(ts::test_counters().mg.moves_by_side[0][0][F_KNIGHT], 4u);
    // Counted by piece index: the knight b1 has index 6 (K Q R R B B N ...).
    const int nb1 = b.b_f[sq("b1")].f_idx;
    ASSERT_EQ(nb1, 6);
    EXPECT_EQ(ts::test_counters().mg.moves_by_idx[0][nb1][F_KNIGHT], 2u);
    EXPECT_EQ(ts::test_counters().mg.pieces_by_idx[0][nb1][F_KNIGHT], 1u);
    EXPECT_EQ(ts::test_counters().mg.pieces_by_idx[0][0][F_KING], 1u);
    // A check from a knight: one checker, black to move.
    ASSERT_TRUE(load_fen(b, "4k3/8/3N4/8/8/8/8/4K3 b - -"));
    move_gen(b, &l);
    move_gen(b, nullptr);
    EXPECT_EQ(ts::test_counters().mg.calls[1][1], 2u);
    EXPECT_EQ(ts::test_counters().mg.moves_by_side[1][1][F_KING], unsigned(ml_count(l)));
    // Below level 2 only the calls are counted.
    opt.stats = 1;
    ts::test_counters().mg = MoveGenStats{};
    move_gen(b, &l);
    EXPECT_EQ(ts::test_counters().mg.calls[1][1], 1u);
    EXPECT_EQ(ts::test_counters().mg.moves_by_fig[F_KING], 0u);
    opt.stats = saved;
    ts::test_counters().mg = MoveGenStats{};
}

// Every legal move found the slow way: each piece's geometric targets, each
// tried on the board and kept when the own king is not attacked afterwards.
// No castling: the positions it serves have no castling rights.
std::vector<std::string> naive_moves(Board& b) {
    static constexpr int lines[8] = {1, -1, 16, -16, 15, 17, -15, -17};
    static constexpr int jumps[8] = {14, -14, 18, -18, 31, -31, 33, -33};
    const int S = b.tomove;
    std::vector<Move> cand;
    auto add = [&](int from, int to, int fig) {
        cand.push_back(
            Move{int16_t(from), int16_t(to), int8_t(fig), b.b_f[from].f_idx, 0, 0, 0, nullptr});
    };
    auto open = [&](int t) { return b.b_f[t].f_c == C_EMPTY || b.b_f[t].f_c == (S ^ 1); };
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) {
            const int F = field_at(x, r);
            if (b.b_f[F].f_c != S) continue;
            const int g = b.b_f[F].f_f;
            if (g == F_PAWN) {
                const int s = S == C_WHITE ? 16 : -16;
                const bool promo = field_rank(F + s) == (S == C_WHITE ? 7 : 0);
                auto pawn_to = [&](int t) {
                    if (!promo) return add(F, t, F_PAWN);
                    for (int p : {F_QUEEN, F_KNIGHT, F_ROOK, F_BISHOP}) add(F, t, p);
                };
                if (b.b_f[F + s].f_c == C_EMPTY) {
                    pawn_to(F + s);
                    if (field_rank(F) == (S == C_WHITE ? 1 : 6) && b.b_f[F + 2 * s].f_c == C_EMPTY)
                        add(F, F + 2 * s, F_PAWN);
                }
                for (int t : {F + s - 1, F + s + 1}) {
                    if (b.b_f[t].f_c == (S ^ 1)) pawn_to(t);
                    if (b.b_f[t].f_c == C_EMPTY && b.b_ep == t - s) add(F, t, F_PAWN);
                }
            } else if (g == F_KNIGHT || g == F_KING) {
                for (int d : g == F_KNIGHT ? jumps : lines)
                    if (open(F + d)) add(F, F + d, g);
            } else {
                for (int k = g == F_BISHOP ? 4 : 0; k < (g == F_ROOK ? 4 : 8); ++k) {
                    int t = F + lines[k];
                    for (; b.b_f[t].f_c == C_EMPTY; t += lines[k]) add(F, t, g);
                    if (open(t)) add(F, t, g);
                }
            }
        }
    std::vector<std::string> out;
    for (const Move& m : cand) {
        const std::string text = coord_text(b, m);
        move_exec(b, m);
        if (!king_attacked(b, S)) out.push_back(text);
        move_undo(b);
    }
    return out;
}

// The list must hold every legal move of the densest boards a set-up can
// have: fifteen queens (also for Black), pawns about to promote next to
// them, and the same material with the king in check.
TEST(MoveGen, DensestBoardsFitTheList) {
    struct Dense {
        const char* fen;
        int at_least;  // a lower bound found by hand: the list must not stop short
    };
    const Dense cases[] = {
        {"Q4Qpk/2QQ2pp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -", 237},
        {"1kqq1q2/q5q1/4q3/1q5q/4q3/q5q1/2qq2PP/q4qPK b - -", 237},
        {"2Q3Qk/Q3Q3/3Q4/1Q3Q2/Q3Q3/2Q4Q/Q4QQ1/K2Q4 w - -", 223},
        {"1Q2QQ2/2Q4Q/Q6Q/3Q4/Q6Q/Q1Q4Q/4Q3/1Q1K2k1 w - -", 226},
        {"Q5pk/2QQ1Qpp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -", 232},
        {"6pk/P1QQ1Ppp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -", 216},
        {"3Q4/PP3PPP/4Q3/2Q3Pk/Q4Q2/3Q4/1Q4KP/4Q3 w - -", 183},
    };
    static Board b;
    for (const Dense& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(load_fen(b, c.fen));
        Movelist l;
        ASSERT_EQ(move_gen(b, &l), 1);
        std::vector<std::string> got = list_moves(b, l);
        std::vector<std::string> want = naive_moves(b);
        EXPECT_GE(int(got.size()), c.at_least);
        EXPECT_EQ(int(got.size()), ml_count(l));
        EXPECT_EQ(int(got.size()), move_count(b));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// Random play from crowded boards whose pawns promote as the game goes on:
// every list agrees with the slow generator, and the play reaches lists
// longer than the 222 slots once thought enough.
TEST(MoveGen, PromotionsKeepListsComplete) {
    const char* starts[] = {
        "6pk/P1QQ1Ppp/Q5Q1/4Q3/1Q5Q/4Q3/Q5Q1/1KQQ1Q2 w - -",
        "8/PPPPPPPP/8/1Q1Q1Q1Q/8/2Q1Q1Q1/pp5K/kn6 w - -",
        "1k6/1pp5/8/8/8/QQQQQQQ1/PPPPPPPP/7K w - -",
    };
    std::mt19937 rng(1922);
    static Board b;
    int longest = 0, checked = 0;
    for (const char* fen : starts) {
        for (int game = 0; game < 12; ++game) {
            ASSERT_TRUE(load_fen(b, fen));
            int plies = 0;
            for (; plies < 24; ++plies) {
                Movelist l;
                if (!move_gen(b, &l)) break;
                std::vector<std::string> got = list_moves(b, l);
                std::vector<std::string> want = naive_moves(b);
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                ASSERT_EQ(got, want) << fen << " after " << plies << " plies";
                longest = std::max(longest, ml_count(l));
                ++checked;
                // Promote to a queen whenever possible, else move at random.
                const Move* pick = nullptr;
                for (const Move* m = l.ml_first; m && !pick; m = m->link)
                    if (m->m_fig == F_QUEEN && b.b_f[m->m_from].f_f == F_PAWN) pick = m;
                if (!pick) {
                    int k = int(rng() % unsigned(ml_count(l)));
                    pick = &l.slots[k];
                }
                move_exec(b, *pick);
            }
            while (plies-- > 0) move_undo(b);
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_GT(longest, 222);
}

TEST(MoveGenDeath, UnknownFigure) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "7k/8/8/8/8/8/8/K6R w - -"));
    b.b_f[sq("h1")].f_f = 6;
    Movelist l;
    EXPECT_DEATH(move_gen(b, &l), "Panic: move_gen: figure 6");
}

}  // namespace
