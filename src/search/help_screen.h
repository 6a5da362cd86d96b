// The flight screen of a helpmate's next-to-last ply.  The side to be
// mated makes its last move, and after it the mate-move generator looks
// for mate candidates of the other side; most of those positions have
// none, because the king keeps flights that no piece of the mating side
// could take away with one move.  The screen reads those flights once, in
// the position before the move, and proves for each move that does not
// touch them that the generator would find nothing after it: such a move
// is not executed.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "ground/verdict.h"

struct FlightScreen {
    bool armed;           // some move may be screened out
    bool kings;           // a king move may be
    bool skip_elsewhere;  // a move that lands outside the king's area
    uint8_t skip_onto;    // bit k: a move that lands on area square k
    unsigned free;        // the FREE squares of the king (area bits, with the king's own)
    unsigned owned;       // the figures the mating side owns or may promote to
    int king;             // field of the king to be mated
};

// Reads the flights of the side to move's king.  The side to move is the
// one to be mated, with one move of each side left.
void flight_screen_prepare(FlightScreen& fs, const Board& b);

// True when move w of the side to move, taken from a list with its check
// attributes, provably leaves the other side no mate candidate; e is then
// the answer the last ply would give (2: no mate in one ply, or never when
// the mating side is left with its bare king).  The board is only read.
bool flight_screen_skips(const FlightScreen& fs, const Board& b, const Move& w, PlyVerdict& e);

// The mobility screen of a helpstalemate's last ply.  The side giving the
// last move must leave the other side without a move.  A piece of the
// other side that can move now and is not pinned keeps a move after a
// move that neither leaves nor enters its exposed squares: its own (a
// capture), the line through it and its king (a pin comes about only by a
// piece arriving on that line or leaving it) and, for a pawn, its step and
// capture squares (a figure's targets do not count: a piece arriving there
// may be taken, one leaving leaves the square free).  Such a last move
// cannot stalemate (or it checks) and is not executed.
constexpr int MOBILE_UNITS = 4;
struct MobileScreen {
    int units;                       // pieces found, at most MOBILE_UNITS
    int16_t unit[MOBILE_UNITS];      // their fields
    uint64_t exposed[MOBILE_UNITS];  // their exposed squares (0 = a1)
};

// Finds the mobile pieces of the side not to move; the side to move gives
// the last move.
void mobile_screen_prepare(MobileScreen& ms, const Board& b);

// True when after move w of the side to move the other side is in check or
// still has a legal move.  The board is only read.
bool mobile_screen_skips(const MobileScreen& ms, const Board& b, const Move& w);

// True when no move of the side to move can stalemate: no piece of it can
// touch the exposed squares of every piece found with one move.  The last
// ply then fails without a move made.
bool mobile_screen_settles(const MobileScreen& ms, const Board& b);

// The same reading one ply higher, at the stalemated side's (D's) last
// move.  A piece of D that can move now and is not pinned keeps that move
// and stays unpinned after a move of D (not of its king) that neither
// leaves nor enters its exposed squares, nor lands on one of its first
// steps;
// the last move must then touch it.  The pieces a move of D leaves
// untouched index a table, built once per position, of the sets no move
// of the other side can touch all at once: such a move of D is not
// executed.
struct StaleScreen {
    int units;                            // pieces found, at most MOBILE_UNITS
    int16_t unit[MOBILE_UNITS];           // their fields
    uint64_t exposed[MOBILE_UNITS];       // squares (0 = a1) a move may touch them on
    uint64_t blocked_from[MOBILE_UNITS];  // ... and the first steps, for a move of D
    uint16_t settled;                     // bit S: no move of the other side touches all of set S
};

// Reads the pieces of the side to move (D), which has its last move; the
// other side gives the last move of a helpstalemate.
void stale_screen_prepare(StaleScreen& ss, const Board& b);

// True when after move w of the side to move no last move of the other
// side can stalemate; e is then what the last ply would answer.  The board
// is only read.
bool stale_screen_skips(const StaleScreen& ss, const Board& b, const Move& w, PlyVerdict& e);
