// The move list of one position: slots in generation (array) order, and a
// linked list order that ordering passes rearrange.
#pragma once
#include <cstdint>
#include "board/board.h"

namespace movelist_detail {

// Moves of a queen on field (file x, rank y) of an otherwise empty board.
constexpr int queen_reach(int x, int y) {
    auto least = [](int a, int b) { return a < b ? a : b; };
    return 14 + least(x, y) + least(7 - x, y) + least(x, 7 - y) + least(7 - x, 7 - y);
}

// The most legal moves one side can have on any board the Board can hold
// (at most 16 pieces a colour, one of them the king), wherever the pieces
// stand and whatever they are; a promotion keeps the count of pieces, so
// the bound also holds for every position the search reaches.
//   - No piece but the king has more moves than a queen would have from
//     its field on an empty board: a rook or a bishop has a subset of
//     those moves, a knight at most 8, a pawn at most 12 (three target
//     fields with four promotions each), and the queen reach of any field
//     is at least 21.  Own pieces only block, opposing ones end a ray on
//     a field that was counted anyway.
//   - The pieces stand on distinct fields, so the 15 of them have at most
//     the sum of the 15 largest reaches: 4 x 27 + 11 x 25 = 383.
//   - The king has at most 8 moves: castling needs it on its home field,
//     where it has only 5 neighbours.
// The bound itself is never reached.  With fewer than 16 pieces the sum
// loses a reach of at least 21.  With 16, only queens reach their queen
// reach, and only with no own piece on their lines; but two of the 16
// stand on one rank, and one of them is a queen that the other blocks.  So
// a side has at most ML_MAX - 1 legal moves, and a generator that writes
// every candidate into the slot after the last kept move and keeps it by
// advancing (move_gen) never writes beyond the list.
constexpr int side_move_bound() {
    int reach[64] = {};
    for (int i = 0; i < 64; ++i) reach[i] = queen_reach(i % 8, i / 8);
    int sum = 0;
    for (int k = 0; k < 15; ++k) {  // the 15 largest, one by one
        int best = 0;
        for (int i = 1; i < 64; ++i)
            if (reach[i] > reach[best]) best = i;
        sum += reach[best];
        reach[best] = 0;
    }
    return sum + 8;
}

}  // namespace movelist_detail

// Every list holds every legal move of any position (see side_move_bound),
// so an overflow is a broken invariant, not a property of the input.
constexpr int ML_MAX = movelist_detail::side_move_bound();
static_assert(ML_MAX == 391);
constexpr uint32_t ML_ATTR_DONE = 1;  // ml_flags: check attributes computed

struct Movelist {
    uint32_t ml_flags;
    uint32_t ml_ckset;  // piece indices having at least one checking move
    Move* ml_end;       // one past the last filled slot
    Move* ml_first;     // head of the list order, null when empty
    Move slots[ML_MAX];

    // The links point into slots: a plain copy would point into the
    // original.  Copy with ml_copy, which relinks.
    Movelist() = default;
    Movelist(const Movelist&) = delete;
    Movelist& operator=(const Movelist&) = delete;
};

inline void ml_clear(Movelist& l) {
    l.ml_flags = 0;
    l.ml_ckset = 0;
    l.ml_end = l.slots;
    l.ml_first = nullptr;
}
inline int ml_count(const Movelist& l) { return int(l.ml_end - l.slots); }

// Empties l and makes m its only move (m may be one of l's own moves).
inline void ml_single(Movelist& l, Move m) {
    ml_clear(l);
    m.link = nullptr;
    l.slots[0] = m;
    l.ml_end = l.slots + 1;
    l.ml_first = l.slots;
}
