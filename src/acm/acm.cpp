// The operations on memory nodes: look-up with creation, probing the
// position after a move, storing results, pinning and releasing.
#include "acm/acm.h"

#include <cstdio>
#include <cstring>

#include "acm/acm_dump.h"
#include "acm/acm_key.h"
#include "acm/acm_stats.h"
#include "acm/acm_table.h"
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

void found_trace(const char* op, int probe, const AcmNode& nd) {
    if (probe == 0)
        std::printf("%s FOUND:\n", op);
    else
        std::printf("%s FOUND %d:\n", op, probe);
    acm_node_dump(nd, true);
}

// True when slot nd, met at the given probe, holds the position (h, w,
// xkey); it is then pinned once more and counted in `found`.  Another
// position under the same hash and key word is a collision, reported at
// debug level 1.
bool holds(AcmNode& nd, uint32_t h, const uint32_t w[8], uint16_t xkey, int probe, const char* op,
           uint32_t& found) {
    if (nd.hash != h || nd.xkey != xkey) return false;
    ++acm_stats.compared;
    if (!same_board(nd.packed, w)) {
        if (acm_tab.debug >= 1) acm_collision_report(op, h, w, xkey, nd);
        return false;
    }
    ++nd.refs;
    ++found;
    if (acm_tab.debug >= 2) found_trace(op, probe, nd);
    return true;
}

AcmNode* create(AcmNode& nd, uint32_t h, const uint32_t w[8], uint16_t xkey) {
    nd.hash = h;
    std::memcpy(nd.packed, w, sizeof nd.packed);
    nd.xkey = xkey;
    nd.info = 0;
    nd.refs = 1;
    ++acm_stats.created;
    if (acm_tab.debug >= 2) {
        std::printf("acm_search CREATED:\n");
        acm_node_dump(nd, true);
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
void ppp_note(const AcmNode& nd, Verdict v) {
    AcmStats& s = acm_stats;
    const int byte = memory_byte(v);
    if (byte < s.ppp_threshold) return;
    if (byte > s.ppp_threshold) {
        s.ppp_threshold = byte;
        s.ppp_count = 0;
    }
    ++s.ppp_count;
    if (s.ppp_count <= opt.ppp_level) {
        std::printf("PPP %3d+ [%2u] for\n", v.moves(), unsigned(s.ppp_count));
        acm_node_dump(nd, false);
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

}  // namespace

AcmNode* acm_search(const Board& b) {
    ++acm_stats.searches;
    acm_run.overhead += 1.0;
    if (acm_tab.n == 0) return nullptr;

    uint32_t w[8];
    acm_packed_words(b, w);
    const uint16_t xkey = acm_xkey_of(b);
    const uint32_t h = acm_hash(w, xkey);
    AcmProbeRun run(h, acm_tab.n, acm_tab.recip);

    AcmNode* candidate = nullptr;
    for (int i = 0; i < ACM_PROBES; ++i) {
        if (i > 0) run.next();
        AcmNode& nd = acm_tab.nodes[run.slot];
        if (nd.hash == 0) return create(nd, h, w, xkey);
        if (holds(nd, h, w, xkey, i, "acm_search", acm_stats.found_search)) return &nd;
        if (!candidate && nd.refs == 0) candidate = &nd;
    }

    AcmNode& last = acm_tab.nodes[run.slot];  // the sixth slot
    if (!candidate) {
        if (acm_tab.debug >= 2) {
            std::printf("acm_search FAIL:\n");
            acm_node_dump(last, true);
        }
        return nullptr;
    }
    // The sixth slot goes first when it holds strictly less proven work.
    AcmNode& victim = (last.refs == 0 && last.info < candidate->info) ? last : *candidate;
    ++acm_stats.evicted;
    ++acm_stats.forg[victim.info];
    if (acm_tab.debug >= 2) {
        std::printf("acm_search UNLINK:\n");
        acm_node_dump(victim, true);
    }
    return create(victim, h, w, xkey);
}

AcmNode* acm_snoop(const Board& b, const Move& m) {
    ++acm_stats.snoops;
    acm_run.overhead += 1.0;
    if (opt.debug > 0) board_verify(b, CheckPoint::BeforeSnoop, true);

    uint32_t w[8];
    uint16_t xkey;
    const uint32_t h = key_after(b, m, false, w, xkey);
    if (opt.debug > 0) board_verify(b, CheckPoint::AfterSnoop, true);
    if (acm_tab.n == 0) return nullptr;

    AcmProbeRun run(h, acm_tab.n, acm_tab.recip);
    for (int i = 0; i < ACM_PROBES; ++i) {
        if (i > 0) run.next();
        AcmNode& nd = acm_tab.nodes[run.slot];
        if (nd.hash == 0) break;
        if (holds(nd, h, w, xkey, i, "acm_snoop", acm_stats.found_snoop)) return &nd;
    }
    if (acm_tab.debug >= 2) std::printf("acm_snoop NOT found.\n");
    return nullptr;
}

uint32_t acm_slot_after(const Board& b, const Move& m) {
    if (acm_tab.n == 0) panic("acm_slot_after: no table");
    uint32_t w[8];
    uint16_t xkey;
    return AcmProbeRun(key_after(b, m, true, w, xkey), acm_tab.n, acm_tab.recip).slot;
}

void acm_prefetch_after(const Board& b, const Move& m) {
    if (acm_tab.n == 0) return;
    uint32_t w[8];
    uint16_t xkey;
    AcmProbeRun run(key_after(b, m, true, w, xkey), acm_tab.n, acm_tab.recip);
    // The first slot settles most look-ups; the second starts the run of
    // the other five.
    __builtin_prefetch(&acm_tab.nodes[run.slot], 1);
    run.next();
    __builtin_prefetch(&acm_tab.nodes[run.slot], 1);
}

void acm_note(AcmNode* node, Verdict v, double cost) {
    if (!node) return;
    const uint8_t byte = checked_byte(v, "acm_note");
    if (acm_tab.debug >= 2) {
        std::printf("acm_note: [%u] (%u,%.0f)\n", unsigned(node->info), unsigned(byte), cost);
        acm_node_dump(*node, true);
    }
    if (byte <= node->info) return;
    ++acm_stats.made[byte];
    acm_stats.cost[byte] += cost;
    if (node->info != 0) ++acm_stats.upgr[node->info];
    node->info = byte;
    if (v.solved() && opt.ppp_level >= 1) ppp_note(*node, v);
}

void acm_release(AcmNode* node) {
    if (!node) return;
    if (node->refs == 0) panic("acm_release: node not pinned");
    --node->refs;
    if (acm_tab.debug >= 2) {
        std::printf("acm_release:\n");
        acm_node_dump(*node, true);
    }
}

void acm_note_used(AcmNode*, Verdict v) {
    const uint8_t byte = checked_byte(v, "acm_note_used");
    ++acm_stats.used[byte];
    acm_run.saved += acm_stats.made[byte] ? acm_stats.cost[byte] / acm_stats.made[byte] : 1.0;
}
