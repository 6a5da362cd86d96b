// Result word and request record shared by every analysis.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"

// Bit 0: solved.  result >> 1: moves (solved: length of the shortest
// solution; not solved: largest depth proven to fail, NEVER = at no depth).
using AnaResult = uint32_t;
constexpr int NEVER = 63;  // the failure depth of a goal that cannot be reached
constexpr AnaResult ana_word(int moves, bool solved) {
    return AnaResult(moves << 1) | (solved ? 1u : 0u);
}
constexpr AnaResult ANA_SOLVED = 1;
constexpr AnaResult ANA_NEVER = ana_word(NEVER, false);
static_assert(ANA_NEVER == 126);
constexpr bool ana_solved(AnaResult r) { return r & 1; }
constexpr int ana_moves(AnaResult r) { return int(r >> 1); }

// Help play counts plies, the other analyses count moves.  A result in
// moves as the same result in plies, and a result in plies as moves (an odd
// ply count rounds down); the moves that span a number of plies.
constexpr AnaResult ana_in_plies(AnaResult r) { return ana_word(2 * ana_moves(r), ana_solved(r)); }
constexpr AnaResult ana_in_moves(AnaResult r) { return ana_word(ana_moves(r) / 2, ana_solved(r)); }
constexpr int moves_spanning(int plies) { return (plies + 1) / 2; }
static_assert(ana_in_plies(ana_word(3, true)) == ana_word(6, true));
static_assert(ana_in_moves(ana_word(7, false)) == ana_word(3, false) && moves_spanning(7) == 4);

struct RefuTab;

struct AnaRequest {
    Movelist* sol_list;  // receives every key at the shortest depth, or null
    Move* key_move;      // receives one key, or null
    RefuTab* refu;       // refutation table of the top level, or null
};

// Hands a key found by a solver to the request: the key slot gets a copy
// without its link (the solver's list dies with it), the solution list
// collects it.  False when no further key is wanted.
inline bool ana_take_key(const AnaRequest* req, const Move& m) {
    if (!req) return false;
    if (req->key_move) {
        *req->key_move = m;
        req->key_move->link = nullptr;
    }
    if (!req->sol_list) return false;
    *req->sol_list->ml_end++ = m;
    return true;
}
