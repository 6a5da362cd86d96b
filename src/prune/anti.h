// The anti test: before the defences of an attacker move are searched, can
// the defender mate the attacker at once?  Then the move never wins.
#pragma once
#include "board/board.h"
#include "movegen/movelist.h"
#include "prune/prune_state.h"

struct AntiAnswer {
    const Move* mate;  // a defence that mates the attacker (in the list), or null
    int played;        // the defences played on the board to find out
};

// Defender to move, attacker of colour `attacker`: plays the defender's mate
// candidates (move1gen, into candidates) and takes each back.  A mate found
// claims that the attacker move just made fails at every depth.  The work
// spent goes to work, the test's figures to stats.
AntiAnswer anti_mate(PruneStats& stats, Board& b, Movelist& candidates, int attacker, double& work);
