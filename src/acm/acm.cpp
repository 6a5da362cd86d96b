// The operations on memory nodes: look-up with creation, probing the
// position after a move, storing results, pinning and releasing.
#include "acm/acm.h"

#include <cstdio>
#include <cstring>

#include <sched.h>

#include "acm/acm_dump.h"
#include "acm/acm_key.h"
#include "board/tables.h"
#include "board/verify.h"
#include "ground/options.h"
#include "ground/panic.h"

namespace {

// One pass over all 32 bytes, without a branch per word: the boards met
// under an equal hash and key word are nearly always the same.
bool same_board(const uint32_t a[8], const uint32_t b[8]) {
    uint64_t x[4], y[4];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

void set_code(uint32_t w[8], int pos64, unsigned code) {
    const int shift = 4 * (pos64 & 7);
    w[pos64 >> 3] = (w[pos64 >> 3] & ~(15u << shift)) | code << shift;
}

void found_trace(const AcmMemory& m, const char* op, int probe, const AcmNode& nd) {
    if (probe == 0)
        std::printf("%s FOUND:\n", op);
    else
        std::printf("%s FOUND %d:\n", op, probe);
    acm_node_dump(m, nd, true);
}

// Takes a stripe lock.  It is held for a few loads and stores; a thread
// that waits longer than that waits for a holder the system has put aside
// (more threads than free cores), and gives its core away meanwhile.
void stripe_lock(uint8_t* lock) {
    for (int spins = 0; __atomic_test_and_set(lock, __ATOMIC_ACQUIRE);)
        while (__atomic_load_n(lock, __ATOMIC_RELAXED)) {
            if (++spins < 64) {
                __builtin_ia32_pause();
            } else {
                sched_yield();
                spins = 0;
            }
        }
}

// Holds the stripe lock of a slot of a shared table while it lives.  The
// look-ups are made for both kinds of table (Shared), so that the table of
// one thread pays no test per slot.
template <bool Shared>
struct SlotLock {
    SlotLock(const AcmTable&, const AcmNode&) {}
};
template <>
struct SlotLock<true> {
    uint8_t* lock;
    SlotLock(const AcmTable& t, const AcmNode& nd)
        : lock(&t.locks[uint32_t(&nd - t.nodes) % ACM_LOCK_STRIPES * ACM_LOCK_SPACING]) {
        stripe_lock(lock);
    }
    ~SlotLock() { __atomic_clear(lock, __ATOMIC_RELEASE); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;
};

// The lock of a single node, taken only in a shared table.
struct NodeLock {
    uint8_t* lock;
    NodeLock(const AcmTable& t, const AcmNode& nd)
        : lock(t.shared ? &t.locks[uint32_t(&nd - t.nodes) % ACM_LOCK_STRIPES * ACM_LOCK_SPACING]
                        : nullptr) {
        if (lock) stripe_lock(lock);
    }
    ~NodeLock() {
        if (lock) __atomic_clear(lock, __ATOMIC_RELEASE);
    }
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;
};

// True when slot nd, met at the given probe, holds the position (h, w,
// xkey); it is then pinned once more and counted in `found`.  Another
// position under the same hash and key word is a collision, reported at
// debug level 1.
bool holds(AcmMemory& m, AcmNode& nd, uint32_t h, const uint32_t w[8], uint16_t xkey, int probe,
           const char* op, uint32_t& found) {
    if (nd.hash != h || nd.xkey != xkey) return false;
    // Only threads sharing the table pin one node this often; the position
    // is then looked for further on, as another one.
    if (nd.refs == UINT8_MAX) return false;
    ++m.stats.compared;
    if (!same_board(nd.packed, w)) {
        if (m.tab.debug >= 1) acm_collision_report(m, op, h, w, xkey, nd);
        return false;
    }
    ++nd.refs;
    ++found;
    if (m.tab.debug >= 2) found_trace(m, op, probe, nd);
    return true;
}

// Threads that share the table read the key words of a slot without its
// lock (seems_to_hold), so each is stored whole.
AcmNode* create(AcmMemory& m, AcmNode& nd, uint32_t h, const uint32_t w[8], uint16_t xkey) {
    __atomic_store_n(&nd.hash, h, __ATOMIC_RELAXED);
    for (int i = 0; i < 8; ++i) __atomic_store_n(&nd.packed[i], w[i], __ATOMIC_RELAXED);
    __atomic_store_n(&nd.xkey, xkey, __ATOMIC_RELAXED);
    __atomic_store_n(&nd.info, uint8_t(0), __ATOMIC_RELAXED);
    nd.refs = 1;
    ++m.stats.created;
    if (m.tab.debug >= 2) {
        std::printf("acm_search CREATED:\n");
        acm_node_dump(m, nd, true);
    }
    return &nd;
}

// The byte of v; a verdict longer than a byte holds is a fault.
uint8_t checked_byte(Verdict v, const char* op) {
    if (v.moves() >= ACM_INFOS / 2) panic("%s: verdict of %d moves out of range", op, v.moves());
    return memory_byte(v);
}

// -p: the first positions proven to have a solution of each new length.
// The threshold is a memory byte: below it, solutions are not reported.
void ppp_note(AcmMemory& m, const AcmNode& nd, Verdict v) {
    AcmStats& s = m.stats;
    const int byte = memory_byte(v);
    if (byte < s.ppp_threshold) return;
    if (byte > s.ppp_threshold) {
        s.ppp_threshold = byte;
        s.ppp_count = 0;
    }
    ++s.ppp_count;
    if (s.ppp_count <= opt.ppp_level) {
        std::printf("PPP %3d+ [%2u] for\n", v.moves(), unsigned(s.ppp_count));
        acm_node_dump(m, nd, false);
        if (acm_verdict(nd).moves() >= 6) std::fflush(stdout);
    }
    if (s.ppp_count >= opt.ppp_level) {
        s.ppp_count = 0;
        s.ppp_threshold = memory_byte(Verdict::solved_in(v.moves() + 1));
    }
}

// The key (w, xkey) and hash of the position after move m of the side to
// move, built on copies: the Board stays untouched.  A double step sets the
// e.p. target always, or (as_executed) as execution does: only when an
// enemy pawn stands beside it.
uint32_t key_after(const Board& b, const Move& m, bool as_executed, uint32_t w[8], uint16_t& xkey) {
    acm_packed_words(b, w);
    int castle[2] = {b.b_castle[0], b.b_castle[1]};
    int ep = -1;
    const int c = b.tomove, o = c ^ 1;
    const int from = m.m_from, to = m.m_to;
    const int fig = b.b_f[from].f_f;
    const unsigned code = packed_code(m.m_fig, c);

    set_code(w, b.b_f[from].pos64, 0);
    if (castle[c] != 0) {
        if (fig == F_KING)
            castle[c] = 0;
        else if (fig == F_ROOK && from == castle_rook[c])
            castle[c] &= ~1;
        else if (fig == F_ROOK && from == castle_rook[c + 2])
            castle[c] &= ~2;
    }
    const Field& dest = b.b_f[to];
    if (dest.f_c == o) {
        if (castle[o] != 0 && dest.f_f == F_ROOK) {
            if (to == castle_rook[o])
                castle[o] &= ~1;
            else if (to == castle_rook[o + 2])
                castle[o] &= ~2;
        }
        set_code(w, dest.pos64, code);
    } else {
        set_code(w, dest.pos64, code);
        const int diff = to - from;
        if (fig == F_KING && (diff == 2 || diff == -2)) {
            const int corner = diff == 2 ? to + 1 : to - 2;
            const int passed = diff == 2 ? to - 1 : to + 1;
            set_code(w, b.b_f[corner].pos64, 0);
            set_code(w, b.b_f[passed].pos64, packed_code(F_ROOK, c));
        } else if (fig == F_PAWN && (diff == 15 || diff == 17 || diff == -15 || diff == -17)) {
            set_code(w, b.b_f[to - pawn_fwd[c]].pos64, 0);
        } else if (fig == F_PAWN && (diff == 32 || diff == -32)) {
            // Unlike execution, which sets the target only when an enemy
            // pawn can take, so such a snoop may miss an existing node.
            const Field& r = b.b_f[to + 1];
            const Field& l = b.b_f[to - 1];
            if (!as_executed || (r.f_c == o && r.f_f == F_PAWN) || (l.f_c == o && l.f_f == F_PAWN))
                ep = to;
        }
    }
    xkey = acm_xkey(ep, o, castle[0], castle[1]);
    return acm_hash(w, xkey);
}

// In a shared table, without the lock: does slot nd seem to hold the
// position?  Only a hint, taken while another thread may be writing the
// slot (each word is read whole, not the slot): a slot that seems to is
// locked and asked again (holds) before it is used, and one that does not
// seem to is passed over as a slot that does not hold it.  So a look-up
// takes a lock only where it finds the position, and the threads reading
// the same slots do not take turns for them.
bool seems_to_hold(const AcmNode& nd, uint32_t h, const uint32_t w[8], uint16_t xkey) {
    if (__atomic_load_n(&nd.hash, __ATOMIC_RELAXED) != h) return false;
    if (__atomic_load_n(&nd.xkey, __ATOMIC_RELAXED) != xkey) return false;
    uint32_t diff = 0;
    for (int i = 0; i < 8; ++i) diff |= __atomic_load_n(&nd.packed[i], __ATOMIC_RELAXED) ^ w[i];
    return diff == 0;
}

// The slots of the run of a shared table that seem to hold the position
// (seems_to_hold), each judged under its lock by at(slot, probe) until it
// returns true; false when none did.  The scan ends at the first free
// slot, as the locked one does.
template <class At>
bool scan_shared(AcmMemory& m, const uint32_t w[8], uint16_t xkey, uint32_t h, At at) {
    AcmProbeRun run(h, m.tab.n, m.tab.recip);
    for (int i = 0; i < ACM_PROBES; ++i) {
        if (i > 0) run.next();
        AcmNode& nd = m.tab.nodes[run.slot];
        if (__atomic_load_n(&nd.hash, __ATOMIC_RELAXED) == 0) return false;
        if (!seems_to_hold(nd, h, w, xkey)) continue;
        const SlotLock<true> lock(m.tab, nd);
        if (at(nd, i)) return true;
    }
    return false;
}

// The slot of the run that holds the position, pinned under its lock;
// null when none does.
AcmNode* find_shared(AcmMemory& m, const uint32_t w[8], uint16_t xkey, uint32_t h, const char* op,
                     uint32_t& found) {
    AcmNode* got = nullptr;
    scan_shared(m, w, xkey, h, [&](AcmNode& nd, int probe) {
        if (holds(m, nd, h, w, xkey, probe, op, found)) got = &nd;
        return got != nullptr;
    });
    return got;
}

template <bool Shared>
AcmNode* search_in(AcmMemory& m, const uint32_t w[8], uint16_t xkey, uint32_t h) {
    if (Shared)
        if (AcmNode* nd = find_shared(m, w, xkey, h, "acm_search", m.stats.found_search)) return nd;
    AcmProbeRun run(h, m.tab.n, m.tab.recip);
    AcmNode* candidate = nullptr;
    for (int i = 0; i < ACM_PROBES; ++i) {
        if (i > 0) run.next();
        AcmNode& nd = m.tab.nodes[run.slot];
        const SlotLock<Shared> lock(m.tab, nd);
        if (nd.hash == 0) return create(m, nd, h, w, xkey);
        if (holds(m, nd, h, w, xkey, i, "acm_search", m.stats.found_search)) return &nd;
        if (!candidate && nd.refs == 0) candidate = &nd;
    }

    AcmNode& last = m.tab.nodes[run.slot];  // the sixth slot
    if (!candidate) {
        if (m.tab.debug >= 2) {
            std::printf("acm_search FAIL:\n");
            acm_node_dump(m, last, true);
        }
        return nullptr;
    }
    // The sixth slot goes first when it holds strictly less proven work.
    // In a shared table the slots may have changed since they were seen:
    // the victim is taken only if it is still free.
    AcmNode* pick = candidate;
    {
        const SlotLock<Shared> lock(m.tab, last);
        if (last.refs == 0 && last.info < __atomic_load_n(&candidate->info, __ATOMIC_RELAXED))
            pick = &last;
    }
    AcmNode& victim = *pick;
    const SlotLock<Shared> lock(m.tab, victim);
    if (victim.refs != 0) return nullptr;
    ++m.stats.evicted;
    ++m.stats.forg[victim.info];
    if (m.tab.debug >= 2) {
        std::printf("acm_search UNLINK:\n");
        acm_node_dump(m, victim, true);
    }
    return create(m, victim, h, w, xkey);
}

// The verdict of the position in a shared table, read under the slot's
// lock without pinning the node: a pin and its release would write the
// node's line twice, and each write takes the line away from every other
// thread that reads it.
bool peek_shared(AcmMemory& m, const uint32_t w[8], uint16_t xkey, uint32_t h, Verdict& known) {
    return scan_shared(m, w, xkey, h, [&](const AcmNode& nd, int) {
        if (nd.hash != h || nd.xkey != xkey) return false;
        ++m.stats.compared;
        if (!same_board(nd.packed, w)) return false;
        ++m.stats.found_snoop;
        known = acm_verdict(nd);
        return true;
    });
}

template <bool Shared>
AcmNode* snoop_in(AcmMemory& m, const uint32_t w[8], uint16_t xkey, uint32_t h) {
    if (Shared) return find_shared(m, w, xkey, h, "acm_snoop", m.stats.found_snoop);
    AcmProbeRun run(h, m.tab.n, m.tab.recip);
    for (int i = 0; i < ACM_PROBES; ++i) {
        if (i > 0) run.next();
        AcmNode& nd = m.tab.nodes[run.slot];
        const SlotLock<Shared> lock(m.tab, nd);
        if (nd.hash == 0) break;
        if (holds(m, nd, h, w, xkey, i, "acm_snoop", m.stats.found_snoop)) return &nd;
    }
    if (m.tab.debug >= 2) std::printf("acm_snoop NOT found.\n");
    return nullptr;
}

}  // namespace

AcmNode* acm_search(AcmMemory& m, const Board& b) {
    ++m.stats.searches;
    m.run.overhead += 1.0;
    if (m.tab.n == 0) return nullptr;

    uint32_t w[8];
    acm_packed_words(b, w);
    const uint16_t xkey = acm_xkey_of(b);
    const uint32_t h = acm_hash(w, xkey);
    return m.tab.shared ? search_in<true>(m, w, xkey, h) : search_in<false>(m, w, xkey, h);
}

AcmNode* acm_snoop(AcmMemory& m, const Board& b, const Move& mv) {
    ++m.stats.snoops;
    m.run.overhead += 1.0;
    if (opt.debug > 0) board_verify(b, CheckPoint::BeforeSnoop, true);

    uint32_t w[8];
    uint16_t xkey;
    const uint32_t h = key_after(b, mv, false, w, xkey);
    if (opt.debug > 0) board_verify(b, CheckPoint::AfterSnoop, true);
    if (m.tab.n == 0) return nullptr;

    return m.tab.shared ? snoop_in<true>(m, w, xkey, h) : snoop_in<false>(m, w, xkey, h);
}

bool acm_snoop_verdict(AcmMemory& m, const Board& b, const Move& mv, Verdict& known) {
    if (!m.tab.shared) {
        AcmNode* node = acm_snoop(m, b, mv);
        if (!node) return false;
        known = acm_verdict(*node);
        acm_release(m, node);
        return true;
    }
    ++m.stats.snoops;
    m.run.overhead += 1.0;
    uint32_t w[8];
    uint16_t xkey;
    const uint32_t h = key_after(b, mv, false, w, xkey);
    return m.tab.n != 0 && peek_shared(m, w, xkey, h, known);
}

uint32_t acm_slot_after(const AcmMemory& m, const Board& b, const Move& mv) {
    if (m.tab.n == 0) panic("acm_slot_after: no table");
    uint32_t w[8];
    uint16_t xkey;
    return AcmProbeRun(key_after(b, mv, true, w, xkey), m.tab.n, m.tab.recip).slot;
}

void acm_prefetch_after(const AcmMemory& m, const Board& b, const Move& mv) {
    if (m.tab.n == 0) return;
    uint32_t w[8];
    uint16_t xkey;
    AcmProbeRun run(key_after(b, mv, true, w, xkey), m.tab.n, m.tab.recip);
    // The first slot settles most look-ups; the second starts the run of
    // the other five.
    __builtin_prefetch(&m.tab.nodes[run.slot], 1);
    run.next();
    __builtin_prefetch(&m.tab.nodes[run.slot], 1);
}

void acm_note(AcmMemory& m, AcmNode* node, Verdict v, double cost) {
    if (!node) return;
    const uint8_t byte = checked_byte(v, "acm_note");
    if (m.tab.debug >= 2) {
        std::printf("acm_note: [%u] (%u,%.0f)\n", unsigned(node->info), unsigned(byte), cost);
        acm_node_dump(m, *node, true);
    }
    {
        const NodeLock lock(m.tab, *node);
        const uint8_t was = node->info;
        if (byte <= was) return;
        __atomic_store_n(&node->info, byte, __ATOMIC_RELAXED);
        if (was != 0) ++m.stats.upgr[was];
    }
    ++m.stats.made[byte];
    m.stats.cost[byte] += cost;
    if (v.solved() && opt.ppp_level >= 1) ppp_note(m, *node, v);
}

void acm_release_unpinned() { panic("acm_release: node not pinned"); }

void acm_release_shared(const AcmMemory& m, AcmNode* node) {
    const NodeLock lock(m.tab, *node);
    if (node->refs == 0) acm_release_unpinned();
    --node->refs;
}

void acm_pin(const AcmMemory& m, AcmNode* node) {
    if (!node) return;
    const NodeLock lock(m.tab, *node);
    ++node->refs;
}

bool acm_table_share(AcmMemory& from) {
    if (!from.tab.locks) {
        from.tab.locks = static_cast<uint8_t*>(std::calloc(ACM_LOCK_STRIPES, ACM_LOCK_SPACING));
        // The table's pages not yet written are given their memory now, by
        // one thread: the first store into a page that the threads have
        // read makes the system stop every one of them to change their
        // page maps.  (The first share of each table; its stores change no
        // value.)
        auto* bytes = reinterpret_cast<volatile uint8_t*>(from.tab.nodes);
        const size_t size = size_t(from.tab.n) * sizeof(AcmNode);
        for (size_t i = 0; i < size; i += 4096) bytes[i] = bytes[i];
    }
    from.tab.shared = from.tab.locks != nullptr;
    return from.tab.shared;
}

void acm_table_lend(const AcmMemory& from, AcmMemory& to) {
    to.tab = from.tab;
    to.tab.debug = 0;
}

void acm_table_unshare(AcmMemory& from) { from.tab.shared = false; }

void acm_table_forget_loan(AcmMemory& to) {
    if (to.tab.shared) to.tab = AcmTable{};
}

void acm_release_trace(const AcmMemory& m, const AcmNode& node) {
    std::printf("acm_release:\n");
    acm_node_dump(m, node, true);
}

void acm_note_used(AcmMemory& m, Verdict v) {
    const uint8_t byte = checked_byte(v, "acm_note_used");
    ++m.stats.used[byte];
    m.run.saved += m.stats.made[byte] ? m.stats.cost[byte] / m.stats.made[byte] : 1.0;
}
