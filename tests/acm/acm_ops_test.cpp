// Look-up with creation and eviction, pinning, storing results, and the
// probe of the position after a move without executing it.
#include <pthread.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "acm/acm_key.h"
#include "acm_fixture.h"
#include "board/move_exec.h"

namespace {

using at::board_of;
using at::find_move;

class AcmOps : public at::AcmTest {
  protected:
    // The six slots the key of b probes; fails the test unless distinct.
    std::vector<AcmNode*> probe_nodes(const Board& b) {
        uint32_t w[8], p[ACM_PROBES];
        acm_packed_words(b, w);
        const uint32_t h = acm_hash(w, acm_xkey_of(b));
        acm_probe_slots(h, mem.tab.n, p);
        std::vector<AcmNode*> v;
        for (uint32_t s : p) v.push_back(&mem.tab.nodes[s]);
        EXPECT_EQ(std::set<AcmNode*>(v.begin(), v.end()).size(), 6u) << "probe slots not distinct";
        // Strangers: occupied slots whose hash differs from the key's.
        for (AcmNode* n : v) {
            n->hash = h + 1 ? h + 1 : 2;
            n->xkey = 0;
            n->info = 0;
            n->refs = 0;
        }
        return v;
    }
};

TEST_F(AcmOps, EvictsFirstUnpinnedSlotUnlessTheSixthHoldsStrictlyLess) {
    struct Case {
        const char* what;
        int info[6];
        int refs[6];
        int victim;  // probe index, -1: none
    } cases[] = {
        {"sixth holds more", {4, 1, 1, 1, 1, 6}, {0, 0, 0, 0, 0, 0}, 0},
        {"sixth holds less", {4, 1, 1, 1, 1, 2}, {0, 0, 0, 0, 0, 0}, 5},
        {"tie keeps the earlier", {4, 1, 1, 1, 1, 4}, {0, 0, 0, 0, 0, 0}, 0},
        {"first pinned", {1, 3, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 0}, 5},
        {"pinned sixth never", {9, 3, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 1}, 1},
        {"only the sixth free", {9, 9, 9, 9, 9, 20}, {1, 2, 1, 1, 1, 0}, 5},
        {"all pinned", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        fresh(1009);
        Board b;
        board_of(b, "4k3/8/8/8/8/8/4P3/R3K3 w Q -");
        std::vector<AcmNode*> slots = probe_nodes(b);
        for (int i = 0; i < 6; ++i) {
            slots[i]->info = uint8_t(c.info[i]);
            slots[i]->refs = uint8_t(c.refs[i]);
        }
        AcmNode* got = acm_search(mem, b);
        if (c.victim < 0) {
            EXPECT_EQ(got, nullptr) << c.what;
            EXPECT_EQ(mem.stats.evicted, 0u) << c.what;
            EXPECT_EQ(mem.stats.created, 0u) << c.what;
            continue;
        }
        ASSERT_EQ(got, slots[c.victim]) << c.what;
        EXPECT_EQ(got->info, 0) << c.what;
        EXPECT_EQ(got->refs, 1) << c.what;
        EXPECT_EQ(mem.stats.evicted, 1u) << c.what;
        EXPECT_EQ(mem.stats.forg[c.info[c.victim]], 1u) << c.what;
        for (int i = 0; i < 6; ++i)
            if (i != c.victim) {
                EXPECT_EQ(slots[i]->info, c.info[i]) << c.what << " slot " << i;
            }
        acm_release(mem, got);
        EXPECT_EQ(acm_search(mem, b), got) << c.what << ": the new node is found again";
    }
}

TEST_F(AcmOps, EmptySlotInTheSequenceIsTakenBeforeAnyEviction) {
    fresh(1009);
    Board b;
    board_of(b, "4k3/8/8/8/8/8/4P3/R3K3 w Q -");
    std::vector<AcmNode*> slots = probe_nodes(b);
    slots[3]->hash = 0;
    EXPECT_EQ(acm_search(mem, b), slots[3]);
    EXPECT_EQ(mem.stats.evicted, 0u);
    EXPECT_EQ(mem.stats.created, 1u);
}

TEST_F(AcmOps, PinnedNodesSurviveLookupsOfOtherPositionsOnATinyTable) {
    // Seven slots: every look-up probes nearly the whole table.
    fresh(7);
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    Movelist l;
    ml_clear(l);
    move_gen(b, &l);
    AcmNode* held = acm_search(mem, b);
    ASSERT_NE(held, nullptr);
    acm_note(mem, held, Verdict::fails_within(3), 1);
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        acm_release(mem, acm_search(mem, b));
        move_undo(b);
    }
    EXPECT_GT(mem.stats.evicted, 0u);
    EXPECT_EQ(acm_verdict(*held), Verdict::fails_within(3));
    EXPECT_EQ(acm_search(mem, b), held);
    EXPECT_EQ(held->refs, 2);
}

TEST_F(AcmOps, NoteOnlyRaisesAndCountsOnlyRaises) {
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    AcmNode* n = acm_search(mem, b);
    acm_note(mem, n, Verdict::fails_within(2), 10);
    EXPECT_EQ(acm_verdict(*n), Verdict::fails_within(2));
    EXPECT_EQ(mem.stats.made[4], 1u);
    EXPECT_EQ(mem.stats.upgr[0], 0u) << "a first result is no upgrade";
    // Solved in 1 is less than fails within 2: a bound proven deeper.
    for (const Verdict v : {Verdict::solved_in(1), Verdict::fails_within(2), Verdict()}) {
        const int i = memory_byte(v);
        acm_note(mem, n, v, 99);
        EXPECT_EQ(acm_verdict(*n), Verdict::fails_within(2)) << i;
        EXPECT_EQ(mem.stats.made[i], i == 4 ? 1u : 0u) << i;
        EXPECT_EQ(mem.stats.cost[i], i == 4 ? 10.0 : 0.0) << i;
    }
    acm_note(mem, n, Verdict::solved_in(3), 25);
    EXPECT_EQ(acm_verdict(*n), Verdict::solved_in(3));
    EXPECT_EQ(mem.stats.made[7], 1u);
    EXPECT_EQ(mem.stats.cost[7], 25.0);
    EXPECT_EQ(mem.stats.upgr[4], 1u);
    acm_note(mem, nullptr, Verdict::solved_in(4), 1);
    acm_release(mem, nullptr);
    EXPECT_EQ(mem.stats.made[9], 0u);
}

TEST_F(AcmOps, NoteUsedSavesTheAverageCostOfItsValue) {
    const double saved0 = mem.run.saved;
    acm_note_used(mem, Verdict::solved_in(2));  // nothing made at it yet: one unit
    EXPECT_DOUBLE_EQ(mem.run.saved - saved0, 1.0);
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    acm_note(mem, acm_search(mem, b), Verdict::solved_in(2), 30);
    board_of(b, "4k3/8/8/8/8/8/8/R2K4 w - -");
    acm_note(mem, acm_search(mem, b), Verdict::solved_in(2), 10);
    acm_note_used(mem, Verdict::solved_in(2));
    EXPECT_DOUBLE_EQ(mem.run.saved - saved0, 21.0);
    EXPECT_EQ(mem.stats.used[5], 2u);
}

TEST_F(AcmOps, ReleaseOfAnUnpinnedNodeIsAFault) {
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    AcmNode* n = acm_search(mem, b);
    acm_release(mem, n);
    EXPECT_DEATH(acm_release(mem, n), "not pinned");
}

// A verdict the node's byte cannot hold is a fault, never a wrapped byte.
TEST_F(AcmOps, AVerdictBeyondTheByteIsAFault) {
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    AcmNode* n = acm_search(mem, b);
    acm_note(mem, n, Verdict::solved_in(127), 1);
    EXPECT_EQ(n->info, 255);
    EXPECT_DEATH(acm_note(mem, n, Verdict::fails_within(128), 1), "out of range");
    EXPECT_DEATH(acm_note_used(mem, Verdict::solved_in(128)), "out of range");
    acm_release(mem, n);
}

// Positions with castling both ways, e.p. captures, promotions with and
// without capture, and double steps with and without an enemy pawn beside.
constexpr const char* special_move_fens[] = {
    "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq -",
    "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R b KQkq -",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    "4k3/8/8/8/2pP4/8/8/4K3 b - d3",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq -",
    "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq -",
    "4k3/3p4/8/4P3/1p6/8/P1P5/4K3 w - -",
    "4k3/3p4/8/4P3/1p6/8/P1P5/4K3 b - -",
};

// Every legal move of positions with castling, e.p., promotions and double
// steps: the snoop before the move finds the node that acm_search created
// after executing it.  A double step that no enemy pawn can take leaves no
// e.p. target on the executed board, while the snoop's key carries one.
TEST_F(AcmOps, SnoopFindsTheNodeOfTheExecutedMove) {
    int moves = 0, castles = 0, ep_captures = 0, promotions = 0, lone_steps = 0, ep_steps = 0;
    for (const char* f : special_move_fens) {
        Board b;
        board_of(b, f);
        Movelist l;
        ml_clear(l);
        move_gen(b, &l);
        for (const Move* m = l.ml_first; m; m = m->link) {
            const int fig = b.b_f[m->m_from].f_f, diff = m->m_to - m->m_from;
            const bool dbl = fig == F_PAWN && (diff == 32 || diff == -32);
            move_exec(b, *m);
            const bool no_ep = dbl && b.b_ep < 0;
            AcmNode* made = acm_search(mem, b);
            ASSERT_NE(made, nullptr);
            acm_release(mem, made);
            move_undo(b);

            AcmNode* seen = acm_snoop(mem, b, *m);
            EXPECT_EQ(seen, no_ep ? nullptr : made) << f << " move " << m->m_from << "-" << m->m_to;
            acm_release(mem, seen);
            ++moves;
            castles += fig == F_KING && (diff == 2 || diff == -2);
            ep_captures += fig == F_PAWN && (diff & 1) && b.b_f[m->m_to].f_c == C_EMPTY;
            promotions += fig != m->m_fig;
            lone_steps += no_ep;
            ep_steps += dbl && !no_ep;
        }
    }
    // The positions must exercise every special case.
    EXPECT_EQ(castles, 4);
    EXPECT_EQ(ep_captures, 2);
    EXPECT_EQ(promotions, 32);
    EXPECT_GT(lone_steps, 0);
    EXPECT_GT(ep_steps, 0);
    EXPECT_EQ(mem.stats.snoops, unsigned(moves));
    EXPECT_EQ(mem.stats.found_snoop, unsigned(moves - lone_steps));
}

// The prefetch before a move aims at the slot where the look-up after
// executing it creates the node (in an empty table, the first probed), the
// double steps with and without an e.p. target included.
TEST_F(AcmOps, PrefetchAimsAtTheSlotOfTheExecutedMove) {
    int moves = 0, lone_steps = 0, ep_steps = 0;
    for (const char* f : special_move_fens) {
        Board b;
        board_of(b, f);
        Movelist l;
        ml_clear(l);
        move_gen(b, &l);
        for (const Move* m = l.ml_first; m; m = m->link) {
            const int fig = b.b_f[m->m_from].f_f, diff = m->m_to - m->m_from;
            const bool dbl = fig == F_PAWN && (diff == 32 || diff == -32);
            const uint32_t aimed = acm_slot_after(mem, b, *m);
            move_exec(b, *m);
            lone_steps += dbl && b.b_ep < 0;
            ep_steps += dbl && b.b_ep >= 0;
            acm_table_clear(mem);
            AcmNode* made = acm_search(mem, b);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(aimed, uint32_t(made - mem.tab.nodes))
                << f << " move " << m->m_from << "-" << m->m_to;
            acm_release(mem, made);
            move_undo(b);
            ++moves;
        }
    }
    EXPECT_GT(moves, 100);
    EXPECT_GT(lone_steps, 0);
    EXPECT_GT(ep_steps, 0);
}

TEST_F(AcmOps, SnoopNeverCreatesAndLeavesTheBoardAlone) {
    Board b;
    board_of(b, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    const Board before = b;
    Move m;
    ASSERT_TRUE(find_move(b, "e1", "g1", m));
    EXPECT_EQ(acm_snoop(mem, b, m), nullptr);
    EXPECT_EQ(mem.stats.created, 0u);
    EXPECT_EQ(std::memcmp(&before, &b, offsetof(Board, history)), 0);  // a copy has no history
}

TEST_F(AcmOps, SnoopOfCastlingClearsBothRightsAndMovesTheRook) {
    Board b;
    board_of(b, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    Board after;
    board_of(after, "r3k2r/8/8/8/8/8/8/2KR3R b kq -");
    AcmNode* n = acm_search(mem, after);
    acm_release(mem, n);
    Move m;
    ASSERT_TRUE(find_move(b, "e1", "c1", m));
    EXPECT_EQ(acm_snoop(mem, b, m), n);
    // A rook move keeps the other right.
    board_of(after, "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq -");
    n = acm_search(mem, after);
    ASSERT_TRUE(find_move(b, "a1", "b1", m));
    EXPECT_EQ(acm_snoop(mem, b, m), n);
}

// Distinct positions: a white rook on file i (0..7) of the fourth rank.
void rook_board(Board& b, int i) {
    std::string rank4 = (i ? std::to_string(i) : "") + "R" + (i < 7 ? std::to_string(7 - i) : "");
    board_of(b, ("4k3/8/8/8/" + rank4 + "/8/8/4K3 w - -").c_str());
}

// -p: the first positions proven to solve in each new length are printed,
// P of them per length.
TEST_F(AcmOps, PartialSolutionsPrintUpToPPerNewLength) {
    struct Case {
        int level;
        std::vector<uint8_t> notes;  // memory bytes
        std::vector<int> printed_moves;
    } cases[] = {
        {1, {7, 7, 9, 8, 5, 11}, {3, 4, 5}},
        {2, {5, 5, 5, 7, 6, 9, 7}, {2, 2, 3, 4}},
        {1, {3, 5, 5}, {2}},  // one-move solutions stay below the first threshold
        {0, {5, 7, 9}, {}},
    };
    for (const Case& c : cases) {
        fresh(10007);
        opt.ppp_level = c.level;
        ts::StdoutCapture cap;
        int file = 0;
        for (const uint8_t v : c.notes) {
            Board b;
            rook_board(b, file++);
            AcmNode* n = acm_search(mem, b);
            acm_note(mem, n, memory_verdict(v), 1);
            acm_release(mem, n);
        }
        const std::string out = cap.take();
        std::string want;
        int count = 0, last = -1;
        for (int moves : c.printed_moves) {
            count = moves == last ? count + 1 : 1;
            last = moves;
            char line[40];
            std::snprintf(line, sizeof line, "PPP %3d+ [%2u] for\n", moves, unsigned(count));
            want += line;
        }
        std::string got;
        for (size_t p = 0; (p = out.find("PPP", p)) != std::string::npos; p = out.find('\n', p))
            got += out.substr(p, out.find('\n', p) + 1 - p);
        EXPECT_EQ(got, want) << "level " << c.level;
    }
}

TEST_F(AcmOps, PartialSolutionShowsTheBoardWithoutHashLine) {
    opt.ppp_level = 1;
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    AcmNode* n = acm_search(mem, b);
    ts::StdoutCapture cap;
    acm_note(mem, n, Verdict::solved_in(3), 1);
    EXPECT_EQ(cap.take(),
              "PPP   3+ [ 1] for\n"
              "B fff0,T---K---,--------,--------,--------,--------,--------,--------,----k---\n");
}

// A shared table finds a position where one thread's finds it: the scan
// without locks passes over strangers and over a slot with the same hash
// and key word but another board, and the node it returns is pinned.
TEST_F(AcmOps, SharedTableFindsWhatOneThreadFinds) {
    Board b, other;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    board_of(other, "4k3/8/8/8/8/8/8/1R2K3 w - -");
    for (int at : {0, 2, 5}) {
        for (bool shared : {false, true}) {
            std::vector<AcmNode*> slots = probe_nodes(b);
            AcmNode& mine = *slots[at];
            acm_packed_words(b, mine.packed);
            mine.hash = acm_hash(mine.packed, acm_xkey_of(b));
            mine.xkey = acm_xkey_of(b);
            mine.info = memory_byte(Verdict::fails_within(3));
            if (at > 0) {  // a collision before it: the same hash and key word, another board
                AcmNode& twin = *slots[at - 1];
                twin = mine;
                acm_packed_words(other, twin.packed);
            }
            if (shared) {
                ASSERT_TRUE(acm_table_share(mem));
            }
            AcmNode* found = acm_search(mem, b);
            EXPECT_EQ(found, &mine) << "slot " << at << (shared ? " shared" : "");
            EXPECT_EQ(mine.refs, 1) << "slot " << at;
            acm_release(mem, found);
            acm_table_unshare(mem);
        }
    }
}

// The verdict of the position after a move, read by the pre-check of the
// replies: the same in a table of one thread and in a shared one (which
// reads it without a pin), nothing for a position not held, and no node
// left pinned.
TEST_F(AcmOps, SnoopedVerdictIsTheSameInASharedTable) {
    Board b, after;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    board_of(after, "4k3/8/8/8/8/8/R7/4K3 b - -");
    AcmNode* held = acm_search(mem, after);
    ASSERT_NE(held, nullptr);
    acm_note(mem, held, Verdict::fails_within(3), 1);
    acm_release(mem, held);
    Move a2, a3;
    ASSERT_TRUE(at::find_move(b, "a1", "a2", a2));
    ASSERT_TRUE(at::find_move(b, "a1", "a3", a3));
    for (bool shared : {false, true}) {
        if (shared) {
            ASSERT_TRUE(acm_table_share(mem));
        }
        Verdict known;
        EXPECT_TRUE(acm_snoop_verdict(mem, b, a2, known)) << shared;
        EXPECT_EQ(known, Verdict::fails_within(3)) << shared;
        EXPECT_FALSE(acm_snoop_verdict(mem, b, a3, known)) << shared;
        EXPECT_EQ(held->refs, 0) << shared;
        acm_table_unshare(mem);
    }
}

// Threads searching, noting and releasing a few positions at once in a
// small shared table: a node handed out holds the position asked for, and
// its verdict is the one noted for that position or nothing; so is the
// verdict the pre-check reads of the position after a rook move.
// White to move: the rook's move along its rank to the a- or h-file, away
// from the e-file, and the board it gives (that file, black to move).
struct RookMove {
    bool any = false;
    Move move;
    size_t after = 0;
};

struct SharedLoad {
    const AcmMemory* from;
    const std::vector<Board>* boards;
    const std::vector<RookMove>* moves;
    int seed;
    int wrong = 0;
};

void* shared_load(void* arg) {
    SharedLoad& l = *static_cast<SharedLoad*>(arg);
    AcmMemory mine;
    acm_table_lend(*l.from, mine);
    uint32_t r = uint32_t(l.seed) * 2654435761u + 1;
    for (int i = 0; i < 20000; ++i) {
        r = r * 1103515245u + 12345u;
        const size_t k = (r >> 8) % l.boards->size();
        const Board& b = (*l.boards)[k];
        const Verdict v = Verdict::fails_within(int(k % 7) + 1);
        AcmNode* nd = acm_search(mine, b);
        if (!nd) continue;
        uint32_t w[8];
        acm_packed_words(b, w);
        const Verdict known = acm_verdict(*nd);
        if (std::memcmp(nd->packed, w, sizeof w) != 0 || (known != Verdict() && known != v))
            ++l.wrong;
        acm_note(mine, nd, v, 1);
        acm_release(mine, nd);
        const RookMove& rm = (*l.moves)[k];
        Verdict seen;
        if (rm.any && acm_snoop_verdict(mine, b, rm.move, seen) && seen != Verdict() &&
            seen != Verdict::fails_within(int(rm.after % 7) + 1))
            ++l.wrong;
    }
    acm_table_forget_loan(mine);
    return nullptr;
}

// Kings on e1 and e8, a white rook on (file, rank), counted from 0.
std::string rook_fen(int file, int rank, const char* side) {
    char board[8][9] = {};
    for (auto& row : board) std::memset(row, '.', 8);
    board[7][4] = 'K';
    board[0][4] = 'k';
    board[7 - rank][file] = 'R';
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int gap = 0;
        for (int f = 0; f < 8; ++f) {
            if (board[row][f] == '.') {
                ++gap;
                continue;
            }
            if (gap) fen += char('0' + gap);
            gap = 0;
            fen += board[row][f];
        }
        if (gap) fen += char('0' + gap);
        if (row < 7) fen += '/';
    }
    return fen + side;
}

TEST_F(AcmOps, SharedTableHandsOutOnlyTheNodeOfThePosition) {
    fresh(31);  // fewer slots than positions: they change hands all the time
    std::vector<Board> boards;
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 7; ++rank)
            for (const char* side : {" w - -", " b - -"}) {
                if (file == 4) continue;  // off the kings' file: no check
                boards.emplace_back();
                ASSERT_TRUE(ts::load_fen(boards.back(), rook_fen(file, rank, side).c_str()));
            }
    ASSERT_EQ(boards.size(), 98u);
    std::vector<RookMove> moves(boards.size());
    for (size_t k = 0; k < boards.size(); k += 2) {  // white to move
        const int file = int(k / 14) < 4 ? int(k / 14) : int(k / 14) + 1;
        const int rank = int(k / 2 % 7);
        const int to = file < 4 ? 0 : 7;
        if (file == to) continue;
        const std::string from_sq{char('a' + file), char('1' + rank)};
        const std::string to_sq{char('a' + to), char('1' + rank)};
        RookMove& rm = moves[k];
        ASSERT_TRUE(at::find_move(boards[k], from_sq.c_str(), to_sq.c_str(), rm.move)) << k;
        rm.any = true;
        rm.after = (size_t(to < 4 ? to : to - 1) * 7 + size_t(rank)) * 2 + 1;
    }
    ASSERT_TRUE(acm_table_share(mem));
    SharedLoad loads[6];
    pthread_t threads[6];
    for (int i = 0; i < 6; ++i) {
        loads[i] = SharedLoad{&mem, &boards, &moves, i + 1};
        ASSERT_EQ(pthread_create(&threads[i], nullptr, shared_load, &loads[i]), 0);
    }
    for (pthread_t& t : threads) pthread_join(t, nullptr);
    acm_table_unshare(mem);
    for (const SharedLoad& l : loads) EXPECT_EQ(l.wrong, 0) << "thread " << l.seed;
    for (uint32_t i = 0; i < mem.tab.n; ++i) EXPECT_EQ(mem.tab.nodes[i].refs, 0) << "slot " << i;
}

}  // namespace
