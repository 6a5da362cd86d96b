// The moves made on a board, kept for their undo: per move the position as
// it was before it.  The search owns the history of the board it plays on
// (SearchContext::history); the board points at it (Board::history).
#pragma once
#include <cstdint>

#include "board/board.h"
#include "ground/limits.h"

// Moves made at once whose positions a history keeps: one bit each in
// History::held.
constexpr int SNAP_PLIES = 64;

// Undo has no other way back than the kept positions: they cover every move
// a run makes at once.  A move beyond them (only a test can make one)
// panics.
static_assert(SNAP_PLIES >= MAX_MOVES_MADE && SNAP_PLIES <= 64);

// A position as it was before a move, for its undo: the 64 playing fields,
// rank by rank, and the Board's members from tomove to b_sliders.
struct alignas(64) PosSnap {
    Field row[8][8];
    uint8_t books[BOOK_BYTES];
};

struct History {
    int depth = 0;  // moves made and not yet taken back
    // Bit d: snap[d] holds the position now reached at depth d.  The
    // siblings of a move start from the same position, so only the first
    // of them has to save it.
    uint64_t held = 0;
    // The position before each move made and not taken back: undo copies
    // it back instead of walking the attack lines of the move a second
    // time.  Written before it is read, so a run that makes few moves
    // touches little of it.
    PosSnap snap[SNAP_PLIES];
};

// Moves made on the board and not yet taken back.
inline int moves_made(const Board& b) { return b.history ? b.history->depth : 0; }

// The position at the present depth changes other than by a move: the
// snapshots of it and of every deeper position no longer hold it.  Any
// change of the fields or of the members from tomove to b_sliders between
// move_exec and move_undo must call it (put_piece, take_piece and
// swap_piece do).
inline void board_snap_drop(Board& b) {
    History* const h = b.history;
    if (h && h->depth < SNAP_PLIES) h->held &= (uint64_t(1) << h->depth) - 1;
}
