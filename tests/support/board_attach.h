// What a board of a test program (or benchmark) counts into and keeps its
// moves in, as the job's board does in its search context.
#pragma once
#include <map>
#include <memory>

#include "board/board.h"
#include "board/history.h"
#include "board/move_counters.h"

namespace ts {

// The counters every board of the test program counts into, as the job's
// board counts into its search context's (place_pieces and load_fen attach
// the board).
inline MoveCounters& test_counters() {
    static MoveCounters c;
    return c;
}

// A history for each board of the test program, kept by its address, so
// that two boards of one test may make moves side by side.
inline History& test_history(const Board& b) {
    static std::map<const Board*, std::unique_ptr<History>> kept;
    std::unique_ptr<History>& h = kept[&b];
    if (!h) h = std::make_unique<History>();
    return *h;
}
// The board keeps its moves in its history; its counters stay as they are.
inline void keep_history(Board& b) { b.history = &test_history(b); }
// The board counts into the test counters and keeps its moves in its
// history, as the job's board does in its search context.
inline void attach(Board& b) {
    b.counters = &test_counters();
    keep_history(b);
}

}  // namespace ts
