// Consistency check, board report, e.p./castling tests and the dump.
#include "board/verify.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/capture.h"
#include "../support/child.h"
#include "board/game_state_check.h"
#include "board_fixture.h"
#include "ground/options.h"

using namespace bt;

namespace {

struct VerifyTest : ::testing::Test {
    Board b;
    void SetUp() override {
        lang.out = LANG_ENGLISH;
        // Rook a1 with blockers a4 / a6; kings apart; black to move is fine.
        place_pieces(b, "7k/8/n7/8/P7/8/8/R6K", 0);
    }
};

TEST_F(VerifyTest, ConsistentBoardPassesAndStaysUnchanged) {
    // The bytes before the history member are compared with a copy taken beforehand, so a check
    // that repairs or alters the board would fail here even without printing anything.
    const Board copy = b;
    EXPECT_EQ(ts::capture_stdout([&] { board_verify(b, CheckPoint::BeforeJob, true); }), "");
    EXPECT_EQ(std::memcmp(&copy, &b, offsetof(Board, history)), 0);  // a copy has no history
}

// Each fault, its report lines in order, and exit status 1 without the
// fatal flag.
TEST_F(VerifyTest, FaultsReportTheirMessagesAndExit) {
    // a5 lies behind the blocker a4 and carries the rook's x-ray bit; e4 is an empty square used
    // for stray entries.
    const int a5 = sq("a5"), e4 = sq("e4");
    struct Case {
        const char* name;
        // The lambdas capture nothing so that they convert to plain function pointers, which is
        // why both squares arrive as arguments.
        void (*spoil)(Board&, int, int);
        std::vector<std::string> lines;
    } cases[] = {
        {"missing x-ray bit behind the blocker",
         [](Board& x, int f, int) { x.b_f[f].iatt &= ~(1u << x.b_f[field_at(0, 0)].f_idx); },
         {"missing iatt"}},
        {"stray direct bit on an empty field",
         [](Board& x, int, int g) { x.b_f[g].datt |= 1u << 20; },
         {"too many datt"}},
        {"black piece count only",
         [](Board& x, int, int) { ++x.b_cnt[1]; },
         {"current black piece count"}},
        {"destroyed border",
         [](Board& x, int, int) { x.b_f[3].f_c = C_EMPTY; },
         {"destroyed border"}},
        {"illegal tomove", [](Board& x, int, int) { x.tomove = 2; }, {"illegal tomove"}},
        {"packed board", [](Board& x, int, int) { x.b_packed[10] ^= 0x10; }, {"bad b_packed"}},
        {"pawn bitmap", [](Board& x, int, int) { x.b_bau[1][5] = 4; }, {"black b_bau"}},
        {"occupancy bitmap", [](Board& x, int, int) { x.b_fig[4] = 1; }, {"bad b_fig"}},
        {"figure count", [](Board& x, int, int) { ++x.fig_cnt[0][F_ROOK]; }, {"bad white fig_cnt"}},
        {"rook missing from the line pieces",
         [](Board& x, int, int) { x.b_sliders &= ~(1u << x.b_f[field_at(0, 0)].f_idx); },
         {"bad b_sliders"}},
        {"king among the line pieces",
         [](Board& x, int, int) { x.b_sliders |= 1u << KING_IDX; },
         {"bad b_sliders"}},
        {"stray castle bit", [](Board& x, int, int) { x.b_castle[1] = 4; }, {"stray castle bit"}},
        {"castling right without rook",
         [](Board& x, int, int) { x.b_castle[0] = 2; },
         {"missing white king for castling"}},
        {"e.p. pawn missing",
         [](Board& x, int, int g) { x.b_ep = int16_t(g); },
         {"missing e.p. target"}},
        {"piece table points elsewhere",
         [](Board& x, int, int g) { x.piece[2] = int16_t(g); },
         {"pos <-> piece[idx]", "bad colour of piece"}},
        {"king slot held by a rook",
         [](Board& x, int, int) { x.b_f[x.piece[0]].f_f = F_ROOK; },
         {"non-king with KING_IDX"}},
    };
    for (const Case& c : cases) {
        // A fresh position for each case, so that one fault can't add its messages to the next.
        SetUp();
        c.spoil(b, a5, e4);
        // board_verify ends the process when it finds a fault, so it runs in a child and the test
        // reads the exit status and output from there.
        ts::ChildRun r = ts::run_child([&] { board_verify(b, CheckPoint::CheckOnly, false); });
        EXPECT_EQ(r.status, 1) << c.name;
        std::vector<std::string> want;
        for (const std::string& m : c.lines)
            want.push_back("Board PANIC: from 'kalvo' line 1125: " + m);
        // The full list is compared, so a follow-up message counts as a failure unless the case
        // names it. The altered piece table, for instance, yields two lines.
        EXPECT_EQ(r.lines_starting("Board PANIC"), want) << c.name;
        // After the messages: the piece list, then the dump.
        size_t last_msg = r.out.rfind("Board PANIC");
        // Both searches start at the last message. A text that isn't found gives npos, the largest
        // value, so a missing white line can't pass the comparison with the black one, nor a
        // missing black line the one with the dump.
        size_t white = r.out.find("\nW: ", last_msg), black = r.out.find("\nB: ", last_msg);
        size_t dump = r.out.find("\ntomove=", last_msg);
        EXPECT_NE(dump, std::string::npos) << c.name;
        EXPECT_LT(white, black) << c.name;
        EXPECT_LT(black, dump) << c.name;
        // Rank index 0 is the last row the dump prints, so finding it shows that the dump got to
        // its rows and down to the final one.
        EXPECT_NE(r.out.find("\n 0: ", dump), std::string::npos) << c.name;
    }
}

TEST_F(VerifyTest, SideToMoveAttackingTheKing) {
    // The rook on h1 looks up the open file at the king on h8. With White to move the king could
    // be captured, which no legal game reaches.
    place_pieces(b, "7k/8/8/8/8/8/8/K6R", 0);
    ts::ChildRun r = ts::run_child([&] { board_verify(b, CheckPoint::BeforeMove, false); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines_starting("Board PANIC"),
              std::vector<std::string>{"Board PANIC: from 'move' line 954: can beat king"});
    // With Black to move the same attack is an ordinary check: the child returns normally and
    // prints nothing.
    b.tomove = 1;  // the other side to move: a check, not a fault
    r = ts::run_child([&] { board_verify(b, CheckPoint::BeforeMove, false); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// Each check point reports under the unit and number its reports have
// always carried.
TEST_F(VerifyTest, CheckPointsKeepTheirReportedPlace) {
    struct Case {
        CheckPoint at;
        const char* place;
    } const cases[] = {
        {CheckPoint::BeforeMove, "'move' line 954"},
        {CheckPoint::AfterMove, "'move' line 1214"},
        {CheckPoint::BeforeUndo, "'move' line 807"},
        {CheckPoint::AfterUndo, "'move' line 934"},
        {CheckPoint::CheckOnly, "'kalvo' line 1125"},
        {CheckPoint::BeforeJob, "'kalvo' line 1134"},
        {CheckPoint::AfterJob, "'kalvo' line 1153"},
        {CheckPoint::BeforeSnoop, "'kalvo' line 2740"},
        {CheckPoint::AfterSnoop, "'kalvo' line 2741"},
    };
    // Spoiling the board once is enough, because each child ends without changing the parent's
    // board. The cleared x-ray set gives exactly one message, which leaves the place as the part
    // that varies.
    b.b_f[sq("a5")].iatt = 0;
    for (const Case& c : cases) {
        ts::ChildRun r = ts::run_child([&] { board_verify(b, c.at, false); });
        EXPECT_EQ(r.lines_starting("Board PANIC"),
                  std::vector<std::string>{std::string("Board PANIC: from ") + c.place +
                                           ": missing iatt"});
    }
}

TEST_F(VerifyTest, FatalFlagEndsInPanic) {
    b.b_f[sq("a5")].iatt = 0;
    ts::ChildRun r = ts::run_child([&] { board_verify(b, CheckPoint::AfterMove, true); });
    // The flag changes how the process ends, by SIGABRT instead of exit status 1, but the message
    // must still come out first.
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_EQ(r.lines_starting("Board PANIC"),
              std::vector<std::string>{"Board PANIC: from 'move' line 1214: missing iatt"});
}

using VerifyDeathTest = VerifyTest;
// Googletest runs suites whose names end in DeathTest before the others, hence the alias for the
// same fixture. EXPECT_DEATH matches the text on stderr, while the report lines tested above go to
// stdout.
TEST_F(VerifyDeathTest, FatalPanicMessage) {
    ++b.b_cnt[0];
    EXPECT_DEATH(board_verify(b, CheckPoint::AfterJob, true), "Panic: illegal board");
}

TEST(BoardReport, FormatFollowsTheMode) {
    // The first member selects the wording: set-up mode names just the problem, the other mode
    // adds unit and number. Switching it halfway shows that the mode is read at each call and that
    // both kinds raise count.
    BoardReport rep{true, 0, "kalvo", 1125};
    const std::string out = ts::capture_stdout([&] {
        board_report(rep, "can beat black king");
        rep.setup_mode = false;
        board_report(rep, "bad b_fig");
    });
    EXPECT_EQ(out,
              "Illegal board: can beat black king\n"
              "Board PANIC: from 'kalvo' line 1125: bad b_fig\n");
    EXPECT_EQ(rep.count, 2);
}

// ep_check and castle_check in set-up mode.
TEST(GameState, EpAndCastlingMessages) {
    // b_ep names the pawn that has just moved two steps, so it belongs to the side not to move.
    // With White to move and e5, a black pawn must stand there and e6 and e7 must be empty. The
    // castling values combine 1 for O-O and 2 for O-O-O, and a right needs the king and the
    // matching rook at home.
    struct Case {
        const char* fen;
        int tomove, wc, bc;
        const char* ep;
        int raw_ep;  // used when ep is null
        std::string want;
    } cases[] = {
        {"4k3/8/8/4p3/8/8/8/4K3", 0, 0, 0, "e5", 0, ""},
        {"4k3/4n3/8/4p3/8/8/8/4K3", 0, 0, 0, "e5", 0, "Illegal board: bad e.p. target\n"},
        {"4k3/8/4n3/4p3/8/8/8/4K3", 0, 0, 0, "e5", 0, "Illegal board: bad e.p. target\n"},
        {"4k3/8/8/4P3/8/8/8/4K3", 0, 0, 0, "e5", 0, "Illegal board: missing e.p. target\n"},
        {"4k3/4n3/8/8/8/8/8/4K3", 0, 0, 0, "e5", 0,
         "Illegal board: missing e.p. target\nIllegal board: bad e.p. target\n"},
        {"4k3/8/8/8/4P3/8/8/4K3", 1, 0, 0, "e4", 0, ""},
        {"4k3/8/8/8/8/8/8/4K3", 0, 0, 0, nullptr, 400, "Illegal board: illegal b_ep\n"},
        // A field near the array's start: the fields behind lie outside it.
        {"4k3/8/8/8/8/8/8/4K3", 1, 0, 0, nullptr, 5,
         "Illegal board: missing e.p. target\nIllegal board: bad e.p. target\n"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", 0, 3, 3, nullptr, -1, ""},
        {"r3k2r/8/8/8/8/8/8/R2K3R", 0, 3, 0, nullptr, -1,
         "Illegal board: missing white king for castling\n"},
        {"r3k3/8/8/8/8/8/8/R3K2R", 0, 0, 1, nullptr, -1,
         "Illegal board: missing black rook for O-O\n"},
        {"4k2r/8/8/8/8/8/8/R3K2R", 0, 0, 3, nullptr, -1,
         "Illegal board: missing black rook for O-O-O\n"},
        {"4k3/8/8/8/8/8/8/R3K2b", 0, 3, 0, nullptr, -1,
         "Illegal board: missing white rook for O-O\n"},
        {"4k3/8/8/8/8/8/8/4K3", 0, 2, 0, nullptr, -1,
         "Illegal board: missing white rook for O-O-O\n"},
    };
    for (const Case& c : cases) {
        Board b;
        place_pieces(b, c.fen, c.tomove);
        b.b_castle[0] = uint8_t(c.wc);
        b.b_castle[1] = uint8_t(c.bc);
        // A null name selects the raw number, which allows values that are no square: -1 for no
        // e.p., 400 beyond the array, and 5, where one row back would already be 5 - 16 = -11.
        b.b_ep = int16_t(c.ep ? sq(c.ep) : c.raw_ep);
        BoardReport rep{true, 0, "", 0};
        const std::string out = ts::capture_stdout([&] {
            // The call order fixes the order of the expected messages: e.p., then White's
            // castling, then Black's.
            ep_check(rep, b);
            castle_check(rep, b, 0);
            castle_check(rep, b, 1);
        });
        EXPECT_EQ(out, c.want) << c.fen;
        // Every message ends in a newline, so the newlines expected give the number of faults to
        // be counted.
        EXPECT_EQ(rep.count, int(std::count(c.want.begin(), c.want.end(), '\n'))) << c.fen;
    }
}

TEST(Dump, SmallBoardLayout) {
    Board b;
    board_clear(b);
    board_add_piece(b, C_WHITE, F_KING, field_at(0, 0));  // a1
    board_add_piece(b, C_WHITE, F_PAWN, field_at(1, 1));  // b2
    board_add_piece(b, C_BLACK, F_KING, field_at(7, 7));  // h8
    // A cell shows colour, figure and index in eight characters; an empty field is 2, -1 and 0.
    // The fixed width lets substr(0, 7 * 8) cut out seven cells for ranks that also hold a piece.
    const std::string empty8 = std::string(" 2/-1/ 0") + " 2/-1/ 0" + " 2/-1/ 0" + " 2/-1/ 0" +
                               " 2/-1/ 0" + " 2/-1/ 0" + " 2/-1/ 0" + " 2/-1/ 0";
    const std::string zero = "       0";
    std::string z8;
    for (int k = 0; k < 8; ++k) z8 += zero;
    // The slot lines give fields in hexadecimal: 0x84 is 132 (a1), 0x95 is 149 (b2) and 0xfb is
    // 251 (h8). In the "pacb" words the a-file is the lowest nibble, so the pawn on b2 shows as 20
    // and the black king on h8 as d0000000.
    std::string want =
        "tomove=0 ep=-1 castle=(0;0)\n"
        "w [ 2] 2( 0x84 0x95)\n"
        "b [ 1] 1( 0xfb)\n"
        "\tfig 01 02 00 00 00 00 00 80\n"
        "\twB  00 02 00 00 00 00 00 00\tbB  00 00 00 00 00 00 00 00\n"
        "pacb  0000000c 00000020 00000000 00000000 00000000 00000000 00000000 d0000000\n"
        "wBSLTDK:  1  0  0  0  0  1\tbBSLTDK:  0  0  0  0  0  1\n";
    // rank 8: black king on h8, g8 attacked by it
    want += " 7: " + empty8.substr(0, 7 * 8) + " 1/5 /16" + "\n    " + zero + zero + zero + zero +
            zero + zero + "   10000" + zero + "\n    " + z8 + "\n";
    // Below the cells come the direct and then the x-ray sets, in hexadecimal. The black king has
    // index 16, so g7 and h7 show 1 << 16 = 10000. With no line piece on the board, all x-ray rows
    // are zero.
    want += " 6: " + empty8 + "\n    " + zero + zero + zero + zero + zero + zero + "   10000" +
            "   10000" + "\n    " + z8 + "\n";
    for (int r = 5; r >= 3; --r)
        want += " " + std::to_string(r) + ": " + empty8 + "\n    " + z8 + "\n    " + z8 + "\n";
    // The pawn on b2 has index 1 and marks a3 and c3 with 1 << 1 = 2.
    want += " 2: " + empty8 + "\n    " + "       2" + zero + "       2" + zero + zero + zero +
            zero + zero + "\n    " + z8 + "\n";
    // The white king, index 0, marks a2 and b2 with 1, the latter although its own pawn stands
    // there.
    want += " 1: " + std::string(" 2/-1/ 0") + " 0/0 / 1" + empty8.substr(0, 6 * 8) + "\n    " +
            "       1" + "       1" + zero + zero + zero + zero + zero + zero + "\n    " + z8 +
            "\n";
    want += " 0: " + std::string(" 0/5 / 0") + empty8.substr(0, 7 * 8) + "\n    " + zero +
            "       1" + zero + zero + zero + zero + zero + zero + "\n    " + z8 + "\n";
    EXPECT_EQ(ts::capture_stdout([&] { board_dump(b); }), want);
}

TEST(Dump, CapturedSlotShowsNil) {
    Board b;
    place_pieces(b, "4k3/8/8/8/8/8/8/R3K3");
    // Slot 1 is the rook on a1; the king on e1 (0x88) has slot 0. The counts are left at 2, so the
    // board is inconsistent, but the dump prints what it finds and shows NIL for the slot.
    b.piece[1] = -1;  // only the slot line is looked at
    const std::string out = ts::capture_stdout([&] { board_dump(b); });
    EXPECT_NE(out.find("w [ 2] 2( 0x88  NIL)\n"), std::string::npos) << out;
}

}  // namespace
