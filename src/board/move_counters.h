// The counters of the moves generated and made on a board.  A Board points
// at the counters of the job it serves (Board::counters); the generators
// (movegen/) and move execution count into them, the statistics report
// prints and clears them.  A board without counters counts nothing.
#pragma once
#include <cstdint>

// Counters of a full generator (move_gen, and in the same layout the
// lone-piece generator).  calls is counted at every call; the move and
// piece tables only at statistics level 2 and above, for calls with a
// list.  Index k is the number of checkers (0, 1, 2), figures are 0..5.
struct MoveGenStats {
    uint32_t calls[3][2];              // [k][side]
    uint32_t moves_by_fig[6];          // by the figure on the origin field
    uint32_t moves_by_side[3][2][6];   // [k][side][figure]
    uint32_t moves_by_idx[3][32][6];   // [k][m_idx][figure]
    uint32_t pieces_by_idx[3][32][6];  // own pieces present: [k][index][figure]
};

// Counters of the mate-move generator, per side to move.
struct Move1genStats {
    uint32_t calls[2];
    uint32_t empty[2];        // calls stopped by the flight analysis
    uint32_t expl_pieces[2];  // pieces whose destinations came from the table
    uint32_t expl_moves[2];
    uint32_t impl_pieces[2];  // pieces whose destinations were scanned
    uint32_t impl_moves[2];
};

// Moves made, per piece index and per colour and figure of the mover.
struct MoveCounts {
    uint32_t by_idx[32];
    uint32_t by_fig[2][6];
};

struct MoveCounters {
    uint32_t exec = 0;      // executed moves; never cleared, read as differences
    MoveCounts made = {};   // cleared with the job's statistics
    MoveGenStats mg = {};   // the full generator ("mg")
    MoveGenStats mgl = {};  // the lone-piece generator ("mG")
    Move1genStats m1g = {};
};
