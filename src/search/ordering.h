// Ordering of the replies of the side to move: ordering values and the
// stable descending sort of the list order.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"
#include "movegen/movelist.h"

// Material values by figure (pawn .. king).
inline constexpr int piece_value[6] = {1, 3, 3, 5, 9, 0};

// By square (pos64): 5 on the corners, 3 on the other edge squares, 0 inside.
constexpr std::array<int8_t, 64> make_edge_rank() {
    std::array<int8_t, 64> t{};
    for (int p = 0; p < 64; ++p) {
        const bool fe = (p & 7) == 0 || (p & 7) == 7;
        const bool re = (p >> 3) == 0 || (p >> 3) == 7;
        t[p] = int8_t(fe && re ? 5 : (fe || re) ? 3 : 0);
    }
    return t;
}
inline constexpr std::array<int8_t, 64> edge_rank = make_edge_rank();
static_assert(edge_rank[0] == 5 && edge_rank[63] == 5 && edge_rank[8] == 3 && edge_rank[9] == 0);

// Orders the list for a search with n moves to go and returns the count
// the caller adds to its generated moves: 0 when n < 2 or the list holds
// fewer than two moves (nothing is done), otherwise the work spent.
int order_att_moves(int n, const Board& b, Movelist& l);

// The ordering analysis for n >= 3 moves to go: values from the other
// side's mobility and king area, the checks, captures and threats of each
// move, then ml_sort_rdx.  Returns 4 after sorting, 0 for a list of fewer
// than two moves.  Panics when the side not to move is in check.
int ana_att_moves(int n, const Board& b, Movelist& l);

// The quick evaluator: check attributes (if not yet computed), val from
// checks, captures and king safety, val2 = 0, then ml_sort_rdx.
void order_simple(const Board& b, Movelist& l);

// Sorts the list order by val, largest first, equal values keeping their
// order: insertion for up to six moves, a keyed insertion up to twelve,
// a linked radix sort beyond.
void ml_sort_rdx(Movelist& l);

// Links m into the chain from head, kept sorted by val, largest first; m
// goes behind the moves of equal value already there.
inline void sorted_insert(Move*& head, Move* m) {
    if (!head || m->val > head->val) {
        m->link = head;
        head = m;
        return;
    }
    Move* q = head;
    while (q->link && q->link->val >= m->val) q = q->link;
    m->link = q->link;
    q->link = m;
}
