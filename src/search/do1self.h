// Selfmate and selfstalemate at depths 0 and 1.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/search_context.h"

struct AcmNode;

// Depth 0 of a self or help job: 1 when the side to move already suffers
// the job's goal (mated: in check without a legal move; stalemated: not in
// check without one), else 0.  Empties the list and sets the key slot's
// m_from to -1.  Panics for a job type without a goal side.
AnaResult do0goal(const SearchContext& ctx, const Board& b, Movelist* sol = nullptr,
                  Move* key = nullptr);

// Depth 1: is there an attacker move after which every defender move mates
// (stalemates) the attacker?  Returns 1 (goal already reached), 3 (solved in
// 1), 2 (not in 1), 126 (never) or a bound taken from the memory.
//   req:        solution list and key slot, as for do1mate;
//   list:       when given, the attacker's moves are generated into it and
//               *list_depth (when given) is set to 9999 (the list is full);
//   node_out:   receives the memory node of the position (or null); the
//               solver's own pin is released before return.
AnaResult do1selfmate(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr,
                      Movelist* list = nullptr, int* list_depth = nullptr,
                      AcmNode** node_out = nullptr);
AnaResult do1selfstale(SearchContext& ctx, Board& b, const AnaRequest* req = nullptr,
                       Movelist* list = nullptr, int* list_depth = nullptr,
                       AcmNode** node_out = nullptr);

// Defender to move, with its moves in def (at least one, check attributes
// computed): does every one of them leave the attacker mated (mate_goal)
// or stalemated?  A defence whose check attribute contradicts the goal
// fails it without being played; each defence played adds 1 to work.
bool every_defence_reaches_goal(Board& b, const Movelist& def, bool mate_goal, double& work);

// Outcomes of the calls: [0] not solved, [1] solved ("sm1", "sp1" lines).
extern uint32_t sm1_outcome[2];
extern uint32_t sp1_outcome[2];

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
// king keeps a flight after it.  Counts the test in sm1tst.
bool sm1_flights_keep(const Board& b, const Sm1Flights& ff, const Move& m);

// Counters of that test ("sm1tst" line): attacker moves tested, tests that
// met flight squares, moves discarded.
struct Sm1Filter {
    uint32_t tests;
    uint32_t esc;
    uint32_t succ;
};
extern Sm1Filter sm1tst;
