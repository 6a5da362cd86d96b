// Transposition memory: a fixed table of nodes keyed by the packed board,
// holding what is proven for a position: a verdict in moves, kept in one
// byte (memory_byte, memory_verdict).
//
// A node handed out by acm_search or acm_snoop is pinned until the caller's
// acm_release, so the positions on the current search path are never
// evicted by look-ups deeper down.
#pragma once
#include <cstdint>

#include <cstdlib>

#include "acm/acm_stats.h"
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

struct AcmTable {
    AcmNode* nodes = nullptr;  // null while nothing is allocated
    uint32_t n = 0;            // node count; 0 while nothing is allocated
    uint64_t recip = 0;        // acm_reciprocal(n), kept with n
    int debug = 0;             // ACM debug level: the largest -D level seen at a job start
    int prev_jobtype = -1;     // type of the last job that used the table, -1 none
    // Several threads use the nodes at once (-j): the table of the run,
    // lent to the others (acm_table_lend).  Every slot is then examined and
    // changed under its stripe lock, one of ACM_LOCK_STRIPES in `locks`.
    bool shared = false;
    uint8_t* locks = nullptr;
};
constexpr uint32_t ACM_LOCK_STRIPES = 1u << 16;
// Each lock has a cache line to itself: threads locking neighbouring slots
// would otherwise fight over one line.
constexpr uint32_t ACM_LOCK_SPACING = 64;

// The memory of a run: its table, which outlives the jobs, what it did
// (the job's counters and the run's totals) and what its sizing found.
// The run owns it and frees the table with it; each job's search context
// points at it.  Not copied: the table belongs to one owner.
struct AcmMemory {
    AcmTable tab;
    AcmStats stats = {};
    AcmRunTotals run = {};
    uint64_t limit = 0;               // acm_memory_limit, once read
    uint64_t alloc_cap = UINT64_MAX;  // test hook: larger allocations fail
    AcmMemory() { stats.ppp_threshold = ACM_PPP_START; }
    ~AcmMemory() {
        std::free(tab.nodes);
        std::free(tab.locks);
    }
    AcmMemory(const AcmMemory&) = delete;
    AcmMemory& operator=(const AcmMemory&) = delete;
};

// Prepares the memory before an analysis of a job of this type: allocates
// the table on first use, wipes it when the job type changed (its results
// answer another question).
void acm_init_job(AcmMemory& m, int& flags, int jobtype);
// Node of the current position, pinned (created with info 0 if new), or
// null when all six probed slots are pinned.
AcmNode* acm_search(AcmMemory& m, const Board& b);
// Pinned node of the position after move mv of the side to move, or null;
// never creates.
AcmNode* acm_snoop(AcmMemory& m, const Board& b, const Move& mv);
// What acm_snoop finds, without keeping the node: true with its verdict
// when the position after mv is there.  A shared table is read without a
// pin.
bool acm_snoop_verdict(AcmMemory& m, const Board& b, const Move& mv, Verdict& known);
// Starts loading the slots a look-up of the position after move mv will
// examine first, so that the look-up after executing mv finds them in the
// cache.  Changes nothing and counts nothing.
void acm_prefetch_after(const AcmMemory& m, const Board& b, const Move& mv);
// The first slot that look-up examines (a table must exist).
uint32_t acm_slot_after(const AcmMemory& m, const Board& b, const Move& mv);
// What the node holds (fails within 0 when nothing is known).
// A table shared by threads may raise the byte meanwhile: it is read whole.
inline Verdict acm_verdict(const AcmNode& node) {
    return memory_verdict(__atomic_load_n(&node.info, __ATOMIC_RELAXED));
}
// Raises the node's verdict to v when v's byte is larger; cost is the work
// spent on the result.  Null: no effect.
void acm_note(AcmMemory& m, AcmNode* node, Verdict v, double cost);
// Ends one use of the node.  Null: no effect.
// Written out here: a search releases a node for nearly every look-up.
[[noreturn]] void acm_release_unpinned();
void acm_release_trace(const AcmMemory& m, const AcmNode& node);
void acm_release_shared(const AcmMemory& m, AcmNode* node);
inline void acm_release(const AcmMemory& m, AcmNode* node) {
    if (!node) return;
    if (m.tab.shared) return acm_release_shared(m, node);
    if (node->refs == 0) acm_release_unpinned();
    --node->refs;
    if (m.tab.debug >= 2) acm_release_trace(m, *node);
}
// One more use of a node already pinned.  Null: no effect.
void acm_pin(const AcmMemory& m, AcmNode* node);
// Lets threads search `from`'s table at once: from now on it is locked
// slot by slot.  False when the locks cannot be allocated.
bool acm_table_share(AcmMemory& from);
// Gives `to` the nodes of the shared table of `from`, with counters of its
// own; `to` neither clears nor frees them (acm_table_forget_loan).
void acm_table_lend(const AcmMemory& from, AcmMemory& to);
// Ends the sharing of the lender's table (the borrowers are done).
void acm_table_unshare(AcmMemory& from);
// A borrower that is to search with a table of its own again.
void acm_table_forget_loan(AcmMemory& to);

// Accounts for a result taken from the memory, as verdict v (statistics
// only).
void acm_note_used(AcmMemory& m, Verdict v);
