// The full legal move generator.  Legality comes from the Board's attack
// sets (datt, iatt) alone: no move is executed to test it.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/movelist.h"

// Fills the list with every legal move of the side to move, in generation
// order (pieces by descending index, then king moves, then castling), and
// returns 1 when at least one move was stored, 0 for mate or stalemate.
// With a null list it only answers whether a legal move exists.
int move_gen(const Board& b, Movelist* l);

// The number of moves move_gen would list, found by the same walk without
// storing them.  The call is counted in the board's mg.calls; the per-move
// statistics, which need the list, are not recorded.
int move_count(const Board& b);

// 1 when the pawn on field a may capture en passant onto the empty field
// to: b_ep must name the pawn behind `to`, and removing both pawns must not
// open the king's rank (king on field k) to an opposing rook or queen.
int ep_legal(const Board& b, int a, int to, int k);

// The castlings of the side to move, king side first, appended to the
// list; none when the king is in check.  The castling part of move_gen.
void castle_moves(const Board& b, Movelist& l);

// Links the slots in array order; ml_first is null for an empty list.
void ml_relink(Movelist& l);

// Empties l; with a source, copies its moves in the source's list order,
// its ml_flags and ml_ckset, and relinks l in array order.
void ml_copy(const Movelist* src, Movelist& l);

// The generator counts into the board's counters (mg, board/move_counters.h).
// Records the per-move and per-piece tables of a list made with k
// checkers (statistics level 2 and above) into st.
void mg_record_list(MoveGenStats& st, const Board& b, const Movelist& l, int k);
