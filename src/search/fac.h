// FAC tests of a depth-2 direct mate: checking defences that no attacker
// answer to the check can itself answer with check.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"

// Attacker to move: king-move directions (bit per line direction) that
// cannot start a mate in 2.
uint8_t fac_kmask(const Board& b);
// Defender to move: a refuting checking defence from its list, or null.
const Move* fac_test(const Board& b, const Movelist& def);
// True while a refuting defence is remembered for fac_again.
bool fac_remembered();
// Defender to move: true when the remembered defence refutes again.  A
// failure costs the remembered defence a life; with none left it is
// forgotten.
bool fac_again(const Board& b);
// Forgets the remembered defence (between jobs, with the statistics).
void fac_reset();
