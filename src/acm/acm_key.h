// The key of a memory position and its hash: the eight words of the packed
// board, plus xkey (side to move, e.p. target, castling rights).  The hash
// is a cheap shift-xor chain, so move execution keeps no incremental hash.
#pragma once
#include <cstdint>
#include <cstring>

#include "board/board.h"

constexpr uint32_t ACM_HASH_K = 0x5A5A5A5A;
constexpr int ACM_PROBES = 6;

// Word w of the packed board: squares 8w..8w+7, square 8w+k in bits 4k..4k+3.
inline void acm_packed_words(const Board& b, uint32_t w[8]) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The words are the packed bytes as they lie in memory.
    std::memcpy(w, b.b_packed, 32);
#else
    for (int i = 0; i < 8; ++i) {
        const uint8_t* p = b.b_packed + 4 * i;
        w[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
#endif
}

// The e.p. field alone fixes the side to move (a rank-5 pawn for White, a
// rank-4 pawn for Black), yet the shifted sum below maps White-to-move with
// an e.p. pawn on some rank-5 field and Black-to-move with one on the field
// below it to the same word.  Both can stand on one board, so the Black
// case with an e.p. target is marked by bit 15, which no other key uses.
constexpr uint16_t ACM_XKEY_BLACK_EP = 0x8000;

constexpr uint16_t acm_xkey(int ep, int tomove, int castle_white, int castle_black) {
    uint32_t x = uint32_t(uint16_t(ep)) << 4;
    x += uint32_t(tomove) << 8;
    x |= uint32_t(castle_black) << 2 | uint32_t(castle_white);
    if (tomove == 1 && ep >= 0) x ^= ACM_XKEY_BLACK_EP;
    return uint16_t(x);
}
static_assert(acm_xkey(-1, 0, 3, 3) == 0xFFFF && acm_xkey(-1, 1, 0, 0) == 0x00F0);
static_assert(acm_xkey(field_at(4, 4), 0, 0, 0) == 0x0C80);
static_assert(acm_xkey(field_at(4, 3), 1, 0, 0) != acm_xkey(field_at(4, 4), 0, 0, 0));

inline uint16_t acm_xkey_of(const Board& b) {
    return acm_xkey(b.b_ep, b.tomove, b.b_castle[0], b.b_castle[1]);
}

// Hash of a key; never 0, since 0 marks an empty slot.
constexpr uint32_t acm_hash(const uint32_t w[8], uint16_t xkey) {
    // The chain written out: a look-up hashes on every move.
    uint32_t x = w[0] + ACM_HASH_K;
    uint32_t h = x;
    x = (w[1] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[2] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[3] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[4] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[5] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[6] ^ (x >> 3)) + ACM_HASH_K;
    h = (h << 3) ^ x;
    x = (w[7] ^ (x >> 3)) + ACM_HASH_K;
    h ^= x;
    h ^= xkey;
    return h ? h : 1;
}

// The six slots a look-up examines, for a table of n nodes: h mod n, then
// h / n further on, then steps of 1, 2, 3 and 4, all modulo n.  Only the
// first two need the quotient: below n, a step of at most 4 wraps with
// subtractions (more than one only in a table of fewer than 4 nodes).
// The plain form of the sequence: the look-ups walk it with AcmProbeRun,
// which the tests hold to this one.
inline void acm_probe_slots(uint32_t h, uint32_t n, uint32_t p[ACM_PROBES]) {
    const uint32_t q = h / n;
    uint64_t s = h - q * n;
    p[0] = uint32_t(s);
    s += q;
    if (s >= n) s = q < n ? s - n : s % n;
    p[1] = uint32_t(s);
    for (int i = 2; i < ACM_PROBES; ++i) {
        s += uint64_t(i - 1);
        while (s >= n) s -= n;
        p[i] = uint32_t(s);
    }
}

// The quotient h / n by a multiplication: with r = acm_reciprocal(n), the
// high word of r * h is h / n exactly for every 32-bit h and every n >= 2
// (r is 2^64 / n rounded up, and its error times h stays below 2^64 / n).
// A look-up is on the search path for every move; a division is not cheap.
constexpr uint64_t acm_reciprocal(uint32_t n) { return n >= 2 ? UINT64_MAX / n + 1 : 0; }

inline uint32_t acm_quotient(uint32_t h, uint32_t n, uint64_t r) {
    if (n < 2) return h;
    return uint32_t((static_cast<unsigned __int128>(r) * h) >> 64);
}
static_assert(acm_reciprocal(1009) == UINT64_MAX / 1009 + 1 && acm_reciprocal(1) == 0);

// The same sequence one slot at a time, with the table's reciprocal of n:
// most look-ups end at the first or second slot, so the others are only
// worked out when they are reached.
struct AcmProbeRun {
    uint32_t q, n;
    uint32_t slot;  // the slot of probe `probe`
    int probe;

    AcmProbeRun(uint32_t h, uint32_t size, uint64_t r)
        : q(acm_quotient(h, size, r)), n(size), slot(h - q * size), probe(0) {}

    // Moves on to the next probe (at most ACM_PROBES - 1 times).
    void next() {
        ++probe;
        uint64_t s = slot;
        if (probe == 1) {
            s += q;
            if (s >= n) s = q < n ? s - n : s % n;
        } else {
            s += uint64_t(probe - 1);
            while (s >= n) s -= n;
        }
        slot = uint32_t(s);
    }
};
