// The values of the ordering analysis, kept: for some 1200
// positions (the generator's and the corpus's data sets, K+R v K endings,
// each after a random walk of a few moves, as the search meets them) the
// list order and the val/val2 of every move, at several depths, must stay
// what tests/data/order_values.txt holds.  The analysis only orders, so a
// change of its values changes no verdict; it does change the moves the
// search executes, and this test says where.
//
// Each line of the file: the start FEN, a tab, the walk (coordinate moves,
// "-" for none), a tab, and one checksum of the ordered list per depth of
// kDepths.  KALVO_WRITE_ORDER_VALUES=FILE writes a new file from the
// analysis as it is instead of checking.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../movegen/movegen_fixture.h"
#include "../support/corpus.h"
#include "search/ordering.h"

using namespace mgtest;

namespace {

constexpr int kDepths[] = {3, 4, 5, 6, 9};
constexpr int kWalksPerEnding = 40;
constexpr int kLongestWalk = 7;

// K+R v K: the lists of these searches are nearly all replies of the bare
// king.
const char* const kEndings[] = {
    "8/5k1K/8/3R4/8/8/8/8 w - -",
    "8/2K5/8/8/4k3/8/8/6R1 w - -",
    "8/6K1/8/2k5/8/8/1R6/8 w - -",
    "8/8/8/8/K1k5/8/R7/8 w - -",
    "8/8/6k1/8/2R5/8/8/2K5 w - -",
    "7K/5R2/8/8/8/8/2k5/8 w - -",
    // A bare king that may take a piece, or stands in check.
    "8/8/8/8/8/2k5/1R6/7K b - -",
    "8/8/8/8/2k5/1BN5/8/K7 b - -",
    "8/8/8/3k4/3Q4/8/8/K7 b - -",
    "8/8/8/3k4/8/1R1N4/8/K7 b - -",
};

uint64_t fnv(uint64_t h, int v) {
    for (int i = 0; i < 4; ++i) {
        h ^= uint8_t(unsigned(v) >> (8 * i));
        h *= 0x100000001b3ull;
    }
    return h;
}

// The checksum of one analysis: its result, then every move in the final
// list order with both values.
uint64_t analysis_sum(const Board& b, int n) {
    Movelist l;
    move_gen(b, &l);
    uint64_t h = fnv(0xcbf29ce484222325ull, ana_att_moves(n, b, l));
    for (const Move* m = l.ml_first; m; m = m->link) {
        h = fnv(h, m->m_from);
        h = fnv(h, m->m_to);
        h = fnv(h, m->m_fig);
        h = fnv(h, m->val);
        h = fnv(h, m->val2);
    }
    return h;
}

std::string sums_text(const Board& b) {
    std::string s;
    char buf[24];
    for (int n : kDepths) {
        std::snprintf(buf, sizeof buf, "%s%016llx", s.empty() ? "" : " ",
                      (unsigned long long)analysis_sum(b, n));
        s += buf;
    }
    return s;
}

// Plays the walk on the board; false when a move is not legal there.
bool play(Board& b, const std::string& walk) {
    if (walk == "-") return true;
    std::istringstream in(walk);
    std::string t;
    while (in >> t) {
        Movelist l;
        move_gen(b, &l);
        const Move* m = find_move(b, l, t);
        if (!m) return false;
        move_exec(b, *m);
    }
    return true;
}

// A random walk of up to kLongestWalk moves from a position with at least
// two moves that ends where the analysis may run: at least two moves to
// order (the side not to move is never in check after a legal move).
std::string random_walk(Board& b, std::mt19937& rng) {
    const int plies = int(rng() % (kLongestWalk + 1));
    std::vector<std::string> moves;
    for (int i = 0; i < plies; ++i) {
        Movelist l;
        move_gen(b, &l);
        const Move& m = l.slots[rng() % unsigned(ml_count(l))];
        const std::string t = coord_text(b, m);
        move_exec(b, m);
        Movelist next;
        if (!move_gen(b, &next) || ml_count(next) < 2) {
            move_undo(b);
            break;
        }
        moves.push_back(t);
    }
    std::string walk;
    for (const std::string& t : moves) walk += (walk.empty() ? "" : " ") + t;
    return walk.empty() ? "-" : walk;
}

void write_values(const char* path) {
    std::vector<std::string> starts;
    for (const PerftRecord& r : perft_data()) starts.push_back(r.fen);
    std::vector<ts::Problem> corpus;
    ASSERT_TRUE(ts::read_corpus(std::string(KALVO_TEST_DATA) + "/problems.jsonl", {}, corpus));
    for (const ts::Problem& p : corpus) starts.push_back(p.fen);
    for (const char* e : kEndings)
        for (int i = 0; i < kWalksPerEnding; ++i) starts.push_back(e);
    std::ofstream out(path);
    std::mt19937 rng(20);
    static Board b;
    for (const std::string& fen : starts) {
        ASSERT_TRUE(load_fen(b, fen.c_str())) << fen;
        Movelist l;
        if (!playable(b) || !move_gen(b, &l) || ml_count(l) < 2) continue;
        const std::string walk = random_walk(b, rng);
        out << fen << '\t' << walk << '\t' << sums_text(b) << '\n';
    }
}

TEST(OrderValues, StayAsStored) {
    if (const char* path = std::getenv("KALVO_WRITE_ORDER_VALUES")) {
        write_values(path);
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(std::string(KALVO_TEST_DATA) + "/order_values.txt");
    ASSERT_TRUE(in.good());
    static Board b;
    std::string line;
    int positions = 0, endings = 0, changed = 0;
    while (std::getline(in, line)) {
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos) << line;
        const std::string fen = line.substr(0, t1);
        const std::string walk = line.substr(t1 + 1, t2 - t1 - 1);
        ASSERT_TRUE(load_fen(b, fen.c_str())) << fen;
        ASSERT_TRUE(play(b, walk)) << fen << " after " << walk;
        ++positions;
        endings += b.b_cnt[0] + b.b_cnt[1] == 3;
        const std::string now = sums_text(b);
        if (now != line.substr(t2 + 1) && ++changed <= 10)
            ADD_FAILURE() << fen << " after " << walk << ": " << now;
    }
    EXPECT_EQ(changed, 0);
    EXPECT_GT(positions, 1000);
    EXPECT_GT(endings, 100);
}

}  // namespace
