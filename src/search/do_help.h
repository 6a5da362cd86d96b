// Help play: both sides cooperate to reach the goal, and the side that
// moves first is the one that ends up mated (stalemated).
//
// The help search counts in plies: its verdicts are PlyVerdicts (solved:
// the length of the solution; not solved: the plies for which failure is
// proven; 63 plies, never).  With an even number of
// plies left the side to move is the one to suffer the goal, and the
// general recursion answers for half as many moves; with an odd number the
// side to move gives the last move.
#pragma once
#include "board/board.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/search_context.h"

// Help analysis of `plies` plies for the current (help) job type; result in
// plies.  plies <= 0: is the goal already reached?  A request is passed on
// only when `sol` or `key` is given.  The Board is unchanged on return.
PlyVerdict do_help(SearchContext& ctx, Board& b, int plies, Movelist* sol, Move* key);

// Even plies: do_ana for plies / 2 moves, its answer turned into plies.  A
// failure bound of 32 moves or more is capped at 31.
PlyVerdict help_even(SearchContext& ctx, Board& b, int plies, const AnaRequest* req);

// Odd plies: the side to move gives the last move.  A failure bound above
// `plies` is always odd and at most 63.
PlyVerdict help_odd(SearchContext& ctx, Board& b, int plies, const AnaRequest* req);

// The mate targets the moves of a help_even node (board b, in its
// analysis at depth h) are judged by: the node's own list, made now where
// the node left it for an iteration deep enough; null where none holds.
const TargetList* help_targets_for_moves(SearchContext& ctx, const Board& b, int h);

// True when after move w of a help play's node (board b, before the move)
// no mate target of the node's list is alive with m and d moves left: the
// move need not be played.  Otherwise the list after the move is made
// ready for the child, where the move is one the targets judge.
bool help_targets_skip_move(SearchContext& ctx, const Board& b, const TargetList& list, int mater,
                            const Move& w, int m, int d);
