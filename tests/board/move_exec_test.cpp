// Execution and undo: state changes, exact restoration, the kept positions, trace.
#include "board/move_exec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "board/tables.h"
#include "board_fixture.h"
#include "ground/options.h"
#include "movegen/move_gen.h"
#include "movegen/movelist.h"

using namespace bt;

namespace {

struct ExecTest : ::testing::Test {
    // start is the position right after setup, to compare with once all moves are undone. Being a
    // copy, it has no history and serves for comparison only.
    Board b, start;
    ExecTrace trace;
    double cost_done = 0;  // the work counter the trace reads
    void SetUp() override {
        // opt is global, so the level is reset before and after each test; a test that raises it
        // would otherwise slow down or stop the ones that follow.
        opt.debug = 0;
        // The trace reads the counter through this pointer, so a test moves the cost simply by
        // changing cost_done.
        trace.cost = &cost_done;
    }
    void TearDown() override { opt.debug = 0; }
    // The moves made on b from now on are traced down to the given level.
    void trace_to(int level) {
        trace.level = level;
        b.trace = &trace;
    }
    // wc and bc hold the castling rights as bits: 1 for the king side, 2 for the queen side, 3 for
    // both. ep is the field of the pawn that has just made a double step, or -1 for none.
    void setup(const char* fen, int tomove, int wc = 0, int bc = 0, int ep = -1) {
        place_pieces(b, fen, tomove);
        b.b_castle[0] = uint8_t(wc);
        b.b_castle[1] = uint8_t(bc);
        b.b_ep = int16_t(ep);
        // Copied last, so that start includes the rights and the en passant field written above.
        start = b;
    }
    void exec(const char* from, const char* to, int fig) { move_exec(b, mv(from, to, fig)); }
    // Move k of the knights' round trip g1-f3, g8-f6, f3-g1, f6-g8: every
    // fourth move comes back to the position of the round's start.
    void knight_shuffle(int k) {
        // Needs knights on g1 and g8 and White to move at k = 0. k has to count up without gaps,
        // since each entry starts where an earlier one left its knight.
        static const char* const trip[][2] = {
            {"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
        exec(trip[k % 4][0], trip[k % 4][1], F_KNIGHT);
    }
};

// b_ep names the field the pawn lands on, e4 after e2-e4, not the e3 it passed over. It is set
// only when an enemy pawn stands directly beside that field. The edge files are the delicate
// cases, because one neighbour of a4 or h5 is a border field and must not pass for a pawn.
TEST_F(ExecTest, DoubleStepSetsEpOnlyNextToEnemyPawn) {
    struct Case {
        const char* fen;
        int tomove;
        const char *from, *to;
        const char* ep;  // nullptr: stays -1
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3", 0, "e2", "e4", nullptr},
        {"4k3/8/8/8/3p4/8/4P3/4K3", 0, "e2", "e4", "e4"},
        {"4k3/8/8/8/5p2/8/4P3/4K3", 0, "e2", "e4", "e4"},
        {"4k3/8/8/8/3P4/8/4P3/4K3", 0, "e2", "e4", nullptr},  // own pawn
        {"4k3/8/8/8/3n4/8/4P3/4K3", 0, "e2", "e4", nullptr},  // not a pawn
        {"4k3/8/8/8/8/8/P7/4K3", 0, "a2", "a4", nullptr},     // edge file
        {"4k3/3p4/8/4P3/8/8/8/4K3", 1, "d7", "d5", "d5"},
        {"4k3/7p/8/6P1/8/8/8/4K3", 1, "h7", "h5", "h5"},
    };
    for (const Case& c : cases) {
        setup(c.fen, c.tomove);
        exec(c.from, c.to, F_PAWN);
        const int want = c.ep ? sq(c.ep) : -1;
        EXPECT_EQ(b.b_ep, want) << c.fen;
        EXPECT_TRUE(attacks_exact(b)) << c.fen;
        move_undo(b);
        EXPECT_TRUE(same_position(b, start)) << c.fen;
    }
}

// Castling is given as the king's move of two files alone; move_exec has to bring the rook from h1
// to f1 under its old index. White loses both rights at once, while Black's 3 stays untouched.
TEST_F(ExecTest, CastlingKingSideAndUndo) {
    setup("r3k2r/8/8/8/8/8/8/R3K2R", 0, 3, 3);
    const int rook_h1 = b.b_f[sq("h1")].f_idx;
    exec("e1", "g1", F_KING);
    EXPECT_EQ(b.b_f[sq("g1")].f_f, F_KING);
    EXPECT_EQ(b.b_f[sq("f1")].f_idx, rook_h1);
    EXPECT_EQ(b.b_f[sq("h1")].f_c, C_EMPTY);
    EXPECT_EQ(b.b_f[sq("e1")].f_c, C_EMPTY);
    EXPECT_EQ(b.b_castle[0], 0);
    EXPECT_EQ(b.b_castle[1], 3);
    EXPECT_EQ(b.tomove, C_BLACK);
    EXPECT_TRUE(attacks_exact(b));
    EXPECT_TRUE(derived_exact(b));
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
}

TEST_F(ExecTest, CastlingQueenSideClearsEpAndUndoes) {
    // The en passant field e4 is set although no black pawn can use it. This way the test sees
    // that an unrelated move clears it and that the undo brings it back.
    setup("r3k2r/8/8/8/4P3/8/8/4K3", 1, 0, 3, sq("e4"));
    const int rook_a8 = b.b_f[sq("a8")].f_idx;
    exec("e8", "c8", F_KING);
    EXPECT_EQ(b.b_f[sq("d8")].f_idx, rook_a8);
    EXPECT_EQ(b.b_f[sq("d8")].f_f, F_ROOK);
    EXPECT_EQ(b.b_castle[1], 0);
    EXPECT_EQ(b.b_ep, -1);
    EXPECT_TRUE(attacks_exact(b));
    EXPECT_TRUE(derived_exact(b));
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
    EXPECT_EQ(b.b_ep, sq("e4"));
}

// A right goes when its king or rook leaves home or when the rook is taken there. a1-a8 does both:
// White drops from 3 to 1 by moving the queen-side rook, and Black drops from 3 to 1 by losing the
// one on a8. Moves are played as given, without a check of the rules, so b2-b3 may serve as a
// neutral move for the bishop.
TEST_F(ExecTest, CastlingRightsLostByMovesAndCaptures) {
    struct Case {
        const char *from, *to;
        int tomove;
        int white, black;  // rights afterwards
    } cases[] = {
        {"a1", "a2", 0, 1, 3},  // queen-side rook
        {"h1", "h2", 0, 2, 3},  // king-side rook
        {"e1", "f1", 0, 0, 3},  // king
        {"b2", "b3", 0, 3, 3},  // another piece
        {"b2", "h8", 0, 3, 2},  // takes rook h8
        {"a1", "a8", 0, 1, 1},  // rook takes rook a8
        {"h8", "h1", 1, 2, 2},  // black rook takes rook h1
        {"e8", "d8", 1, 3, 0},  // black king
    };
    for (const Case& c : cases) {
        setup("r3k2r/8/8/8/8/8/1B6/R3K2R", c.tomove, 3, 3);
        // Read before the move, since the captured piece's index is gone from the field
        // afterwards. Only black victims are followed; the capture on h1 leaves victim at -1 and
        // skips the check.
        const int victim = b.b_f[sq(c.to)].f_c == C_BLACK ? b.b_f[sq(c.to)].f_idx : -1;
        exec(c.from, c.to, b.b_f[sq(c.from)].f_f);
        EXPECT_EQ(b.b_castle[0], c.white) << c.from << c.to;
        EXPECT_EQ(b.b_castle[1], c.black) << c.from << c.to;
        if (victim >= 0) {
            EXPECT_EQ(b.piece[victim], -1);
        }
        EXPECT_TRUE(attacks_exact(b));
        move_undo(b);
        EXPECT_TRUE(same_position(b, start)) << c.from << c.to;
    }
}

TEST_F(ExecTest, CaptureOnH8TakesTheOpponentsRightAndUndoes) {
    setup("r3k2r/8/8/8/8/8/1B6/4K3", 0, 0, 3);
    const int bishop = b.b_f[sq("b2")].f_idx, rook = b.b_f[sq("h8")].f_idx;
    exec("b2", "h8", F_BISHOP);
    EXPECT_EQ(b.b_f[sq("h8")].f_idx, bishop);
    EXPECT_EQ(b.piece[rook], -1);
    // Black had 3 and loses the king-side bit with the rook on h8, which leaves 2. White has no
    // rights here, so any change must come from the capture.
    EXPECT_EQ(b.b_castle[1], 2);
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
    EXPECT_EQ(b.b_castle[1], 3);
}

// The new queen takes over the pawn's index, so its attack bits and its entry in piece stay tied
// to one number through the whole game. The rook's index goes to -1, and with the rook Black loses
// the last right. The undo has to reverse the change of figure and the capture together.
TEST_F(ExecTest, PromotionWithCaptureKeepsThePawnIndex) {
    setup("4k2r/6P1/8/8/8/8/8/4K3", 0, 0, 1);
    const int pawn = b.b_f[sq("g7")].f_idx, rook = b.b_f[sq("h8")].f_idx;
    exec("g7", "h8", F_QUEEN);
    const Field& h8 = b.b_f[sq("h8")];
    EXPECT_EQ(h8.f_idx, pawn);
    EXPECT_EQ(h8.f_f, F_QUEEN);
    EXPECT_EQ(h8.f_c, C_WHITE);
    EXPECT_EQ(b.piece[pawn], sq("h8"));
    EXPECT_EQ(b.piece[rook], -1);
    EXPECT_EQ(b.fig_cnt[0][F_PAWN], 0);
    EXPECT_EQ(b.fig_cnt[0][F_QUEEN], 1);
    EXPECT_EQ(b.fig_cnt[1][F_ROOK], 0);
    EXPECT_EQ(b.b_cnt[1], 1);
    EXPECT_EQ(b.b_castle[1], 0);
    EXPECT_TRUE(attacks_exact(b));
    EXPECT_TRUE(derived_exact(b));
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
    EXPECT_EQ(b.fig_cnt[0][F_PAWN], 1);
    EXPECT_EQ(b.b_f[sq("h8")].f_idx, rook);
}

TEST_F(ExecTest, PromotionWithoutCapture) {
    setup("4k3/P7/8/8/8/8/8/4K3", 0);
    exec("a7", "a8", F_KNIGHT);
    EXPECT_EQ(b.b_f[sq("a8")].f_f, F_KNIGHT);
    // b_bau is indexed by colour and rank, so entry [0][6] is White's pawns on the seventh rank,
    // empty once the pawn has left.
    EXPECT_EQ(b.b_bau[0][6], 0);
    EXPECT_TRUE(attacks_exact(b));
    EXPECT_TRUE(derived_exact(b));
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
}

// The captured pawn stands on d5, beside the capturing pawn, and not on the target d6. An
// execution that clears only the target field would leave it on the board with a live index.
TEST_F(ExecTest, EnPassantAfterDoubleStepAndUndo) {
    setup("4k3/3p4/8/4P3/8/8/8/4K3", 1);
    const Board before = b;
    exec("d7", "d5", F_PAWN);
    ASSERT_EQ(b.b_ep, sq("d5"));
    const Board after_step = b;
    const int wp = b.b_f[sq("e5")].f_idx, bp = b.b_f[sq("d5")].f_idx;
    exec("e5", "d6", F_PAWN);
    EXPECT_EQ(b.b_f[sq("d6")].f_idx, wp);
    EXPECT_EQ(b.b_f[sq("d5")].f_c, C_EMPTY);
    EXPECT_EQ(b.piece[bp], -1);
    EXPECT_EQ(b.b_cnt[1], 1);
    EXPECT_EQ(b.b_ep, -1);
    EXPECT_TRUE(attacks_exact(b));
    EXPECT_TRUE(derived_exact(b));
    move_undo(b);
    // The first undo must also bring back b_ep = d5, or the same capture could not be made again
    // from this position.
    EXPECT_TRUE(same_position(b, after_step));
    EXPECT_EQ(b.b_ep, sq("d5"));
    move_undo(b);
    EXPECT_TRUE(same_position(b, before));
}

TEST_F(ExecTest, CountersAndSideToMove) {
    setup("4k3/8/8/8/8/8/8/4K2R", 0);
    // The counters outlive a single test, so the checks compare with the values read here instead
    // of with fixed numbers.
    const uint32_t n = ts::test_counters().exec;
    const uint32_t by_rook = ts::test_counters().made.by_fig[0][F_ROOK];
    const int idx = b.b_f[sq("h1")].f_idx;
    const uint32_t by_idx = ts::test_counters().made.by_idx[idx];
    exec("h1", "h5", F_ROOK);
    EXPECT_EQ(ts::test_counters().exec, n + 1);
    EXPECT_EQ(ts::test_counters().made.by_fig[0][F_ROOK], by_rook + 1);
    EXPECT_EQ(ts::test_counters().made.by_idx[idx], by_idx + 1);
    EXPECT_EQ(b.tomove, C_BLACK);
    move_undo(b);
    EXPECT_EQ(b.tomove, C_WHITE);
    EXPECT_EQ(ts::test_counters().exec, n + 1);  // undo is not an execution
}

// Each board counts into the counters it points at: a copy of the board
// shares them, a board without counters plays all the same and counts
// nothing.
TEST_F(ExecTest, MovesCountWhereTheBoardPoints) {
    setup("4k3/8/8/8/8/8/8/4K2R", 0);
    MoveCounters mine;
    // Replaces the shared test counters before the copy is made, so that b and copy both point at
    // mine. The two moves below, one on each board, then add up to 2.
    b.counters = &mine;
    Board copy = b;
    History own;
    copy.history = &own;
    const uint32_t shared = ts::test_counters().exec;
    exec("h1", "h5", F_ROOK);
    move_exec(copy, ts::legal_move(copy, "e1d1"));
    EXPECT_EQ(mine.exec, 2u);
    EXPECT_EQ(mine.made.by_fig[0][F_ROOK], 1u);
    EXPECT_EQ(mine.made.by_fig[0][F_KING], 1u);
    // From here copy counts nowhere, but its history still records the move: moves_made rises to 2
    // while mine.exec stays at 2 from before.
    copy.counters = nullptr;
    move_exec(copy, ts::legal_move(copy, "e8e7"));
    EXPECT_EQ(moves_made(copy), 2);
    EXPECT_EQ(mine.exec, 2u);
    EXPECT_EQ(ts::test_counters().exec, shared);
}

// A copy takes the position, not the moves made on it: it has no history
// until it is given one, and then plays beside the original without
// touching the positions the original keeps.
TEST_F(ExecTest, ACopyPlaysInAHistoryOfItsOwn) {
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, 3, 3);
    exec("e2", "e4", F_PAWN);
    const Board after_e4 = b;
    EXPECT_EQ(after_e4.history, nullptr);
    EXPECT_EQ(moves_made(after_e4), 0);
    Board copy = b;
    History own;
    copy.history = &own;
    // copy and b go different ways from the same position, and the moves alternate between them.
    // If they shared kept positions, the moves of one would overwrite what the other needs for its
    // undo.
    move_exec(copy, ts::legal_move(copy, "e7e5"));
    exec("d7", "d5", F_PAWN);
    move_exec(copy, ts::legal_move(copy, "g1f3"));
    move_undo(b);
    EXPECT_TRUE(same_position(b, after_e4));
    move_undo(copy);
    move_undo(copy);
    EXPECT_TRUE(same_position(copy, after_e4));
    EXPECT_EQ(own.depth, 0);
    move_undo(b);
    EXPECT_TRUE(same_position(b, start));
    EXPECT_EQ(moves_made(b), 0);
}

// Random pseudo-legal games (check ignored, kings never captured),
// including castling, e.p. and promotions, undone move by move.
TEST_F(ExecTest, RandomGamesUndoToIdenticalBoards) {
    // The fixed seed makes every run play the same games, so a failing game and ply number can be
    // reproduced.
    std::mt19937 rng(777);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const char* starts[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
                            "r3k2r/pPp3pp/8/2PpP3/3pPp2/8/PpP3PP/R3K2R",
                            "4k3/1P4P1/8/3pP3/8/8/1p4p1/4K3"};
    for (int game = 0; game < 150; ++game) {
        // The third start position has no rooks, so it gets no castling rights; the other two have
        // kings and rooks at home and get all of them.
        const int rights = game % 3 == 2 ? 0 : 3;
        setup(starts[game % 3], game % 2, rights, rights);
        std::vector<Board> history;
        for (int ply = 0; ply < 40; ++ply) {
            const int c = b.tomove, o = c ^ 1;
            std::vector<Move> moves;
            auto add = [&](int from, int to, int fig) {
                Move m{};
                m.m_from = int16_t(from);
                m.m_to = int16_t(to);
                m.m_fig = int8_t(fig);
                moves.push_back(m);
            };
            // Each colour owns 16 indices, White 0 to 15 and Black 16 to 31, and a negative entry
            // in piece is a captured man.
            for (int j = c * 16; j < c * 16 + 16; ++j) {
                const int F = b.piece[j];
                if (F < 0) continue;
                const int g = b.b_f[F].f_f;
                const uint32_t bit = 1u << j;
                for (int T = 0; T < BOARD_FIELDS; ++T) {
                    const Field& t = b.b_f[T];
                    // The targets come from the board's own direct attack sets. That is sound
                    // because attacks_exact has compared these sets with an independent
                    // computation after every earlier move.
                    if (!(t.datt & bit)) continue;
                    if (t.f_c == c || (t.f_c == o && t.f_f == F_KING)) continue;
                    // An attacked empty field is no target for a pawn; its forward steps and en
                    // passant are added separately below.
                    if (g == F_PAWN && t.f_c == C_EMPTY) continue;
                    const bool last = g == F_PAWN && (field_rank(T) == 0 || field_rank(T) == 7);
                    // 1 + pick(4) gives figure 1 to 4, the pieces a pawn can become, so promotions
                    // of all four kinds turn up over the games.
                    add(F, T, last ? int(1 + pick(4)) : g);
                }
                if (g == F_PAWN) {
                    const int T = F + pawn_fwd[c];
                    if (b.b_f[T].f_c == C_EMPTY) {
                        const bool last = field_rank(T) == 0 || field_rank(T) == 7;
                        add(F, T, last ? int(1 + pick(4)) : F_PAWN);
                        // The double step is looked at only inside the test for an empty first
                        // field, so a pawn cannot jump over a piece.
                        const int start_rank = c == 0 ? 1 : 6;
                        if (field_rank(F) == start_rank && b.b_f[T + pawn_fwd[c]].f_c == C_EMPTY)
                            add(F, T + pawn_fwd[c], F_PAWN);
                    }
                    // b_ep is the enemy pawn's field, so a capturing pawn stands one field to its
                    // left or right and lands one step ahead of that pawn. The border fields
                    // between the ranks keep the h and a files from passing for neighbours.
                    if (b.b_ep >= 0 && (F == b.b_ep + 1 || F == b.b_ep - 1))
                        add(F, b.b_ep + pawn_fwd[c], F_PAWN);
                }
                if (g == F_KING && F == king_home[c]) {
                    // The king side needs two empty fields, the queen side three, since the rook
                    // passes b1 or b8 as well. Attacked fields are ignored, as is check everywhere
                    // in these games.
                    if ((b.b_castle[c] & 1) && b.b_f[F + 1].f_c == C_EMPTY &&
                        b.b_f[F + 2].f_c == C_EMPTY)
                        add(F, F + 2, F_KING);
                    if ((b.b_castle[c] & 2) && b.b_f[F - 1].f_c == C_EMPTY &&
                        b.b_f[F - 2].f_c == C_EMPTY && b.b_f[F - 3].f_c == C_EMPTY)
                        add(F, F - 2, F_KING);
                }
            }
            if (moves.empty()) break;
            // Saved before the move, so that after each undo the last entry is the position to
            // expect. Popping it then leaves exactly as many entries as there are moves still
            // made.
            history.push_back(b);
            const Move m = moves[pick(moves.size())];
            move_exec(b, m);
            ASSERT_TRUE(attacks_exact(b)) << "game " << game << " ply " << ply;
            ASSERT_TRUE(derived_exact(b)) << "game " << game << " ply " << ply;
        }
        while (!history.empty()) {
            move_undo(b);
            ASSERT_TRUE(same_position(b, history.back()))
                << "game " << game << " undo " << history.size();
            history.pop_back();
            ASSERT_EQ(moves_made(b), int(history.size()));
        }
        EXPECT_TRUE(same_position(b, start));
    }
}

// Undo copies back the position kept for each of up to SNAP_PLIES moves
// made at once; a game of special moves is undone exactly near the root and
// where its last move fills the last kept position.
TEST_F(ExecTest, UndoIsExactUpToTheLastKeptPosition) {
    struct Ply {
        const char *from, *to;
        int fig;
    };
    // White steps e2-e4, Black takes en passant on e3, White castles to c1, b7 takes a8 and
    // becomes a queen, and e2 takes the castled rook on d1 and becomes a knight. The rook leaving
    // h8 costs Black the last right, so both sides end at 0.
    const Ply game[] = {{"e2", "e4", F_PAWN},  {"d4", "e3", F_PAWN},  {"e1", "c1", F_KING},
                        {"e3", "e2", F_PAWN},  {"b7", "a8", F_QUEEN}, {"e2", "d1", F_KNIGHT},
                        {"a8", "a7", F_QUEEN}, {"h8", "h1", F_ROOK}};
    // The knights' trip takes four moves, so the kept positions can be filled exactly only if
    // their number is a multiple of four.
    static_assert(SNAP_PLIES % 4 == 0);
    // Each run makes 4 * rounds + 8 moves. The value SNAP_PLIES / 4 - 2 gives exactly SNAP_PLIES,
    // so the last capture uses the last kept position; SNAP_PLIES / 4 - 3 ends four moves earlier,
    // and 0 plays the game at the root.
    for (const int rounds : {0, SNAP_PLIES / 4 - 3, SNAP_PLIES / 4 - 2}) {
        setup("r3k1nr/1P6/8/8/3p4/8/4P3/R3K1NR", 0, 3, 3);
        std::vector<Board> history;
        for (int k = 0; k < 4 * rounds; ++k) {
            history.push_back(b);
            knight_shuffle(k);
        }
        for (const Ply& p : game) {
            history.push_back(b);
            exec(p.from, p.to, p.fig);
            ASSERT_TRUE(attacks_exact(b)) << rounds << " " << p.from << p.to;
        }
        ASSERT_EQ(b.b_castle[0], 0) << rounds;
        ASSERT_EQ(b.b_castle[1], 0) << rounds;
        ASSERT_EQ(moves_made(b), 4 * rounds + 8);
        while (!history.empty()) {
            move_undo(b);
            ASSERT_TRUE(same_position(b, history.back())) << rounds << " undo " << history.size();
            ASSERT_TRUE(attacks_exact(b)) << rounds << " undo " << history.size();
            history.pop_back();
        }
        EXPECT_TRUE(same_position(b, start)) << rounds;
    }
}

// Every move from a position starts from the snapshot its first sibling
// saved: a walk over the legal tree, several siblings at every node, must
// come back to the parent exactly after each of them.
TEST_F(ExecTest, SiblingsUndoToTheSamePosition) {
    struct Start {
        const char* fen;
        int tomove, rights, ep;
    };
    const Start starts[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, 3, -1},
        {"r3k2r/pPp3pp/8/2PpP3/3pPp2/8/PpP3PP/R3K2R", 0, 3, sq("d5")},
        {"4k3/1P4P1/8/3pP3/8/8/1p4p1/4K3", 1, 0, -1},
        {"8/8/3k4/8/8/2K5/8/R7", 0, 0, -1},
    };
    std::mt19937 rng(4242);
    int nodes = 0;
    // The lambda takes itself as its first argument, because a lambda cannot name itself in its
    // own body.
    auto walk = [&](auto&& self, int depth) -> void {
        // An ASSERT inside the lambda leaves only the current call. This check stops the outer
        // calls too, so that one failure does not set off a flood of others.
        if (depth == 0 || testing::Test::HasFatalFailure()) return;
        Movelist l;
        if (!move_gen(b, &l)) return;
        // Taken once for all siblings: every undo must come back to this one position, however
        // many moves were tried before.
        const Board parent = b;
        // Counts the siblings, skipped ones included. Below the root the first two are always
        // played, and of the rest about one in four.
        int k = 0;
        for (const Move* m = l.ml_first; m; m = m->link, ++k) {
            // All moves at the root, a few chosen ones below it.
            if (depth < 3 && k > 1 && rng() % 4 != 0) continue;
            move_exec(b, *m);
            ++nodes;
            ASSERT_TRUE(attacks_exact(b)) << nodes;
            self(self, depth - 1);
            move_undo(b);
            ASSERT_TRUE(same_position(b, parent)) << "node " << nodes << " move " << k;
        }
    };
    for (const Start& s : starts) {
        setup(s.fen, s.tomove, s.rights, s.rights, s.ep);
        walk(walk, 3);
        EXPECT_TRUE(same_position(b, start)) << s.fen;
    }
    // The same walk down to the last kept position.
    setup(starts[0].fen, 0, 3, 3);
    // Leaves room for exactly three more moves, the depth of the walk, so its deepest moves fill
    // the last kept position without going past it.
    for (int k = 0; k < SNAP_PLIES - 3; ++k) knight_shuffle(k);
    ASSERT_EQ(moves_made(b), SNAP_PLIES - 3);
    const Board deep = b;
    walk(walk, 3);
    EXPECT_TRUE(same_position(b, deep));
    // Guards against a walk that passes only because it found hardly any moves to make.
    EXPECT_GT(nodes, 1000);
}

// A position changed between two sibling moves other than by a move is
// saved anew before the next one: its undo comes back to the changed
// position, not to the one the first sibling saved.
TEST_F(ExecTest, PositionChangedBetweenSiblingsIsSavedAgain) {
    // The position assigned has saved a snapshot in a history of its own.
    Board other;
    place_pieces(other, "4k3/8/8/8/8/8/3P4/4K1N1", 0);
    // One move and its undo leave other at its starting position, but with a snapshot already
    // saved for it, which an assignment must not mistake for one of b's.
    move_exec(other, mv("d2", "d4", F_PAWN));
    move_undo(other);
    struct Change {
        const char* name;
        void (*apply)(Board&, const Board&);
    };
    const Change changes[] = {
        {"piece added",
         [](Board& x, const Board&) { board_add_piece(x, C_BLACK, F_ROOK, sq("a5")); }},
        {"position assigned", [](Board& x, const Board& o) { x = o; }},
    };
    for (const Change& c : changes) {
        // The nested run repeats the case one move deeper, where the reused snapshot is the second
        // one and an earlier move stays made.
        for (const bool nested : {false, true}) {
            setup("4k3/8/8/8/8/8/4P3/4K1N1", 0);
            if (nested) exec("e2", "e3", F_PAWN);
            const int side = b.tomove;
            // This is the first sibling, whose only purpose is to have a snapshot saved that the
            // change below makes stale. With nested set Black is to move, hence the king's move
            // instead of the knight's.
            exec(side == 0 ? "g1" : "e8", side == 0 ? "f3" : "d8", side == 0 ? F_KNIGHT : F_KING);
            move_undo(b);
            c.apply(b, other);
            const Board changed = b;
            Movelist l;
            ASSERT_GT(move_gen(b, &l), 0) << c.name;
            for (const Move* m = l.ml_first; m; m = m->link) {
                move_exec(b, *m);
                ASSERT_TRUE(attacks_exact(b)) << c.name << " nested " << nested;
                move_undo(b);
                ASSERT_TRUE(same_position(b, changed)) << c.name << " nested " << nested;
            }
            // Assigning a position leaves b's own history and the number of moves made alone, so
            // the nested run still counts the pawn move e2-e3.
            EXPECT_EQ(moves_made(b), nested ? 1 : 0) << c.name;
        }
    }
}

TEST_F(ExecTest, DebugLevelChecksAConsistentBoardSilently) {
    setup("r3k2r/8/8/8/8/8/8/R3K2R", 0, 3, 3);
    // At level 1 the board is checked as moves are made. The moves include a castling and a
    // capture with loss of rights, so a check that is too strict about either would show up as
    // output or a panic.
    opt.debug = 1;
    const std::string out = ts::capture_stdout([&] {
        exec("e1", "g1", F_KING);
        exec("a8", "a1", F_ROOK);
        move_undo(b);
        move_undo(b);
    });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(same_position(b, start));
}

using ExecDeathTest = ExecTest;

// Undo without a move to take back, on a fresh board and after the last
// move was taken back, panics instead of copying back a stale position.
TEST_F(ExecDeathTest, UndoWithoutAMoveMadePanics) {
    // EXPECT_DEATH runs its statement in a child process, so the panic leaves b untouched here and
    // the test can go on with the same board.
    setup("4k3/8/8/8/8/8/4P3/4K3", 0);
    EXPECT_DEATH(move_undo(b), "Panic: move_undo: no move to take back");
    exec("e2", "e3", F_PAWN);
    move_undo(b);
    EXPECT_DEATH(move_undo(b), "Panic: move_undo: no move to take back");
}

TEST_F(ExecDeathTest, ABoardWithoutAHistoryMakesNoMove) {
    setup("4k3/8/8/8/8/8/4P3/4K3", 0);
    // The copy is left without a history on purpose: making a move names the missing history,
    // while the undo reports that there is no move, as on a fresh board.
    Board copy = b;
    EXPECT_DEATH(move_exec(copy, mv("e2", "e3", F_PAWN)),
                 "Panic: move_exec: the board has no history");
    EXPECT_DEATH(move_undo(copy), "Panic: move_undo: no move to take back");
}

// No run makes more moves at once than the board keeps positions for; a
// move beyond them panics before it writes past them.
TEST_F(ExecDeathTest, MoveBeyondTheKeptPositionsPanics) {
    setup("4k1n1/8/8/8/8/8/8/4K1N1", 0);
    // Fills every kept position. SNAP_PLIES is a multiple of four, so the knights are back at home
    // and White is to move for the king's move that goes one too far.
    for (int k = 0; k < SNAP_PLIES; ++k) knight_shuffle(k);
    const std::string want = "Panic: move_exec: " + std::to_string(SNAP_PLIES) + " moves made";
    EXPECT_DEATH(exec("e1", "d1", F_KING), want);
}

TEST_F(ExecDeathTest, DebugLevelStopsOnABrokenBoard) {
    setup("4k3/8/8/8/8/8/4P3/4K3", 0);
    opt.debug = 1;
    // Black has only its king, so a count of 2 contradicts the fields. The move itself is
    // harmless; the check at debug level 1 has to stop the run.
    b.b_cnt[1] = 2;
    EXPECT_DEATH(exec("e2", "e3", F_PAWN), "Panic: illegal board");
}

TEST_F(ExecTest, TraceLinesNumberMovesPerNestingLevel) {
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, 3, 3);
    trace_to(63);
    const std::string out = ts::capture_stdout([&] {
        exec("e2", "e4", F_PAWN);
        // The cost column shows the growth since the previous trace line and not the total, so
        // only the next line carries the 12.
        cost_done += 12;
        exec("g8", "f6", F_KNIGHT);
        move_undo(b);
        exec("b8", "c6", F_KNIGHT);
        move_undo(b);
        move_undo(b);
        exec("d2", "d4", F_PAWN);
        exec("e7", "e5", F_PAWN);  // numbering of the deeper level restarts
        move_undo(b);
        move_undo(b);
        // The next move at the top level is numbered 1 again instead of 3.
        trace_reset_level(trace);
        exec("c2", "c4", F_PAWN);
        move_undo(b);
    });
    EXPECT_EQ(out,
              "+         0    1 Pe2 - e4 \n"
              "+        12    1    1 Ng8 - f6 \n"
              "+         0    1    2 Nb8 - c6 \n"
              "+         0    2 Pd2 - d4 \n"
              "+         0    2    1 Pe7 - e5 \n"
              "+         0    1 Pc2 - c4 \n");
    EXPECT_EQ(trace.nest, 0);
    // The first call returns the growth since the last reading and takes the current cost as the
    // new base, so a second call without further work gives 0.
    cost_done += 5;
    EXPECT_EQ(trace_cost_growth(trace), 5.0);
    EXPECT_EQ(trace_cost_growth(trace), 0.0);
}

TEST_F(ExecTest, TraceLevelLimitsTheNesting) {
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, 3, 3);
    // Only the outermost moves are printed. The hidden reply e7-e5 does not disturb the numbering,
    // so the knight's move is number 2.
    trace_to(1);
    const std::string out = ts::capture_stdout([&] {
        exec("e2", "e4", F_PAWN);
        exec("e7", "e5", F_PAWN);
        move_undo(b);
        move_undo(b);
        exec("g1", "f3", F_KNIGHT);
        move_undo(b);
    });
    EXPECT_EQ(out,
              "+         0    1 Pe2 - e4 \n"
              "+         0    2 Ng1 - f3 \n");
}

TEST_F(ExecTest, TraceBeyondSixtyFourLevelsUsesCommas) {
    setup("k7/8/8/8/8/8/8/K7", 0);
    trace_to(1000);
    // Set by hand instead of making 65 moves. The next move then stands at level 65, and a line
    // shows one column for each level from 0 up to its own.
    trace.nest = 65;
    const std::string out = ts::capture_stdout([&] { exec("a1", "b1", F_KING); });
    std::string want = "+         0 ";
    // Levels 0 to 63 print their counters, which are 0 because no move was traced on them. The two
    // levels beyond, 64 and 65, print a comma in place of a number.
    for (int k = 0; k < 64; ++k) want += "   0 ";
    for (int k = 64; k <= 65; ++k) want += ",    ";
    want += "Ka1 - b1 \n";
    EXPECT_EQ(out, want);
    EXPECT_EQ(trace.nest, 66);
}

}  // namespace
