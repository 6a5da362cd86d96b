// The diagnostic trace of the memory operations (-D twice and more) and the
// collision report (-D once): exact texts, since they are read by people
// hunting a fault in the memory.
#include <string>

#include "acm_fixture.h"

namespace {

using at::board_of;
using at::find_move;

// White Ra1 Ke1, black Ke8, White to move: xkey fff0, hash 9a3e7610, and
// on a table of 10007 nodes the probe slots 4541, 2956, 2957, 2959, 2962,
// 2966 (worked out by hand from the hash rules).
const char* kFen = "4k3/8/8/8/8/8/8/R3K3 w - -";
const uint32_t kHash = 0x9a3e7610;
const uint32_t kSlots[6] = {4541, 2956, 2957, 2959, 2962, 2966};
const char* kDump =
    "B fff0,T---K---,--------,--------,--------,--------,--------,--------,----k---\n";

class AcmTrace : public at::AcmTest {
  protected:
    // A node of another position: same hash and xkey as the key (a
    // collision) when `collide`, else a different hash.
    void stranger(uint32_t slot, bool collide, int refs) {
        AcmNode& n = mem.tab.nodes[slot];
        n = AcmNode{};
        n.hash = collide ? kHash : 5;
        n.xkey = collide ? 0xfff0 : 0;
        n.packed[0] = 0x000c0000;  // only the white king on e1
        n.packed[7] = 0x000d0000;
        n.refs = uint8_t(refs);
    }
};

TEST_F(AcmTrace, CollisionCreationHitsNotesAndReleases) {
    mem.tab.debug = 2;
    stranger(kSlots[0], true, 0);
    stranger(kSlots[1], false, 0);
    Board a, b;
    board_of(a, kFen);
    board_of(b, "3k4/8/8/8/8/8/8/R3K3 b - -");
    Move to_e8, to_d7;
    ASSERT_TRUE(find_move(b, "d8", "e8", to_e8));
    ASSERT_TRUE(find_move(b, "d8", "d7", to_d7));

    ts::StdoutCapture cap;
    AcmNode* n = acm_search(mem, a);  // collides at p0, passes p1, creates at p2
    acm_release(mem, n);
    AcmNode* again = acm_search(mem, a);
    acm_note(mem, again, Verdict::solved_in(3), 12);
    acm_release(mem, again);
    AcmNode* seen = acm_snoop(mem, b, to_e8);
    acm_release(mem, seen);
    EXPECT_EQ(acm_snoop(mem, b, to_d7), nullptr);
    const std::string out = cap.take();

    EXPECT_EQ(n, &mem.tab.nodes[kSlots[2]]);
    EXPECT_EQ(again, n);
    EXPECT_EQ(seen, n);
    const std::string coll_tail =
        "? fff0,T---K---,--------,--------,--------,--------,--------,--------,----k---\n"
        "B fff0,----K---,--------,--------,--------,--------,--------,--------,----k---\n"
        "h=9a3e7610/  4541, i= 0, r= 0\n";
    EXPECT_EQ(out, "acm_search COLL: h=9a3e7610 cmp=1\n" + coll_tail + "acm_search CREATED:\n" +
                       kDump +
                       "h=9a3e7610/  4541, i= 0, r= 1\n"
                       "acm_release:\n" +
                       kDump +
                       "h=9a3e7610/  4541, i= 0, r= 0\n"
                       "acm_search COLL: h=9a3e7610 cmp=2\n" +
                       coll_tail + "acm_search FOUND 2:\n" + kDump +
                       "h=9a3e7610/  4541, i= 0, r= 1\n"
                       "acm_note: [0] (7,12)\n" +
                       kDump +
                       "h=9a3e7610/  4541, i= 0, r= 1\n"
                       "acm_release:\n" +
                       kDump +
                       "h=9a3e7610/  4541, i= 7, r= 0\n"
                       "acm_snoop COLL: h=9a3e7610 cmp=4\n" +
                       coll_tail + "acm_snoop FOUND 2:\n" + kDump +
                       "h=9a3e7610/  4541, i= 7, r= 1\n"
                       "acm_release:\n" +
                       kDump +
                       "h=9a3e7610/  4541, i= 7, r= 0\n"
                       "acm_snoop NOT found.\n");
    EXPECT_EQ(mem.stats.compared, 5u);
}

TEST_F(AcmTrace, CollisionsOnlyAtLevelOneAndNothingBelow) {
    Board a;
    board_of(a, kFen);
    for (int level : {0, 1}) {
        fresh(10007);
        mem.tab.debug = level;
        stranger(kSlots[0], true, 0);
        ts::StdoutCapture cap;
        acm_release(mem, acm_search(mem, a));
        const std::string out = cap.take();
        EXPECT_EQ(
            out,
            level == 0
                ? ""
                : "acm_search COLL: h=9a3e7610 cmp=1\n"
                  "? fff0,T---K---,--------,--------,--------,--------,--------,--------,----k---\n"
                  "B fff0,----K---,--------,--------,--------,--------,--------,--------,----k---\n"
                  "h=9a3e7610/  4541, i= 0, r= 0\n")
            << level;
        EXPECT_EQ(mem.stats.created, 1u);
    }
}

TEST_F(AcmTrace, FullSequencesFailOrUnlink) {
    Board a;
    board_of(a, kFen);
    mem.tab.debug = 2;
    // Every slot pinned: the look-up fails and shows the sixth slot.
    for (uint32_t s : kSlots) stranger(s, false, 1);
    ts::StdoutCapture full;
    EXPECT_EQ(acm_search(mem, a), nullptr);
    EXPECT_EQ(full.take(),
              "acm_search FAIL:\n"
              "B 0000,----K---,--------,--------,--------,--------,--------,--------,----k---\n"
              "h=       5/     5, i= 0, r= 1\n");

    // The third slot free: it is the victim, shown before it is reused.
    mem.tab.nodes[kSlots[2]].refs = 0;
    mem.tab.nodes[kSlots[2]].info = 4;
    ts::StdoutCapture evict;
    AcmNode* n = acm_search(mem, a);
    EXPECT_EQ(n, &mem.tab.nodes[kSlots[2]]);
    EXPECT_EQ(evict.take(),
              "acm_search UNLINK:\n"
              "B 0000,----K---,--------,--------,--------,--------,--------,--------,----k---\n"
              "h=       5/     5, i= 4, r= 0\n"
              "acm_search CREATED:\n" +
                  std::string(kDump) + "h=9a3e7610/  4541, i= 0, r= 1\n");
    EXPECT_EQ(mem.stats.forg[4], 1u);
    mem.tab.debug = 0;
    acm_release(mem, n);
}

TEST_F(AcmTrace, HitAtTheHomeSlotAndDiagramsFromLevelThree) {
    Board a;
    board_of(a, kFen);
    acm_release(mem, acm_search(mem, a));
    mem.tab.debug = 2;
    ts::StdoutCapture hit;
    AcmNode* n = acm_search(mem, a);
    EXPECT_EQ(hit.take(),
              "acm_search FOUND:\n" + std::string(kDump) + "h=9a3e7610/  4541, i= 0, r= 1\n");
    mem.tab.debug = 3;
    ts::StdoutCapture diagram;
    acm_release(mem, n);
    EXPECT_EQ(diagram.take(),
              "acm_release:\n"
              "B fff0\t- - - - k - - - \n"
              "\t- - - - - - - - \n"
              "\t- - - - - - - - \n"
              "\t- - - - - - - - \n"
              "\t- - - - - - - - \n"
              "\t- - - - - - - - \n"
              "\t- - - - - - - - \n"
              "\tT - - - K - - - \n"
              "h=9a3e7610/  4541, i= 0, r= 0\n");
}

}  // namespace
