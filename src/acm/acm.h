// Transposition memory: a fixed table of nodes keyed by the packed board,
// holding what is proven for a position: a verdict in moves, kept in one
// byte (memory_byte, memory_verdict).
//
// A node handed out by acm_search or acm_snoop is pinned until the caller's
// acm_release, so the positions on the current search path are never
// evicted by look-ups deeper down.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "ground/verdict.h"

struct AcmNode {
    uint32_t hash;       // hash of the key; 0 marks an empty slot
    uint32_t packed[8];  // copy of b_packed
    uint16_t xkey;       // side to move, e.p. target, castling rights
    uint8_t info;        // memory_byte of the verdict proven; 0 = nothing known
    uint8_t refs;        // pin count; a pinned node is never evicted
};
static_assert(sizeof(AcmNode) == 40);

// Prepares the memory before an analysis of a job of this type: allocates
// the table on first use, wipes it when the job type changed (its results
// answer another question).
void acm_init_job(int& flags, int jobtype);
// Node of the current position, pinned (created with info 0 if new), or
// null when all six probed slots are pinned.
AcmNode* acm_search(const Board& b);
// Pinned node of the position after move m of the side to move, or null;
// never creates.
AcmNode* acm_snoop(const Board& b, const Move& m);
// Starts loading the slots a look-up of the position after move m will
// examine first, so that the look-up after executing m finds them in the
// cache.  Changes nothing and counts nothing.
void acm_prefetch_after(const Board& b, const Move& m);
// The first slot that look-up examines (a table must exist).
uint32_t acm_slot_after(const Board& b, const Move& m);
// What the node holds (fails within 0 when nothing is known).
inline Verdict acm_verdict(const AcmNode& node) { return memory_verdict(node.info); }
// Raises the node's verdict to v when v's byte is larger; cost is the work
// spent on the result.  Null: no effect.
void acm_note(AcmNode* node, Verdict v, double cost);
// Ends one use of the node.  Null: no effect.
void acm_release(AcmNode* node);
// Accounts for a result taken from the memory, as verdict v (statistics
// only).
void acm_note_used(AcmNode* node, Verdict v);
