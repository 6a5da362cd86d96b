// The compacted long solution (-S): the node store with its reference
// counts, the statistics lines, and every compacted corpus tree expanded
// back and compared with the plain tree, its levels checked for order and
// for the defences merged under "=*=" and "-*-".
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "../support/child.h"
#include "../support/corpus.h"
#include "../support/search_setup.h"
#include "alloc_counter.h"
#include "board/move_exec.h"
#include "movegen/move_gen.h"
#include "output/solution_store.h"
#include "output/solution_tree.h"
#include "report_fixture.h"
#include "search/dispatch.h"

namespace {

using reptest::capture_stdout;

solnode item(const char* text, int depth, uint16_t child = SO_NONE) {
    solnode s = {};
    s.next = s.chain_next = s.chain_prev = SO_NONE;
    s.child = child;
    s.depth = uint8_t(depth);
    std::memcpy(s.text, text, strnlen(text, SO_TEXT));
    return s;
}

// The list of the texts, stored from the last to the first as a level is.
uint16_t store_list(const std::vector<const char*>& texts, int depth, uint16_t child = SO_NONE) {
    uint16_t next = SO_NONE;
    for (size_t i = texts.size(); i-- > 0;) {
        const uint16_t n = so_node_get(item(texts[i], depth, child), next);
        if (n == SO_NONE) {
            so_node_release(next);
            return SO_NONE;
        }
        next = n;
    }
    return next;
}

struct StoreGuard {
    StoreGuard() {
        so_reset();
        so_stats = {};
    }
    ~StoreGuard() {
        so_set_limit(SO_NODES);
        so_stats = {};
    }
};

TEST(SolutionStore, EqualSuffixesAreOneNodeAndReleaseFreesAll) {
    StoreGuard guard;
    const uint16_t mates = store_list({"Qg6#", "Rh7#"}, 2);
    ASSERT_NE(mates, SO_NONE);
    // Two defences answered by the same continuation list, and a third
    // list sharing only the last node.
    const uint16_t a = store_list({"Nb2", "Nc3"}, 3, mates);
    const uint16_t b = store_list({"Nb2", "Nc3"}, 3, mates);
    const uint16_t c = store_list({"Qh8#", "Rh7#"}, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(so_needed(), 5);  // Qg6# Rh7# Nb2 Nc3 Qh8#: Rh7# is shared
    EXPECT_EQ(so_stats.searched, 8);
    EXPECT_EQ(so_stats.found, 3);
    EXPECT_EQ(so_node(a).refs, 2);
    EXPECT_EQ(so_node(so_node(c).next).refs, 2);  // the shared Rh7#
    EXPECT_EQ(so_node(mates).refs, 3);            // its own, Nb2's and Nc3's
    EXPECT_EQ(so_nodes_in_use(), 5);
    so_node_release(mates);
    so_node_release(a);
    EXPECT_EQ(so_nodes_in_use(), 5);  // b still holds the defences
    so_node_release(b);
    EXPECT_EQ(so_nodes_in_use(), 2);  // c: Qh8# Rh7#
    so_node_release(c);
    EXPECT_EQ(so_nodes_in_use(), 0);
    so_node_release(SO_NONE);  // releasing none does nothing

    // Freed nodes are handed out again before never-used ones.
    const uint16_t d = store_list({"Ke2", "Kf1", "Kf2"}, 5);
    EXPECT_EQ(so_needed(), 5);
    so_node_release(d);
    EXPECT_EQ(so_nodes_in_use(), 0);
}

TEST(SolutionStore, AFullStoreFailsWithoutLosingReferences) {
    StoreGuard guard;
    so_set_limit(3);
    const uint16_t two = store_list({"Kd1", "Kd2"}, 3);
    ASSERT_NE(two, SO_NONE);
    const uint16_t three = so_node_get(item("Qd6#", 3), two);
    ASSERT_NE(three, SO_NONE);
    EXPECT_EQ(so_needed(), 3);
    // Full: no new node, and the caller keeps its reference to the list.
    EXPECT_EQ(so_node_get(item("Qe1#", 2), SO_NONE), SO_NONE);
    EXPECT_EQ(so_node_get(item("Rd1#", 2), three), SO_NONE);
    EXPECT_EQ(so_node(three).refs, 1);
    // An existing node is still found.
    const uint16_t kd2 = so_node_get(item("Kd2", 3), SO_NONE);
    EXPECT_EQ(kd2, so_node(two).next);
    EXPECT_EQ(so_node(kd2).refs, 2);
    so_node_release(kd2);
    EXPECT_EQ(so_nodes_in_use(), 3);
    so_node_release(three);
    EXPECT_EQ(so_nodes_in_use(), 0);
    // A freed node can be handed out again.
    EXPECT_NE(so_node_get(item("Qe1#", 2), SO_NONE), SO_NONE);
}

TEST(SolutionStore, ReleasingAFreeNodeIsAPanic) {
    ts::ChildRun r = ts::run_child([] {
        so_reset();
        const uint16_t n = so_node_get(item("Kd1", 3), SO_NONE);
        so_node_release(n);
        so_node_release(n);
    });
    EXPECT_EQ(r.out, "freeing free solnode 0 (0)\n");
    EXPECT_EQ(r.err, "Panic: freeing free solnode\n");
    EXPECT_EQ(r.signal, SIGABRT);
}

TEST(SolutionStore, StatisticsLines) {
    reptest::OptionGuard options;
    StoreGuard guard;
    struct Case {
        int level;
        SoStats s;
        const char* text;
    } cases[] = {
        {1,
         {17, 17, 60, 40, 20, 6, 4, 2, 2, 15, 127, 127},
         "SolOpt : 17 tries, 17 succ (100.0%)\n"
         "SOnode : 60 searched, 40 found (66.7%), 20 needed, 30000 max\n"
         "SOcombi: 6 any, 4 succ (66.7%) 2 else, 2 succ (100.0%)\n"
         "SOsort : 15 lists, 127 cmpT, 127 cmpMv\n"},
        // Lines without counts are left out; percentages of nothing are 0.
        {2,
         {3, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0},
         "SolOpt : 3 tries, 1 succ (33.3%)\n"
         "SOcombi: 0 any, 0 succ (0.0%) 2 else, 0 succ (0.0%)\n"},
        {1,
         {1, 0, 4, 0, 30000, 0, 0, 0, 0, 0, 0, 0},
         "SolOpt : 1 tries, 0 succ (0.0%)\n"
         "SOnode : 4 searched, 0 found (0.0%), 30000 needed, 30000 max\n"},
        // Nothing without a try, nor below -s 1.
        {1, {0, 0, 5, 1, 4, 0, 0, 0, 0, 1, 1, 1}, ""},
        {0, {17, 17, 60, 40, 20, 6, 4, 2, 2, 15, 127, 127}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        opt.stats = c.level;
        so_stats = c.s;
        EXPECT_EQ(capture_stdout([] { so_stats_print(); }), c.text);
        // The counters start again from zero, printed or not.
        EXPECT_EQ(so_stats.tries + so_stats.searched + so_stats.lists + so_stats.needed, 0);
    }
}

// ---------------------------------------------------------------------------
// Trees read back from the text.

struct TNode {
    std::string text;
    std::vector<TNode> kids;
};

// The tree of a printed solution: every text stands at its level's
// column, and a text belongs to the last one of the level to its left.
bool parse_tree(const std::string& out, TNode& root, std::string& why) {
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    if (!line.empty()) return why = "no opening line", false;
    std::vector<std::pair<int, std::string>> cells;
    std::map<int, int> level_of;
    while (std::getline(in, line) && !line.empty()) {
        const std::string x = reptest::expand_tabs(line);
        for (size_t p = x.find_first_not_of(' '); p != std::string::npos;) {
            const size_t e = x.find(' ', p);
            cells.push_back({int(p) - 1, x.substr(p, e == std::string::npos ? e : e - p)});
            level_of[int(p) - 1] = 0;
            p = x.find_first_not_of(' ', e);
        }
    }
    if (!std::getline(in, line) || line.rfind("end of solution tree", 0) != 0)
        return why = "no closing line", false;
    int k = 0;
    for (auto& [column, level] : level_of) level = k++;
    root = TNode{};
    std::vector<TNode*> path{&root};
    for (const auto& [column, text] : cells) {
        const int level = level_of[column];
        if (level + 1 > int(path.size())) return why = "'" + text + "' has no parent", false;
        path.resize(level + 1);
        path.back()->kids.push_back({text, {}});
        path.push_back(&path.back()->kids.back());
    }
    return true;
}

// The subtree below a node as one text, children in text order.
std::string serial(const TNode& n) {
    std::vector<std::string> kids;
    for (const TNode& k : n.kids) kids.push_back(serial(k));
    std::sort(kids.begin(), kids.end());
    std::string s = "(";
    for (const std::string& k : kids) s += k + " ";
    return n.text + s + ")";
}

// The attacker moves of the longest line below a node; its children are
// attacker moves when attacker_kids.
int height(const TNode& n, bool attacker_kids) {
    int h = 0;
    for (const TNode& k : n.kids) h = std::max(h, height(k, !attacker_kids));
    return n.kids.empty() ? 0 : h + attacker_kids;
}

// The order and the merges of one compacted level s against the plain
// level p: longer continuations first, then text order; "=*=" when one
// continuation answers all defences; otherwise a last "-*-" for the most
// frequent shared continuation (the longer one, then the earlier one, on a
// tie).  Continuations are equal as compacted, as printed.
bool merged_as_built(const TNode& s, const TNode& p, bool defences, std::string& why) {
    const std::string at = " after " + p.text;
    struct Entry {
        int h;
        std::string text;
    };
    std::map<std::string, int> height_of;
    for (const TNode& q : p.kids) height_of[q.text] = defences ? height(q, true) : 0;
    std::vector<Entry> sorted;
    for (const TNode& q : p.kids) sorted.push_back({height_of[q.text], q.text});
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.h != b.h ? a.h > b.h : a.text < b.text;
    });
    std::map<std::string, size_t> rank;
    for (size_t i = 0; i < sorted.size(); ++i) rank[sorted[i].text] = i;

    std::vector<const TNode*> listed;
    const TNode* rest = nullptr;
    bool any = false;
    for (size_t i = 0; i < s.kids.size(); ++i) {
        const TNode& k = s.kids[i];
        if (k.text == "=*=") {
            any = true;
        } else if (k.text == "-*-") {
            if (i + 1 != s.kids.size()) return why = "-*- not last" + at, false;
            rest = &k;
        } else if (rank.count(k.text)) {
            listed.push_back(&k);
        }
    }
    for (size_t i = 1; i < listed.size(); ++i)
        if (rank[listed[i - 1]->text] > rank[listed[i]->text])
            return why = "out of order: " + listed[i - 1]->text + " " + listed[i]->text + at, false;
    if (!defences || any) return true;

    // The listed defences grouped by their compacted continuation.
    struct Group {
        size_t count = 0;
        std::string first;
    };
    std::map<std::string, Group> groups;
    bool all_children = true;
    for (const TNode* k : listed) {
        if (k->kids.empty()) {
            all_children = false;
            continue;
        }
        Group& g = groups[serial(*k).substr(k->text.size())];
        if (g.count++ == 0) g.first = k->text;
    }
    if (!rest) {
        if (p.kids.size() >= 2 && all_children && groups.size() == 1)
            return why = "no =*= for one continuation" + at, false;
        if (p.kids.size() >= 3)
            for (const auto& [c, g] : groups)
                if (g.count >= 2) return why = "no -*- for " + g.first + at, false;
        return true;
    }
    std::vector<std::string> unlisted;
    for (const Entry& e : sorted) {
        bool shown = false;
        for (const TNode* k : listed) shown = shown || k->text == e.text;
        if (!shown) unlisted.push_back(e.text);
    }
    if (unlisted.empty()) return why = "-*- for nothing" + at, false;
    const std::string rest_serial = serial(*rest).substr(3);
    const size_t rest_count = unlisted.size();
    const int rest_h = height_of[unlisted.front()];
    for (const auto& [c, g] : groups) {
        if (c == rest_serial) return why = g.first + " not under -*-" + at, false;
        const int h = height_of[g.first];
        const bool loses =
            g.count < rest_count ||
            (g.count == rest_count &&
             (h < rest_h || (h == rest_h && rank[g.first] > rank[unlisted.front()])));
        if (!loses) return why = "-*- should stand for " + g.first + at, false;
    }
    return true;
}

// The compacted tree s covers the plain tree p: the same moves where the
// attacker moves, and every defence of p either listed with its own
// continuation, or standing under "=*=" (all defences) or "-*-" (all not
// listed) with theirs.
bool covers(const TNode& s, const TNode& p, bool defences, std::string& why) {
    std::map<std::string, const TNode*> shown, plain;
    for (const TNode& k : s.kids)
        if (!shown.emplace(k.text, &k).second) return why = "twice: " + k.text, false;
    for (const TNode& k : p.kids) plain.emplace(k.text, &k);
    const std::string at = " after " + p.text;
    if (!merged_as_built(s, p, defences, why)) return false;
    if (!defences) {
        if (shown.size() != plain.size()) return why = "other continuations" + at, false;
        for (const auto& [t, n] : plain) {
            if (!shown.count(t)) return why = "continuation " + t + " missing" + at, false;
            if (!covers(*shown[t], *n, true, why)) return false;
        }
        return true;
    }
    const TNode* any = shown.count("=*=") ? shown["=*="] : nullptr;
    const TNode* rest = shown.count("-*-") ? shown["-*-"] : nullptr;
    if (any && shown.size() != 1) return why = "=*= beside other defences" + at, false;
    int by_any = 0, by_rest = 0;
    for (const auto& [t, n] : plain) {
        const TNode* c = shown.count(t) ? shown[t] : rest ? rest : any;
        if (!c) return why = "defence " + t + " missing" + at, false;
        by_any += c == any;
        by_rest += c == rest;
        if (!covers(*c, *n, false, why)) return false;
    }
    for (const auto& [t, n] : shown)
        if (n != any && n != rest && !plain.count(t))
            return why = "defence " + t + " not in the plain tree" + at, false;
    // A merged line stands for at least two defences.
    if ((any && by_any < 2) || (rest && by_rest < 2)) return why = "thin merge" + at, false;
    return true;
}

struct Trees {
    std::string plain, compact;
};

Trees both_trees(SearchContext& ctx, Board& b, int len, bool defender_first,
                 const Movelist& first) {
    Trees t;
    opt.long_opt = false;
    t.plain = capture_stdout([&] { solution_tree_print(ctx, b, len, defender_first, first); });
    opt.long_opt = true;
    t.compact = capture_stdout([&] { solution_tree_print(ctx, b, len, defender_first, first); });
    opt.long_opt = false;
    return t;
}

void expect_cover(const Trees& t, bool defender_first) {
    TNode s, p;
    std::string why;
    ASSERT_TRUE(parse_tree(t.plain, p, why)) << why << "\n" << t.plain;
    ASSERT_TRUE(parse_tree(t.compact, s, why)) << why << "\n" << t.compact;
    ASSERT_FALSE(p.kids.empty()) << t.plain;
    EXPECT_TRUE(covers(s, p, defender_first, why)) << why << "\n" << t.compact << "\n" << t.plain;
}

TEST(LongSolution, EveryCorpusTreeExpandsToThePlainTreeAndFreesItsNodes) {
    ts::TestRun run;
    reptest::OptionGuard options;
    StoreGuard guard;
    static Board b;
    int trees = 0, defended = 0;
    for (const ts::Problem& p :
         ts::load_corpus({"mate", "stalemate", "selfmate", "selfstalemate"})) {
        if (!p.solved) continue;
        SCOPED_TRACE(p.type + " " + std::to_string(p.depth) + ": " + p.fen);
        ASSERT_TRUE(reptest::load(b, p.fen.c_str(), ts::job_type_of(p.type)));
        opt.print_depth = 63;
        opt.dual = 0;
        Movelist sol;
        ml_clear(sol);
        const Verdict r = ana_dispatch(run.job(), b, p.depth, &sol, nullptr, nullptr);
        ASSERT_TRUE(r.solved());
        const int len = r.moves();
        if (len < 1) continue;
        const Trees t = both_trees(run.job(), b, len, false, sol);
        EXPECT_EQ(so_nodes_in_use(), 0);
        ASSERT_EQ(moves_made(b), 0);
        expect_cover(t, false);
        ++trees;

        // The defences after the first key as the top level.
        if (len < 2) continue;
        move_exec(b, *sol.ml_first);
        Movelist defences;
        if (move_gen(b, &defences)) {
            const Trees d = both_trees(run.job(), b, len - 1, true, defences);
            EXPECT_EQ(so_nodes_in_use(), 0);
            expect_cover(d, true);
            ++defended;
        }
        move_undo(b);
    }
    EXPECT_GT(trees, 180);
    EXPECT_GT(defended, 100);
}

TEST(LongSolution, AFullStorePrintsThePlainTree) {
    ts::TestRun run;
    reptest::OptionGuard options;
    StoreGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, "3K4/P2RB1P1/7k/7P/8/b7/5N2/3n4 w - -"));
    opt.print_depth = 63;
    Movelist sol;
    ml_clear(sol);
    ASSERT_EQ(ana_dispatch(run.job(), b, 3, &sol, nullptr, nullptr), Verdict::solved_in(3));
    // The compacted tree takes 15 nodes.
    struct {
        int limit;
        bool plain;
    } cases[] = {{SO_NODES, false}, {15, false}, {14, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        so_set_limit(c.limit);
        const Trees t = both_trees(run.job(), b, 3, false, sol);
        EXPECT_EQ(so_nodes_in_use(), 0);
        EXPECT_EQ(so_needed(), c.plain ? c.limit : 15);
        EXPECT_EQ(t.compact == t.plain, c.plain) << t.compact;
        EXPECT_EQ(t.compact.find("-*-") == std::string::npos, c.plain) << t.compact;
    }
    // The statistics show the store used up: only the last node, the key
    // at the top, found no room.
    so_set_limit(14);
    opt.stats = 1;
    opt.long_opt = true;
    const std::string out =
        capture_stdout([&] { solution_tree_print(run.job(), b, 3, false, sol); });
    EXPECT_NE(out.find(", 14 needed, 30000 max\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SolOpt : 17 tries, 16 succ (94.1%)\n"), std::string::npos) << out;
}

TEST(LongSolution, SharedContinuationsAreCountedAsFound) {
    ts::TestRun run;
    reptest::OptionGuard options;
    StoreGuard guard;
    Board b;
    // Every promotion of the h-pawn is taken on h1: six keys, four
    // defences each, one continuation for all of them.
    ASSERT_TRUE(reptest::load(b, "8/8/8/8/1R6/kp5R/p6p/K7 w - -", JT_SELFMATE));
    opt.print_depth = 63;
    opt.stats = 1;
    opt.long_opt = true;
    Movelist sol;
    ml_clear(sol);
    ASSERT_EQ(ana_dispatch(run.job(), b, 2, &sol, nullptr, nullptr), Verdict::solved_in(2));
    const std::string out =
        capture_stdout([&] { solution_tree_print(run.job(), b, 2, false, sol); });
    const std::string stats = out.substr(out.find("SolOpt"));
    EXPECT_EQ(stats,
              "SolOpt : 25 tries, 25 succ (100.0%)\n"
              "SOnode : 60 searched, 51 found (85.0%), 9 needed, 30000 max\n"
              "SOcombi: 6 any, 6 succ (100.0%) 0 else, 0 succ (0.0%)\n"
              "SOsort : 7 lists, 29 cmpT, 29 cmpMv\n");
    EXPECT_EQ(so_nodes_in_use(), 0);
}

TEST(LongSolution, NothingIsAllocatedWhileATreeIsBuiltAndPrinted) {
    ts::TestRun run;
    reptest::OptionGuard options;
    StoreGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, "4BQ2/1Q4p1/8/5N2/4p1R1/8/1Kp5/3k2r1 w - -"));
    Movelist sol;
    ml_clear(sol);
    ASSERT_EQ(ana_dispatch(run.job(), b, 3, &sol, nullptr, nullptr), Verdict::solved_in(3));
    // Compacted, and in the plain layout after the store ran full.
    for (int limit : {SO_NODES, 5}) {
        so_set_limit(limit);
        ts::StdoutCapture cap;
        ts::alloc_count = 0;
        ts::alloc_counting = true;
        so_print_tree(run.job(), b, 3, false, sol, 63);
        ts::alloc_counting = false;
        const std::string out = cap.take();
        EXPECT_EQ(ts::alloc_count, 0) << limit;
        EXPECT_EQ(out.find("=*=") != std::string::npos, limit == SO_NODES) << out;
        EXPECT_EQ(so_nodes_in_use(), 0);
    }
}

}  // namespace
