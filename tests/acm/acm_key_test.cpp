// The key and hash of memory positions and the probe sequence.  Expected
// values were worked out by hand (with a separate script) from the rules:
// shift-xor chain with K = 0x5A5A5A5A over the eight packed words.
#include <cstring>
#include <set>
#include <vector>

#include "acm/acm_key.h"
#include "acm_fixture.h"

namespace {

using at::board_of;
using at::sq;

TEST(AcmKey, PackedWordsHashAndXkeyOfFixedPositions) {
    struct Case {
        const char* fen;
        uint32_t w[8];
        uint16_t xkey;
        uint32_t hash;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
         {0x846ca648, 0x22222222, 0, 0, 0, 0, 0x33333333, 0x957db759},
         0xffff,
         0xb828c087},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -",
         {0x800c0008, 0, 0, 0, 0, 0, 0, 0x900d0009},
         0x00f9,
         0x8836f2e0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6",
         {0xc0000, 0, 0, 0, 0x23000, 0, 0, 0xd0000},
         0x0c70,
         0x9aa55db8},
    };
    for (const Case& c : cases) {
        Board b;
        board_of(b, c.fen);
        uint32_t w[8];
        acm_packed_words(b, w);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], c.w[i]) << c.fen << " word " << i;
        EXPECT_EQ(acm_xkey_of(b), c.xkey) << c.fen;
        EXPECT_EQ(acm_hash(w, acm_xkey_of(b)), c.hash) << c.fen;
    }
}

TEST(AcmKey, ProbeSequenceStepsOneTwoThreeFourAfterTheJump) {
    struct Case {
        uint32_t h, n;
        uint32_t p[ACM_PROBES];
    } cases[] = {
        {0xb828c087u, 10007, {7214, 5748, 5749, 5751, 5754, 5758}},
        {0x12345678u, 1009, {641, 636, 637, 639, 642, 646}},
        // Small tables wrap around and may probe a slot twice.
        {0xffffffffu, 7, {3, 1, 2, 4, 0, 4}},
        {5, 7, {5, 5, 6, 1, 4, 1}},
        // Tables of one to three nodes: a step may wrap more than once.
        {0xffffffffu, 1, {0, 0, 0, 0, 0, 0}},
        {0xfffffffeu, 2, {0, 1, 0, 0, 1, 1}},
        {0xfffffffdu, 3, {1, 1, 2, 1, 1, 2}},
        // A table larger than the hash: no jump; one near 2^32 wraps past it.
        {1000, 4000000007u, {1000, 1000, 1001, 1003, 1006, 1010}},
        {0xfffffffau, 4294967291u, {4294967290u, 4294967290u, 0, 2, 5, 9}},
    };
    for (const Case& c : cases) {
        uint32_t p[ACM_PROBES];
        acm_probe_slots(c.h, c.n, p);
        for (int i = 0; i < ACM_PROBES; ++i) EXPECT_EQ(p[i], c.p[i]) << c.h << " probe " << i;
    }
}

// The six slots as the look-ups walk them, one at a time.
void run_slots(uint32_t h, uint32_t n, uint64_t r, uint32_t p[ACM_PROBES]) {
    AcmProbeRun run(h, n, r);
    p[0] = run.slot;
    for (int i = 1; i < ACM_PROBES; ++i) {
        run.next();
        p[i] = run.slot;
    }
}

// The slots from the reciprocal agree with those from the division, for
// tables from one node to the largest and hashes at both ends of the range
// and near multiples of the table size, where a quotient off by one shows.
TEST(AcmKey, ReciprocalSlotsEqualDividedSlots) {
    const uint32_t sizes[] = {1,           2,           3,        4,           7,
                              1000,        1009,        10007,    1100977,     4194301,
                              33554393u,   0x7fffffffu, 1u << 31, 4000000007u, 4294967291u,
                              0xfffffffeu, 0xffffffffu};
    uint64_t seed = 0x9e3779b97f4a7c15u;
    int checked = 0;
    for (uint32_t n : sizes) {
        const uint64_t r = acm_reciprocal(n);
        std::vector<uint32_t> hashes = {1, 2, n - 1, n, n + 1, 0xfffffffeu, 0xffffffffu};
        for (uint32_t k : {2u, 3u, 1000u, 4294u})
            if (uint64_t(n) * k <= 0xffffffffu) {
                hashes.push_back(n * k - 1);
                hashes.push_back(n * k);
            }
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            hashes.push_back(uint32_t(seed >> 32));
        }
        for (uint32_t h : hashes) {
            uint32_t want[ACM_PROBES], got[ACM_PROBES];
            acm_probe_slots(h, n, want);
            run_slots(h, n, r, got);
            ASSERT_EQ(acm_quotient(h, n, r), h / n) << "h " << h << " n " << n;
            for (int j = 0; j < ACM_PROBES; ++j)
                ASSERT_EQ(got[j], want[j]) << "h " << h << " n " << n << " probe " << j;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30000);
}

// Words whose chain value equals the xkey: the hash would be 0, the mark
// of an empty slot.  The last word is solved for from the first seven.
void words_hashing_to_xkey(uint32_t w[8], uint16_t xkey) {
    for (int i = 0; i < 7; ++i) w[i] = 0x01234567u * uint32_t(i + 1);
    uint32_t x = w[0] + ACM_HASH_K, h = x;
    for (int i = 1; i < 7; ++i) {
        x = (w[i] ^ (x >> 3)) + ACM_HASH_K;
        h = (h << 3) ^ x;
    }
    w[7] = ((h ^ xkey) - ACM_HASH_K) ^ (x >> 3);
}

class AcmKeyNode : public at::AcmTest {};

TEST_F(AcmKeyNode, HashEqualToXkeyIsStoredAsOne) {
    Board b;
    board_clear(b);
    b.tomove = 1;
    const uint16_t xkey = acm_xkey_of(b);
    uint32_t w[8];
    words_hashing_to_xkey(w, xkey);
    w[7] ^= 0x10000;
    EXPECT_NE(acm_hash(w, xkey), 1u) << "a neighbouring key hashes normally";
    w[7] ^= 0x10000;
    ASSERT_EQ(acm_hash(w, xkey), 1u);

    std::memcpy(b.b_packed, w, sizeof w);  // the key only reads the packed bytes
    AcmNode* n = acm_search(mem, b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->hash, 1u);
    acm_note(mem, n, Verdict::solved_in(3), 10);
    acm_release(mem, n);
    AcmNode* again = acm_search(mem, b);
    EXPECT_EQ(again, n) << "the slot is not taken for empty";
    EXPECT_EQ(acm_verdict(*again), Verdict::solved_in(3));
    acm_release(mem, again);
}

TEST_F(AcmKeyNode, SideToMoveEpAndEachCastlingRightMakeDifferentPositions) {
    const char* fens[] = {
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq -",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R b KQkq -",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w Qkq -",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kkq -",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQq -",
        "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQk -",
        // White to move after ...d7-d5 and Black to move after d2-d4 on one
        // board: their e.p. fields are one rank apart.
        "4k3/8/8/2PpP3/2pP4/8/8/4K3 w - d6",
        "4k3/8/8/2PpP3/2pP4/8/8/4K3 b - d3",
    };
    std::set<AcmNode*> nodes;
    std::set<uint16_t> xkeys;
    for (const char* f : fens) {
        Board b;
        board_of(b, f);
        xkeys.insert(acm_xkey_of(b));
        AcmNode* n = acm_search(mem, b);
        ASSERT_NE(n, nullptr);
        nodes.insert(n);
    }
    EXPECT_EQ(xkeys.size(), std::size(fens));
    EXPECT_EQ(nodes.size(), std::size(fens));
    EXPECT_EQ(mem.stats.created, std::size(fens));
    EXPECT_EQ(mem.stats.found_search, 0u);
}

TEST_F(AcmKeyNode, MoveNumbersAreNoPartOfTheKey) {
    Board a, b;
    board_of(a, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w Q - 17 60");
    AcmNode* n = acm_search(mem, a);
    EXPECT_EQ(acm_search(mem, b), n);
    EXPECT_EQ(n->refs, 2);
}

}  // namespace
