// The goal bound of help play: a proof, without a move made, that no mate
// (stalemate) can come about within the moves each side has left.
//
// M is the side that gives the last move, D the side that suffers it; m
// and d are the moves each has left.  The goal position has D's king on
// some square k it can reach within d king moves, and every flight of k
// either blocked by a D piece or attacked by M; for a mate k is attacked
// too.  Every distance counted is an empty-board distance
// (search/goal_distance.h), so the moves a piece needs are never
// overestimated: captures, pins and interpositions are all left out, and
// a bound that says "out of reach" is always true.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "board/board.h"
#include "search/stale_bound.h"

// True when no goal position can be reached with at most m moves of side
// `mater` and d moves of the other, on the board as it is (either side to
// move).  The board is only read.  A stalemate's counts of D's men ask the
// gauge, where one is given, which of them to make (stale_bound.h).
bool goal_out_of_reach(const Board& b, int mater, int m, int d, bool mate_goal,
                       StaleGauge* gauge = nullptr);

// What the bound has done in a job, per pair of budgets (index m + d - 2,
// m = 1..3, d = m - 1 or m): positions tested and proven out of reach.
// A pair where it rarely proves anything is no longer asked: the bound
// costs more there than it saves.
struct HelpBoundGauge {
    uint32_t tests[6] = {}, cuts[6] = {};
    StaleGauge stale;
};

// The bound's verdicts on positions met before.  Help play reaches the same
// position by many move orders and again in each deeper iteration, and
// the memory keeps nothing of a node the bound has settled; the verdict
// depends only on the pieces, which sides may castle, the pawn that may be
// taken e.p. (a stalemate's count of D's pawns reads it), the side giving
// the last move, the two budgets and the goal, so a slot keyed by all of
// those holds for any job.  One table per search context (a thread's own),
// made at its first use; a slot is overwritten by the next position that
// hashes to it.
struct HelpBoundCache {
    struct Slot {
        uint64_t pieces[4];  // the board's b_packed
        uint32_t tag;        // budgets, sides, goal and verdict; 0: empty
    };
    static constexpr int BITS = 16;
    Slot* slots = nullptr;

    HelpBoundCache() = default;
    HelpBoundCache(const HelpBoundCache&) = delete;
    HelpBoundCache& operator=(const HelpBoundCache&) = delete;
    ~HelpBoundCache() { std::free(slots); }
};

// goal_out_of_reach, answered from the cache where it can be.
bool goal_out_of_reach(HelpBoundCache& cache, const Board& b, int mater, int m, int d,
                       bool mate_goal, StaleGauge* gauge = nullptr);
