// Solution trees: dual suppression in the continuations, and every tree of
// the solved corpus problems replayed move by move on a board.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/corpus.h"
#include "../support/search_setup.h"
#include "board/move_exec.h"
#include "movegen/check_attr.h"
#include "output/notation.h"
#include "output/solution_tree.h"
#include "report_fixture.h"
#include "search/dispatch.h"

namespace {

using reptest::capture_stdout;

std::vector<std::string> texts(const Board& b, const Movelist& l) {
    std::vector<std::string> v;
    for (const Move* m = l.ml_first; m; m = m->link)
        v.push_back(move_text(b, *m, notation_short6()));
    return v;
}

TEST(TreeNextKeys, DualsAreCutToOneKeyOnlyWhereTheDepthAllows) {
    ts::TestRun run;
    reptest::OptionGuard guard;
    Board b;
    // White mates at once with Qe8 or Qb7 (Qc7+ lets the king out to a8).
    ASSERT_TRUE(reptest::load(b, "1k6/8/1KQ5/8/8/8/8/8 w - -"));
    Movelist l;
    struct {
        int dual, depth;
        size_t keys;
    } cases[] = {
        {0, 1, 2},  // no suppression
        {0, 2, 2},  // a shorter solution keeps all its keys while U = 0
        {1, 2, 1},  // U < a, but the solution found (1 move) is within U
        {1, 1, 1},  // U >= a: one key asked for
        {999, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dual) + "/" + std::to_string(c.depth));
        opt.dual = c.dual;
        const Verdict r = tree_next_keys(run.job(), b, c.depth, l);
        EXPECT_EQ(r, Verdict::solved_in(1));
        EXPECT_EQ(size_t(ml_count(l)), c.keys);
        const std::vector<std::string> t = texts(b, l);
        for (const std::string& k : t) EXPECT_TRUE(k == "Qe8#" || k == "Qb7#") << k;
    }
    // Unsolved: the list comes back empty either way.
    ASSERT_TRUE(reptest::load(b, "k7/8/8/8/8/8/8/K6N w - -"));
    for (int dual : {0, 999}) {
        opt.dual = dual;
        EXPECT_FALSE(tree_next_keys(run.job(), b, 2, l).solved());
        EXPECT_EQ(ml_count(l), 0);
    }
}

TEST(SolutionTree, NothingAtPrintLevelZeroAndTheClosingTexts) {
    ts::TestRun run;
    reptest::OptionGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, "1k6/8/1KQ5/8/8/8/8/8 w - -"));
    Movelist sol;
    ml_clear(sol);
    ASSERT_EQ(ana_dispatch(run.job(), b, 1, &sol, nullptr, nullptr), Verdict::solved_in(1));
    opt.print_depth = 0;
    EXPECT_EQ(
        capture_stdout([&] { EXPECT_EQ(solution_tree_print(run.job(), b, 1, false, sol), 0); }),
        "");

    // A direct mate in one shows its keys only, each at the left margin.
    opt.print_depth = 1;
    const std::string keys = "\n Qe8#  \n Qb7#  \n";
    struct {
        int dual, len;
        const char* end;
    } cases[] = {
        {0, 1, "\nend of solution tree\n"},
        {999, 1, "\nend of solution tree (no duals except at top)\n"},
        {1, 3, "\nend of solution tree (no duals in subtrees with depth <= 1)\n"},
        {2, 3, "\nend of solution tree (no duals except at top)\n"},
    };
    for (const auto& c : cases) {
        opt.dual = c.dual;
        const std::string out = capture_stdout(
            [&] { EXPECT_EQ(solution_tree_print(run.job(), b, c.len, false, sol), 1); });
        // With a length of 3 the keys still end the lines: they mate.
        EXPECT_EQ(out, keys + c.end);
    }
    opt.dual = 0;
    opt.e_level = 1;
    const std::string out =
        capture_stdout([&] { solution_tree_print(run.job(), b, 1, false, sol); });
    EXPECT_EQ(out.rfind("\nPV= Q", 0), 0u) << out;
    EXPECT_EQ(out.find(";\n"), 9u) << out;  // "\nPV= Qb7#;"
}

// ---------------------------------------------------------------------------
// Replay of the corpus trees.

using ts::Problem;

// The solved direct and self problems of two and three moves.
std::vector<Problem> solved_problems() {
    std::vector<Problem> v;
    for (const Problem& p : ts::load_corpus({"mate", "stalemate", "selfmate", "selfstalemate"}))
        if ((p.depth == 2 || p.depth == 3) && p.solved) v.push_back(p);
    return v;
}

// One printed cell: its column and its text.
struct Cell {
    int column;
    std::string text;
};

// The cells of the tree text; false when a line breaks the cell grid.
bool parse_tree(const std::string& out, std::vector<Cell>& cells, std::string& why) {
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);  // the empty line that opens the tree
    if (!line.empty()) return why = "no opening line", false;
    while (std::getline(in, line) && !line.empty()) {
        const std::string x = reptest::expand_tabs(line);
        const size_t first = x.find_first_not_of(' ');
        if (first == std::string::npos || (first - 1) % 7 != 0)
            return why = "cell off the grid: '" + line + "'", false;
        for (size_t p = first - 1; p < x.size(); p += 7) {
            std::string t = x.substr(p + 1, 6);
            t.erase(t.find_last_not_of(' ') + 1);
            if (x[p] != ' ' || t.empty()) return why = "bad cell in '" + line + "'", false;
            cells.push_back({int(p / 7), t});
        }
    }
    if (!std::getline(in, line) || line.rfind("end of solution tree", 0) != 0)
        return why = "no closing line", false;
    return true;
}

struct Node {
    std::vector<std::string> children;
};

// Plays the path of cell texts from the start position; false (with the
// reason) when a text names no legal move or more than one.
bool play(Board& b, const std::vector<std::string>& path, std::string& why) {
    for (const std::string& t : path) {
        Movelist l;
        move_gen(b, &l);
        ml_ck_attr(b, l);
        const Move* hit = nullptr;
        int n = 0;
        for (const Move* m = l.ml_first; m; m = m->link)
            if (t == move_text(b, *m, notation_short6())) hit = m, ++n;
        if (n != 1) return why = "'" + t + "' matches " + std::to_string(n) + " moves", false;
        move_exec(b, *hit);
    }
    return true;
}

void unplay(Board& b, size_t n) {
    while (n--) move_undo(b);
}

TEST(SolutionTree, EveryCorpusTreeReplaysToTheGoal) {
    ts::TestRun run;
    reptest::OptionGuard guard;
    const std::vector<Problem> ps = solved_problems();
    ASSERT_GT(ps.size(), 150u);
    static Board b;
    int trees = 0;
    for (const Problem& p : ps) {
        SCOPED_TRACE(p.type + " " + std::to_string(p.depth) + ": " + p.fen);
        const int type = ts::job_type_of(p.type);
        ASSERT_TRUE(reptest::load(b, p.fen.c_str(), type));
        const bool self = job.job_flags & JF_SELF;
        const bool mate_goal = job.job_flags & JF_MATE;
        opt.print_depth = 63;
        opt.dual = 0;
        Movelist sol;
        ml_clear(sol);
        const Verdict r = ana_dispatch(run.job(), b, p.depth, &sol, nullptr, nullptr);
        ASSERT_TRUE(r.solved());
        const int len = r.moves();
        const std::string out =
            capture_stdout([&] { solution_tree_print(run.job(), b, len, false, sol); });
        ASSERT_EQ(moves_made(b), 0);

        std::vector<Cell> cells;
        std::string why;
        ASSERT_TRUE(parse_tree(out, cells, why)) << why << "\n" << out;
        ASSERT_FALSE(cells.empty()) << out;

        // Rebuild the tree: a cell at column k follows the last cell of
        // column k - 1 above it.
        std::map<std::vector<std::string>, Node> tree;
        std::vector<std::string> path;
        for (const Cell& c : cells) {
            ASSERT_LE(c.column, int(path.size())) << out;
            path.resize(c.column);
            ASSERT_EQ(c.text.find("..."), std::string::npos) << "marker with -L\n" << out;
            tree[path].children.push_back(c.text);
            path.push_back(c.text);
            tree[path];
        }
        // The keys at the top are the solution's.
        std::multiset<std::string> keys, top(tree[{}].children.begin(), tree[{}].children.end());
        for (const std::string& k : texts(b, sol)) keys.insert(k);
        EXPECT_EQ(top, keys) << out;

        const size_t max_plies = self ? 2 * len : 2 * len - 1;
        for (const auto& [pth, node] : tree) {
            if (pth.empty()) continue;
            ASSERT_TRUE(play(b, pth, why)) << why << "\n" << out;
            Movelist l;
            const bool any = move_gen(b, &l);
            const bool after_attacker = pth.size() % 2 == 1;
            if (node.children.empty()) {
                // A leaf: the goal is reached, after the right side's move.
                EXPECT_LE(pth.size(), max_plies) << out;
                EXPECT_EQ(after_attacker, !self) << out;
                EXPECT_FALSE(any) << "leaf without the goal after " << pth.back() << "\n" << out;
                EXPECT_EQ(ts::side_in_check(b), mate_goal) << pth.back() << "\n" << out;
            } else if (after_attacker) {
                // Every defence is shown.
                std::multiset<std::string> all, shown(node.children.begin(), node.children.end());
                ml_ck_attr(b, l);
                for (const std::string& t : texts(b, l)) all.insert(t);
                EXPECT_EQ(shown, all) << "defences after " << pth.back() << "\n" << out;
            }
            unplay(b, pth.size());
        }
        ++trees;
    }
    EXPECT_EQ(trees, int(ps.size()));
}

}  // namespace
