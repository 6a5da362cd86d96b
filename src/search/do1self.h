// Selfmate and selfstalemate at depths 0 and 1.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/search_context.h"

struct AcmNode;

// Depth 0 of a self or help job: solved in 0 when the side to move already
// suffers the job's goal (mated: in check without a legal move;
// stalemated: not in check without one), else fails within 0.  Empties the list and sets the key
// slot's m_from to -1.  Panics for a job type without a goal side.
Verdict do0goal(SearchContext& ctx, const Board& b, Movelist* sol = nullptr, Move* key = nullptr);

// Depth 1: is there an attacker move after which every defender move mates
// (stalemates) the attacker?  Solved in 0 (goal already reached), solved
// in 1, fails within 1, never, or a bound taken from the memory.
//   req:        solution list and key slot, as for do1mate;
//   list:       when given, the attacker's moves are generated into it and
//               *list_depth (when given) is set to 9999 (the list is full);
//   node_out:   receives the memory node of the position (or null); the
//               solver's own pin is released before return.
Verdict do1selfmate(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr,
                    Movelist* list = nullptr, int* list_depth = nullptr,
                    AcmNode** node_out = nullptr);
Verdict do1selfstale(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr,
                     Movelist* list = nullptr, int* list_depth = nullptr,
                     AcmNode** node_out = nullptr);

// Defender to move, with its moves in def (at least one, check attributes
// computed): does every one of them leave the attacker mated (mate_goal)
// or stalemated?  A defence whose check attribute contradicts the goal
// fails it without being played; each defence played adds 1 to work.
bool every_defence_reaches_goal(SearchContext& ctx, Board& b, const Movelist& def, bool mate_goal,
                                double& work);

// The outcomes of the calls are counted in the context's statistics
// (sm1_outcome, sp1_outcome).

// Flight-square test of the selfmate in 1: before an attacker move is
// executed, can the defender's king certainly answer it with a step that
// does not mate?  Prepared once per position from the attack sets.
struct Sm1Flights {
    int k;               // defender's king field
    int ak;              // attacker's king field
    int def;             // defender's colour
    uint32_t amask;      // attacker's piece indices
    unsigned free_sq;    // area squares (bits 0..7) not attacked now
    unsigned xfree;      // of those, the ones a line piece could reach with one piece fewer
    unsigned single;     // area squares guarded by exactly one piece and no x-ray
    uint32_t xset;       // the line pieces behind xfree
    uint32_t singleset;  // the single guards
};
void sm1_flights_prepare(const Board& b, Sm1Flights& ff);
// False when move m (of the side to move) cannot be a key: the defender's
// king keeps a flight after it.  Counts the test in `count`.
bool sm1_flights_keep(const Board& b, const Sm1Flights& ff, const Move& m, Sm1Filter& count);
