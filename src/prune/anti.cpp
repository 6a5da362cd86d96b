/*
 * Plays the defender's candidates in list order and stops at the first that leaves the attacker
 * checkmated.
 */
#include "prune/anti.h"

#include "board/move_exec.h"
#include "movegen/move1gen.h"
#include "movegen/move_gen.h"

AntiAnswer anti_mate(PruneStats& stats, Board& b, Movelist& candidates, int attacker,
                     double& work) {
    ++stats.anti_calls;
    ++work;
    move1gen(b, candidates);
    AntiAnswer answer{nullptr, 0};
    if (ml_count(candidates) == 0) return answer;
    ++stats.anti_lists;
    for (Move* q = candidates.ml_first; q; q = q->link) {
        move_exec(b, *q);
        ++answer.played;
        ++stats.anti_moves;
        ++work;
        bool mates = false;
        // Having no reply is mate only when in check; otherwise it would be stalemate.
        if (in_check(b, attacker)) {
            ++work;
            mates = !move_gen(b, nullptr);
        }
        move_undo(b);
        if (mates) {
            ++stats.anti_succ;
            // Points into candidates, so that list must outlive the answer.
            answer.mate = q;
            return answer;
        }
    }
    return answer;
}
