// Check attributes: exactness against executing the move, the attribute
// kinds, and the checks-first list order.
#include <random>

#include "movegen/check_attr.h"
#include "movegen_fixture.h"

using namespace mgtest;

namespace {

// Links the list from its last slot to its first, an order unlike the
// array order.
void link_backwards(Movelist& l) {
    // Puts each slot in front of the ones before it and overwrites all links: slots 0, 1, 2 become
    // the list 2, 1, 0. The slots themselves do not move.
    Move* head = nullptr;
    for (Move* m = l.slots; m != l.ml_end; ++m) {
        m->link = head;
        head = m;
    }
    l.ml_first = head;
}

// Every move of every position along random games: the attribute says
// "check" exactly when the executed move leaves the opposing king attacked.
TEST(CheckAttr, AgreesWithExecutedMoves) {
    static Board b;
    // The fixed seed and the plain modulo below make the walk repeatable, since the standard
    // prescribes the numbers mt19937 delivers.
    std::mt19937 rng(2024);
    const std::vector<PerftRecord> data = perft_data();
    ASSERT_FALSE(data.empty());
    long positions = 0, moves = 0, mismatches = 0;
    // Indexed by m_attr & CK_ANY, so the check bits must fit into the lowest four. Combinations
    // are counted separately: a direct contact check does not add to seen[CK_DIRECT].
    long seen[16] = {};
    for (size_t g = 0; g < data.size(); ++g) {
        ASSERT_TRUE(load_fen(b, data[g].fen.c_str()));
        if (!playable(b)) continue;
        // Declared outside the loop because the same number of moves must be undone afterwards.
        int played = 0;
        for (; played < 12; ++played) {
            Movelist l;
            // Ends the game when there is no move, which also keeps ml_count from being 0 in the
            // modulo further down.
            if (!move_gen(b, &l)) break;
            ml_ck_attr(b, l);
            ++positions;
            for (const Move* m = l.ml_first; m; m = m->link) {
                const unsigned attr = m->m_attr & CK_ANY;
                // The text is made before the move is executed, while the board is still the one
                // the move belongs to.
                const std::string text = coord_text(b, *m);
                move_exec(b, *m);
                // After move_exec the other side is to move, so b.tomove names the king that the
                // move may have put in check.
                const bool gives = king_attacked(b, b.tomove);
                move_undo(b);
                ++moves;
                ++seen[attr];
                // Compares only whether there is a check; the kinds are left to the Kinds test.
                // Every mismatch is counted, but just the first ten are printed.
                if (gives != (attr != 0) && ++mismatches <= 10)
                    ADD_FAILURE() << data[g].fen << " after " << played << " random moves: " << text
                                  << " attr " << attr << ", check " << gives;
            }
            // Picks from the slot array and not from the linked list, so the order made by
            // ml_ck_attr has no influence on the course of the game.
            move_exec(b, l.slots[rng() % unsigned(ml_count(l))]);
        }
        while (played-- > 0) move_undo(b);
    }
    EXPECT_EQ(mismatches, 0);
    // These lower bounds keep the test from passing on a walk that was too short or hardly met any
    // checks.
    EXPECT_GT(positions, 3000);
    // The walk met every kind of check.
    EXPECT_GT(seen[CK_DIRECT], 1000);
    EXPECT_GT(seen[CK_DISCOVERED], 10);
    EXPECT_GT(seen[CK_DIRECT | CK_CONTACT], 100);
    EXPECT_GT(seen[CK_DIRECT | CK_DISCOVERED], 0);
}

struct AttrCase {
    const char* what;
    const char* fen;
    const char* move;
    // The full set of kinds expected; 0 means the move gives no check.
    unsigned attr;
};

TEST(CheckAttr, Kinds) {
    // CK_DIRECT covers a check by the moved piece, by the piece promoted to and by the castling
    // rook. CK_CONTACT is added for a line piece next to the king, but not for the pawn on d7
    // beside e8. In the first e.p. case both d5 and e5 become empty, which opens the rank from a5
    // to h5; in the second the pawn lands on e6 and blocks the file again, so 0 is expected.
    const AttrCase cases[] = {
        {"queen takes the piece next to the king on its line", "4k3/4n3/8/8/8/8/4Q3/K7 w - -",
         "e2e7", CK_DIRECT | CK_CONTACT},
        {"queen checks from a distance", "4k3/4n3/8/8/8/8/4Q3/K7 w - -", "e2b5", CK_DIRECT},
        {"queen moves without check", "4k3/4n3/8/8/8/8/4Q3/K7 w - -", "e2e3", 0},
        {"knight check", "4k3/8/8/8/4N3/8/8/K7 w - -", "e4f6", CK_DIRECT},
        {"knight move without check", "4k3/8/8/8/4N3/8/8/K7 w - -", "e4c5", 0},
        {"pawn move without check", "4k3/8/8/3P4/8/8/8/K7 w - -", "d5d6", 0},
        {"pawn check", "4k3/8/3P4/8/8/8/8/K7 w - -", "d6d7", CK_DIRECT},
        {"castling, the rook checks on its file", "5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", CK_DIRECT},
        {"castling, the rook checks past the king's field", "8/8/8/8/8/8/8/R3K1k1 w Q -", "e1c1",
         CK_DIRECT},
        {"e.p. empties the rank between rook and king", "8/8/8/R2Pp2k/8/8/8/K7 w - e6", "d5e6",
         CK_EP},
        {"e.p. on the king's file: the capturing pawn closes it again",
         "4k3/8/8/3Pp3/8/8/8/K3R3 w - e6", "d5e6", 0},
        {"rook leaves the diagonal in front of its bishop", "4k3/3R4/8/8/B7/8/8/K7 w - -", "d7d1",
         CK_DISCOVERED},
        {"... and checks as well from next to the king", "4k3/3R4/8/8/B7/8/8/K7 w - -", "d7d8",
         CK_DIRECT | CK_DISCOVERED | CK_CONTACT},
        {"bishop next to the king leaves the file of its rook", "4k3/4B3/8/8/8/8/8/K3R3 w - -",
         "e7d6", CK_DISCOVERED},
        {"pawn leaves the diagonal of its queen", "7k/8/8/8/8/2P5/8/Q6K w - -", "c3c4",
         CK_DISCOVERED},
        {"pawn moves along the file of its rook", "7k/8/8/8/8/8/7P/K6R w - -", "h2h4", 0},
        {"promotion to a knight without check", "2k5/4P3/8/8/8/8/8/K7 w - -", "e7e8n", 0},
        {"promotion to a knight checks", "8/4P3/3k4/8/8/8/8/K7 w - -", "e7e8n", CK_DIRECT},
        {"promotion with capture next to the king", "2kr4/4P3/8/8/8/8/8/K7 w - -", "e7d8q",
         CK_DIRECT | CK_CONTACT},
        {"promotion to a queen checks past an empty field", "2k5/4P3/8/8/8/8/8/K7 w - -", "e7e8q",
         CK_DIRECT},
        {"promotion to a rook checks along the rank", "7k/4P3/8/8/8/8/8/K7 w - -", "e7e8r",
         CK_DIRECT},
        {"promotion to a bishop checks nothing on the rank", "7k/4P3/8/8/8/8/8/K7 w - -", "e7e8b",
         0},
        {"promotion to a queen checks down the vacated file", "8/4P3/8/8/4k3/8/8/K7 w - -", "e7e8q",
         CK_DIRECT},
        // Boards on which the side to move already attacks the king (not
        // reachable in play): a line piece that leaves a line of its own
        // kind in front of another still uncovers it.
        {"rook leaves the file in front of its rook", "4k3/8/8/8/4R3/8/8/K3R3 w - -", "e4a4",
         CK_DISCOVERED},
        {"bishop leaves the diagonal in front of its bishop", "4k3/8/8/1B6/B7/8/8/K7 w - -", "b5a6",
         CK_DISCOVERED},
        {"queen leaves the file in front of its rook", "4k3/8/8/8/4Q3/8/8/K3R3 w - -", "e4h1",
         CK_DISCOVERED},
    };
    static Board b;
    for (const AttrCase& c : cases) {
        ASSERT_TRUE(load_fen(b, c.fen)) << c.fen;
        Movelist l;
        move_gen(b, &l);
        ml_ck_attr(b, l);
        const Move* m = find_move(b, l, c.move);
        // The next line dereferences m, so a move that was not found has to stop the test here.
        ASSERT_NE(m, nullptr) << c.what << ": " << c.move;
        // Compares the whole set, so a superfluous kind fails just like a missing one.
        EXPECT_EQ(m->m_attr & CK_ANY, c.attr) << c.what << ": " << c.move;
    }
}

TEST(CheckAttr, ChecksFirstInArrayOrder) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "4k3/8/8/8/8/8/3N4/R3K2R w KQ -"));
    Movelist l;
    move_gen(b, &l);
    // A list order unlike the array order must not matter.
    link_backwards(l);
    ml_ck_attr(b, l);
    // Built from the slots in two passes, first the moves with a check bit and then the rest, each
    // in array order.
    std::vector<const Move*> want;
    uint32_t ckset = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const Move* m = l.slots; m != l.ml_end; ++m) {
            const bool check = (m->m_attr & CK_ANY) != 0;
            if (check == (pass == 0)) want.push_back(m);
            // One bit for each piece that has a checking move, chosen by its index. No move has
            // been executed, so the from field still holds the piece.
            if (check && pass == 0) ckset |= 1u << b.b_f[m->m_from].f_idx;
        }
    std::vector<const Move*> got;
    for (const Move* m = l.ml_first; m; m = m->link) got.push_back(m);
    // Compares slot addresses, which also shows that no move was lost or linked twice.
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.front()->m_from, sq("h1"));  // Rh8 and Ra8 give check
    EXPECT_EQ(l.ml_ckset, ckset);
    EXPECT_TRUE(l.ml_flags & ML_ATTR_DONE);

    // A second call is a no-op.
    std::vector<uint8_t> attrs;
    // Keeps the attributes of the first call, because a second pass over an already sorted list
    // could change them without changing the order.
    for (const Move* m = l.slots; m != l.ml_end; ++m) attrs.push_back(m->m_attr);
    ml_ck_attr(b, l);
    got.clear();
    for (const Move* m = l.ml_first; m; m = m->link) got.push_back(m);
    EXPECT_EQ(got, want);
    for (const Move* m = l.slots; m != l.ml_end; ++m)
        EXPECT_EQ(m->m_attr, attrs[size_t(m - l.slots)]);
}

TEST(CheckAttr, NoCheckKeepsTheListOrder) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    Movelist l;
    move_gen(b, &l);
    link_backwards(l);
    ml_ck_attr(b, l);
    // The head is still the last slot, as link_backwards left it. Had the list been rebuilt in
    // array order, it would be the first slot.
    EXPECT_EQ(l.ml_first, l.ml_end - 1);
    EXPECT_EQ(l.ml_ckset, 0u);
    EXPECT_TRUE(l.ml_flags & ML_ATTR_DONE);
}

TEST(CheckAttrDeath, BadFigures) {
    static Board b;
    ASSERT_TRUE(load_fen(b, "4k3/8/8/8/8/8/4P3/K7 w - -"));
    Movelist l;
    move_gen(b, &l);
    Movelist bad;
    // The figure codes are spoiled in a copy, so that l stays valid for the second check, where
    // the board is at fault.
    ml_copy(&l, bad);
    for (Move* m = bad.slots; m != bad.ml_end; ++m)
        if (m->m_from == sq("e2")) m->m_fig = 5;
    // EXPECT_DEATH runs the call in a child process, so the panic does not end the test and the
    // lists here stay as they are.
    EXPECT_DEATH(ml_ck_attr(b, bad), "Panic: ml_ck_attr: m_fig");
    // The king's field gets a figure code that does not exist, while the moves in l are still as
    // generated. This reaches the other panic, the one about the board's figure.
    b.b_f[sq("a1")].f_f = 7;
    EXPECT_DEATH(ml_ck_attr(b, l), "Panic: ml_ck_attr: f_f");
}

}  // namespace
