// The move list of one position: 222 slots in generation (array) order,
// and a linked list order that ordering passes rearrange.
#pragma once
#include <cstdint>
#include "board/board.h"

constexpr int ML_MAX = 222;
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
