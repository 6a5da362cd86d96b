/*
 * Builds boards by hand or through the input reader, runs the set-up check on them and compares
 * both the printed messages and the verdict. make_board places the pieces, a test may then edit
 * the castling, e.p. or slot fields, and run_check captures the output while handing back the
 * verdict. The main test is a table pairing boards with the exact text expected. The other tests
 * cover a good board checked after a rejected one, a position from a read job, and the record
 * details added in bulk mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "board/verify.h"
#include "input/setup_check.h"
#include "input_fixture.h"

namespace {

struct Placement {
    int colour, fig;
    const char* sq;
};

using ts::sq;

// The order of the list matters: pieces are added one by one, and the check wants each king to be
// its colour's first piece. Listing d1 queen before e1 king is enough to get a board rejected.
Board make_board(std::initializer_list<Placement> pieces, int tomove = C_WHITE) {
    Board b;
    board_clear(b);
    for (const auto& p : pieces) board_add_piece(b, p.colour, p.fig, sq(p.sq));
    b.tomove = int8_t(tomove);
    return b;
}

// Runs the check; returns its output and stores its verdict in `ok`.
std::string run_check(const Board& b, bool& ok) {
    // The lambda captures by reference, so the verdict reaches the caller's ok while the captured
    // text is the return value. Read ok only after this call has finished.
    return capture_stdout([&] { ok = setup_check(b); });
}

constexpr int W = C_WHITE, B = C_BLACK;

// An empty out means the board must be accepted; otherwise out is the complete text, with the
// messages in the order they are printed.
struct Case {
    const char* name;
    Board board;
    std::string out;
};

// The check works in stages, and a message from one stage hides the later ones. A lone white king
// yields only "too few black pieces", with no further message about the absent black king.
TEST(SetupCheck, Messages) {
    Board many = make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}});
    // Only the slot count is raised; the board still holds a single white piece.
    many.max_piece[W] = 17;  // beyond the slots a colour may have
    Board ep_far = make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}});
    // An out-of-range value gets a message of its own, and no e.p. target message follows it.
    ep_far.b_ep = 400;
    Board ep_ok = make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}, {B, F_PAWN, "e5"}});
    // b_ep holds the square of the pawn that has just double-stepped, not the square it passed: e5
    // here, with e6 and e7 having to be empty.
    ep_ok.b_ep = int16_t(sq("e5"));
    Board ep_blocked =
        make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}, {B, F_PAWN, "e5"}, {W, F_KNIGHT, "e7"}});
    ep_blocked.b_ep = int16_t(sq("e5"));
    Board ep_white_pawn =
        make_board({{W, F_KING, "e1"}, {B, F_KING, "a8"}, {W, F_PAWN, "e5"}, {B, F_PAWN, "e6"}});
    // Two faults at once: the pawn on e5 belongs to the side to move, and e6 behind it is
    // occupied.
    ep_white_pawn.b_ep = int16_t(sq("e5"));
    Board ep_black_moves = make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}, {W, F_PAWN, "d4"}}, B);
    ep_black_moves.b_ep = int16_t(sq("d4"));
    Board castle_in_check = make_board({{W, F_KING, "e1"},
                                        {W, F_ROOK, "h1"},
                                        {W, F_ROOK, "a1"},
                                        {B, F_KING, "b8"},
                                        {B, F_ROOK, "e7"}});
    // The rook on e7 checks e1 down the open file, yet the rights stand, since the check asks only
    // for king and rooks at home.
    castle_in_check.b_castle[W] = 3;
    Board castle_no_rooks = make_board({{W, F_KING, "e1"}, {B, F_KING, "d8"}, {B, F_ROOK, "h1"}});
    // 3 claims both wings, hence two rook messages; the black rook on h1 does not count as
    // White's. The 1 for Black claims O-O alone.
    castle_no_rooks.b_castle[W] = 3;
    castle_no_rooks.b_castle[B] = 1;
    Board castle_king_away = make_board({{W, F_KING, "a1"}, {B, F_KING, "d8"}, {B, F_ROOK, "a8"}});
    // The rook for this right does stand on a8, so only the king on d8 is reported.
    castle_king_away.b_castle[B] = 2;
    Board all_of_stage4 = make_board({{W, F_KING, "e2"}, {W, F_ROOK, "e7"}, {B, F_KING, "e8"}});
    all_of_stage4.b_ep = int16_t(sq("d5"));
    all_of_stage4.b_castle[W] = 1;

    // Each row copies its board, so the edits above must come before the table.
    const Case cases[] = {
        {"two kings", make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}}), ""},
        {"white king only", make_board({{W, F_KING, "e1"}}),
         "Illegal board: too few black pieces (need >= 1)\n"},
        {"empty board", make_board({}),
         "Illegal board: too few white pieces (need >= 1)\n"
         "Illegal board: too few black pieces (need >= 1)\n"},
        {"17 slots", many, "Illegal board: too many white pieces (max is 16)\n"},
        {"two white kings", make_board({{W, F_KING, "e1"}, {W, F_KING, "a1"}, {B, F_KING, "e8"}}),
         "Illegal board: need 1 white king, but got 2\n"},
        {"queen before king",
         make_board({{W, F_QUEEN, "d1"}, {W, F_KING, "e1"}, {B, F_KING, "e8"}}),
         "Illegal board: white king is not first white piece\n"},
        {"no kings", make_board({{W, F_QUEEN, "d1"}, {B, F_ROOK, "e8"}}),
         "Illegal board: need 1 white king, but got 0\n"
         "Illegal board: need 1 black king, but got 0\n"},
        // Stage 4 is not reached once a king message was printed, even
        // though the white queen attacks the black king.
        {"king message hides stage 4",
         make_board({{W, F_KING, "e1"}, {W, F_QUEEN, "e2"}, {B, F_PAWN, "a2"}, {B, F_KING, "e8"}}),
         "Illegal board: black king is not first black piece\n"},
        {"illegal b_ep", ep_far, "Illegal board: illegal b_ep\n"},
        {"e.p. accepted", ep_ok, ""},
        {"e.p. blocked", ep_blocked, "Illegal board: bad e.p. target\n"},
        {"e.p. pawn of the side to move", ep_white_pawn,
         "Illegal board: missing e.p. target\nIllegal board: bad e.p. target\n"},
        {"e.p. with black to move", ep_black_moves, ""},
        {"castling while in check", castle_in_check, ""},
        {"castling without rooks", castle_no_rooks,
         "Illegal board: missing white rook for O-O\n"
         "Illegal board: missing white rook for O-O-O\n"
         "Illegal board: missing black king for castling\n"
         "Illegal board: missing black rook for O-O\n"},
        {"black king away", castle_king_away, "Illegal board: missing black king for castling\n"},
        {"can beat black king",
         make_board({{W, F_KING, "e1"}, {W, F_ROOK, "e2"}, {B, F_KING, "e8"}}),
         "Illegal board: can beat black king\n"},
        {"black in check, black to move",
         make_board({{W, F_KING, "e1"}, {W, F_ROOK, "e2"}, {B, F_KING, "e8"}}, B), ""},
        {"can beat white king",
         make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}, {B, F_KNIGHT, "d3"}}, B),
         "Illegal board: can beat white king\n"},
        {"pawns on the first and the last rank",
         make_board({{W, F_KING, "e1"},
                     {W, F_PAWN, "c8"},
                     {W, F_PAWN, "h1"},
                     {B, F_KING, "e8"},
                     {B, F_PAWN, "a1"}}),
         "Illegal board: black pawn on a1 (no pawn stands on rank 1 or 8)\n"
         "Illegal board: white pawn on h1 (no pawn stands on rank 1 or 8)\n"
         "Illegal board: white pawn on c8 (no pawn stands on rank 1 or 8)\n"},
        {"pawns on ranks 2 and 7",
         make_board({{W, F_KING, "e1"}, {W, F_PAWN, "a7"}, {B, F_KING, "e8"}, {B, F_PAWN, "h2"}}),
         ""},
        {"stage 4 in order", all_of_stage4,
         "Illegal board: missing e.p. target\n"
         "Illegal board: missing white king for castling\n"
         "Illegal board: missing white rook for O-O\n"
         "Illegal board: can beat black king\n"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(run_check(c.board, ok), c.out) << c.name;
        // A separate statement, because ok is set by the run_check call in the line before.
        EXPECT_EQ(ok, c.out.empty()) << c.name;
    }
}

TEST(SetupCheck, CountStartsAfreshForEveryBoard) {
    bool ok = true;
    run_check(make_board({{W, F_KING, "e1"}}), ok);
    EXPECT_FALSE(ok);
    // Messages counted for the rejected board must not carry over and spoil this verdict.
    EXPECT_EQ(run_check(make_board({{W, F_KING, "e1"}, {B, F_KING, "e8"}}), ok), "");
    EXPECT_TRUE(ok);
}

TEST(SetupCheck, BoardFromTheReader) {
    // A read job goes to the check unchanged: the Forsyth order gives the
    // first white king slot 0, the second one is counted.
    input_defaults();
    ReadRun r;
    // The placement is read from a8 onwards, so the king on a8 comes before the one on h1.
    read_all("z1w\nf K7/8/8/8/8/8/8/4k2K\n.\n", r, 1);
    bool ok = true;
    EXPECT_EQ(run_check(r.board, ok), "Illegal board: need 1 white king, but got 2\n");
    EXPECT_FALSE(ok);
}

// A record's rejection names its line and "id" in bulk mode.
TEST(SetupCheck, BulkModeNamesTheRecord) {
    input_defaults();
    opt.bulk = 1;
    ReadRun run;
    read_all("% first\n4k3/8/8/8/8/8/8/4K2p w - - dm 1; id \"corner\";\n", run, 1);
    bool ok = true;
    EXPECT_EQ(run_check(run.board, ok),
              "Illegal board: black pawn on h1 (no pawn stands on rank 1 or 8) [line 2, id "
              "\"corner\"]\n");
    EXPECT_FALSE(ok);
}

}  // namespace
