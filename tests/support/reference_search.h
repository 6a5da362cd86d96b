// A plain full-width search for the current job type that knows none of
// the analysis's tests: every move of both sides, no pruning, no memory.
// Tests judge the analysis against it.
#pragma once

#include <set>
#include <string>

#include "board/board.h"
#include "board/move_exec.h"
#include "board_setup.h"
#include "input/job.h"
#include "movegen/move_gen.h"

namespace ts {

using Keys = std::set<std::string>;

inline bool goal_mate() { return job.job_flags & JF_MATE; }
inline bool self_type() { return job.job_flags & JF_SELF; }
inline bool help_type() { return job.job_flags & JF_HELP; }

// The side to move suffers the goal now.
inline bool goal_now(const Board& b) {
    return side_in_check(b) == goal_mate() && !move_gen(b, nullptr);
}

inline bool ref_wins(Board& b, int n);

// Attacker move m reaches the goal within n moves: forced for the direct
// and self types, with the opponent's help for help play.
inline bool ref_move_wins(Board& b, const Move& m, int n) {
    const int def = b.tomove ^ 1;
    move_exec(b, m);
    Movelist replies;
    bool ok;
    if (!move_gen(b, &replies)) {
        ok = !self_type() && !help_type() && king_attacked(b, def) == goal_mate();
    } else {
        // Forced play needs every reply answered, help play one.
        ok = !help_type();
        for (const Move* q = replies.ml_first; q && ok != help_type(); q = q->link) {
            move_exec(b, *q);
            if ((self_type() || help_type()) && goal_now(b))
                ok = true;
            else if (self_type() && !move_gen(b, nullptr))
                ok = false;
            else
                ok = n > 1 && ref_wins(b, n - 1);
            move_undo(b);
        }
    }
    move_undo(b);
    return ok;
}

inline bool ref_wins(Board& b, int n) {
    Movelist mine;
    move_gen(b, &mine);
    for (const Move* m = mine.ml_first; m; m = m->link)
        if (ref_move_wins(b, *m, n)) return true;
    return false;
}

inline Keys ref_keys(Board& b, int n) {
    Keys k;
    Movelist mine;
    move_gen(b, &mine);
    for (const Move* m = mine.ml_first; m; m = m->link)
        if (ref_move_wins(b, *m, n)) k.insert(coord_text(b, *m));
    return k;
}

// A self or help attacker that already suffers the goal has won in 0 moves.
inline bool ref_won_already(const Board& b) { return (self_type() || help_type()) && goal_now(b); }

}  // namespace ts
