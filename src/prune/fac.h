// FAC tests of a depth-2 direct mate: checking defences that no attacker
// answer to the check can itself answer with check.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"
#include "prune/prune_state.h"

// The defence remembered for fac_again and its lives; it lives in the
// search context (SearchContext::fac) and is forgotten with the job's
// statistics.
struct FacMemory {
    Move q{-1, -1, F_NONE, 0, 0, 0, 0, nullptr};
    int idx = -1;  // piece index of the defender piece that played it
    bool held = false;
    int lives = 0;
};

// The tests count into stats; fac_test and fac_again keep the defence that
// refuted in mem.  A refutation they claim holds for the whole depth-2
// iteration of a direct mate: the attacker move fails at depth 2.

// Attacker to move: king-move directions (bit per line direction) that
// cannot start a mate in 2.
uint8_t fac_kmask(PruneStats& stats, const Board& b);
// Defender to move: a refuting checking defence from its list, or null.
const Move* fac_test(FacMemory& mem, PruneStats& stats, const Board& b, const Movelist& def);
// True while a refuting defence is remembered for fac_again.
bool fac_remembered(const FacMemory& mem);
// Defender to move: true when the remembered defence refutes again.  A
// failure costs the remembered defence a life; with none left it is
// forgotten.
bool fac_again(FacMemory& mem, PruneStats& stats, const Board& b);
// Forgets the remembered defence (between jobs, with the statistics).
void fac_reset(FacMemory& mem);
