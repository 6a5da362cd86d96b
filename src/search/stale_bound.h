// The stalemate side of the goal bound in help play: what a stalemate asks
// of the stalemated side's (D's) men besides its king, counted in D's own
// moves.
//
// In the goal every man of D is without a legal move.  A figure that can
// move now ends captured, pinned to its king on k (only from a line through
// k on which it does not move: a knight from any line, a bishop from a rank
// or file, a rook from a diagonal, never a queen), moved, or with every
// first step held by a man of D.  A square of those not held by D now needs
// a man of D that ends its moves there, other than the king (whose last
// step ends on k), so when they are more than the moves D's king leaves
// over, the figure cannot stay where it is unpinned.  If no piece of the
// other side (M) can stand on its square within M's moves, it cannot be
// captured either: it must move, and that takes a move of D's that is no
// king move and moves no other such figure.
//
// A pawn of D that can push must end blocked, captured, promoted or
// pinned; a pin holds a push only from the king's rank or a diagonal
// (pinned along its file a pawn still pushes), and only where M owns a
// line piece of that kind (or a pawn that may promote to one).  When no
// piece of M can stand on its square or on the square in front of it
// within M's moves (nor take it e.p., which captures from beside), D must
// do it: the pawn walks on until it can be stopped there, or a man of D
// ends in front of it.  Its own moves are its own, and a man ending in
// front of it ends on a square no other such pawn needs, so the moves of
// all of them add up; D's king stops one only with a last step onto k,
// and the pawn k stands in front of is left out.
//
// Each count is compared with the moves of D that the walk of its king to
// k leaves over; every distance is an empty-board distance
// (search/goal_distance.h), so no count is ever too high.
#pragma once
#include "board/board.h"
#include "search/goal_distance.h"

// What the stale bound reads of a position, once for every square k.
struct StaleNeeds {
    int sufferer;                 // D's colour
    int figures;                  // figures of D that can move and that no piece of M can reach
    int8_t square[16];            // their squares (0 = a1)
    int8_t fig[16];               // and figures
    Bits64 open[16];              // their first steps not held by D now
    Bits64 pushers;               // pawns of D that can push
    Bits64 far_pushers;           // those out of M's reach with the square in front
    Bits64 m_stands;              // squares M can stand on within its moves
    Bits64 d_holds;               // D's men now
    Bits64 d_reach[GOAL_LEVELS];  // squares D's figures (not its king, promoted pawns too) stand on
                                  // within c moves
    bool pins_straight;           // M has a rook or queen (or a pawn to promote) to pin with
    bool pins_diagonal;           // ... a bishop or queen
};

// Reads D's men (the side other than `mater`), M having m moves.
void stale_needs_read(StaleNeeds& needs, const Board& b, int mater, int m);

// True when D, its king ending on k after a walk of `walk` moves, cannot
// do what its men need within d moves, M having m: its pawns that can push
// and that no pin holds need a move of either side each (a move fills one
// square or takes one man), with its king's walk on top.
bool stale_needs_exceed(const StaleNeeds& needs, int k, int walk, int m, int d);

// The squares D's king may end a stalemate on: those it reaches within d
// king moves that the counts above leave.  M (`mater`) has m moves, D d,
// castling slack included.  The board is only read.
Bits64 stale_king_squares(const Board& b, int mater, int m, int d);

// D's pawns that can push that no pin to a king on k can hold and that a
// king ending on k does not block.
Bits64 unpinnable_pushers(const StaleNeeds& needs, int k);
