/*
 * Builds a long solution as a graph with shared parts and prints it in aligned columns. so_attacks
 * and so_defences call each other down the line of play; each collects its moves in a Level, sorts
 * them and stores them from last to first through so_node_get, which hands back an existing node
 * for an equal list suffix. Reference counts decide when a node returns to the free list.
 * so_print_tree drives the whole run: reset, build, measure, print, release, with the plain tree
 * printer as fallback. The store, the cursor and the counters are single objects shared by all of
 * this, so one tree is handled at a time.
 */
#include "output/solution_store.h"

#include <cstdio>
#include <cstring>

#include "board/move_exec.h"
#include "ground/options.h"
#include "ground/panic.h"
#include "ground/stop.h"
#include "input/job.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/solution_tree.h"
#include "search/ana.h"

SoStats so_stats = {};

namespace {

// The store: the nodes, the bucket heads of the hash chains, the free list
// (linked through next) and the count of never-used nodes handed out.
struct SoStore {
    solnode nodes[SO_NODES];
    uint16_t heads[SO_BUCKETS];
    uint16_t free_head;
    int needed;
    int limit = SO_NODES;  // lowered only by tests
};
SoStore store;

// The print cursor, in characters.
struct SoCursor {
    int target;
    int current;
};
SoCursor cursor = {0, 0};

// Must stay a power of two, because cursor_goto finds tab stops by masking with ~(TAB - 1).
constexpr int TAB = 8;
// The cell of the plain layout, in characters.
constexpr int CELL_WIDTH = 7;
// Levels of one tree: two per move of the deepest solution, and a marker.
constexpr int SO_LEVELS = 2 * 30 + 4;

// The moves of one level while it is built: items with the node layout,
// linked through next by their index in items.
struct Level {
    // An item owns one reference to its child until drop_children or a merge gives it up. Its next
    // is an index into this array, not into the store.
    solnode items[ML_MAX];
    int n;
    uint16_t head;
};

// Strips blanks at both ends and cuts to SO_TEXT characters. The zero padding matters, since
// sorting and node look-up compare all six bytes: " Nf3 " must become the same bytes as "Nf3".
void set_text(solnode& s, const char* t) {
    while (*t == ' ') ++t;
    size_t len = std::strlen(t);
    while (len > 0 && t[len - 1] == ' ') --len;
    if (len > size_t(SO_TEXT)) len = SO_TEXT;
    std::memset(s.text, 0, sizeof s.text);
    std::memcpy(s.text, t, len);
}

// A text of six characters fills the field and has no terminating zero, hence the bounded length.
int text_len(const solnode& s) { return int(strnlen(s.text, SO_TEXT)); }

// The links are set to SO_NONE explicitly because zero is a valid node index.
solnode new_item(const char* text, int depth) {
    solnode s = {};
    s.next = SO_NONE;
    s.child = SO_NONE;
    s.chain_next = s.chain_prev = SO_NONE;
    s.depth = uint8_t(depth);
    set_text(s, text);
    return s;
}

// Mixes all that makes a node unique: next, child, depth and text. With next and child both
// SO_NONE they cancel out, so depth 3 starts h at 3; "e4" then gives 0x63 and 0xF2, which is
// bucket 242. The result stays below 256 and so fits the node's bucket byte.
int hash_bucket(const solnode& item, uint16_t next) {
    unsigned h = (next ^ item.child ^ item.depth) & 0xFFFFu;
    for (int k = 0; k < SO_TEXT && item.text[k]; ++k)
        h = (unsigned(uint8_t(item.text[k])) ^ (h << 1)) & 0xFFFFu;
    return int((h ^ (h >> 8)) % SO_BUCKETS);
}

// a sorts before b: larger depth first, then by text, then smaller child.
bool sorts_before(const solnode& a, const solnode& b) {
    ++so_stats.cmp_t;
    if (a.depth != b.depth) return a.depth > b.depth;
    ++so_stats.cmp_mv;
    const int t = std::memcmp(a.text, b.text, SO_TEXT);
    if (t != 0) return t < 0;
    return a.child < b.child;
}

// Links the items into sorted list order by insertion; equal items keep
// their order of collection.
void sort_level(Level& lv) {
    lv.head = SO_NONE;
    if (lv.n == 0) return;
    if (lv.n < 2) {
        lv.head = 0;
        lv.items[0].next = SO_NONE;
        return;
    }
    ++so_stats.lists;
    for (int i = 0; i < lv.n; ++i) {
        uint16_t prev = SO_NONE, cur = lv.head;
        // Walking past items that compare equal is what keeps the sort stable.
        while (cur != SO_NONE && !sorts_before(lv.items[i], lv.items[cur])) {
            prev = cur;
            cur = lv.items[cur].next;
        }
        lv.items[i].next = cur;
        if (prev == SO_NONE)
            lv.head = uint16_t(i);
        else
            lv.items[prev].next = uint16_t(i);
    }
}

int list_length(const Level& lv) {
    int n = 0;
    for (uint16_t i = lv.head; i != SO_NONE; i = lv.items[i].next) ++n;
    return n;
}

// Every defence answered by the same continuation: one "=*=" line.
void any_merge(Level& lv) {
    if (list_length(lv) < 2 || lv.items[lv.head].child == SO_NONE) return;
    ++so_stats.any_tries;
    const uint16_t child = lv.items[lv.head].child;
    for (uint16_t i = lv.head; i != SO_NONE; i = lv.items[i].next)
        if (lv.items[i].child != child) return;
    ++so_stats.any_succ;
    for (uint16_t i = lv.items[lv.head].next; i != SO_NONE; i = lv.items[i].next) {
        so_node_release(lv.items[i].child);
        lv.items[i].child = SO_NONE;
    }
    lv.items[lv.head].next = SO_NONE;
    set_text(lv.items[lv.head], "=*=");
}

// The continuation most defences share: one "-*-" line at the end, after
// the defences with other continuations.
void else_merge(Level& lv) {
    if (list_length(lv) < 3) return;
    ++so_stats.else_tries;
    uint16_t best = SO_NONE;
    int best_count = 0;
    for (uint16_t i = lv.head; i != SO_NONE; i = lv.items[i].next) {
        const uint16_t child = lv.items[i].child;
        if (child == SO_NONE) continue;
        int count = 0;
        for (uint16_t j = lv.head; j != SO_NONE; j = lv.items[j].next)
            if (lv.items[j].child == child) ++count;
        // An item counts itself, so the first candidate beats 0 and best is a real node before the
        // tie test reads its depth. On a tie the deeper continuation wins.
        if (count > best_count ||
            (count == best_count && store.nodes[child].depth > store.nodes[best].depth)) {
            best = child;
            best_count = count;
        }
    }
    if (best_count < 2) return;
    ++so_stats.else_succ;
    // Unlink every item with that child; the first one comes back last.
    uint16_t keep = SO_NONE, prev = SO_NONE;
    for (uint16_t i = lv.head; i != SO_NONE;) {
        const uint16_t next = lv.items[i].next;
        if (lv.items[i].child == best) {
            if (prev == SO_NONE)
                lv.head = next;
            else
                lv.items[prev].next = next;
            if (keep == SO_NONE) {
                keep = i;
            } else {
                so_node_release(lv.items[i].child);
                lv.items[i].child = SO_NONE;
            }
        } else {
            prev = i;
        }
        i = next;
    }
    set_text(lv.items[keep], "-*-");
    lv.items[keep].next = SO_NONE;
    if (prev == SO_NONE)
        lv.head = keep;
    else
        lv.items[prev].next = keep;
}

// Stores the list from its last item to its first; false (nothing kept)
// when the store is full.
bool store_level(const Level& lv, uint16_t* head) {
    // A node's identity includes its next, so the tail must be stored before the nodes in front of
    // it. Each successful so_node_get takes over the reference to sib; after a failure it is still
    // held here and has to be released.
    uint16_t order[ML_MAX];
    int n = 0;
    for (uint16_t i = lv.head; i != SO_NONE; i = lv.items[i].next) order[n++] = i;
    uint16_t sib = SO_NONE;
    while (n-- > 0) {
        const uint16_t got = so_node_get(lv.items[order[n]], sib);
        if (got == SO_NONE) {
            so_node_release(sib);
            return false;
        }
        sib = got;
    }
    *head = sib;
    return true;
}

// The items' own references to their continuations.
void drop_children(Level& lv) {
    for (int i = 0; i < lv.n; ++i) {
        so_node_release(lv.items[i].child);
        lv.items[i].child = SO_NONE;
    }
}

// Moving left starts a new line. Tabs are used only from the start of a line: target 19 gives two
// tabs to 16 and then three spaces.
void cursor_goto(int t) {
    SoCursor& c = cursor;
    if (t == c.current) return;
    if (t < c.current) {
        std::printf("\n");
        c.current = 0;
    }
    if (c.current == 0) {
        while ((c.current & ~(TAB - 1)) < (t & ~(TAB - 1))) {
            std::printf("\t");
            c.current = (c.current + TAB) & ~(TAB - 1);
        }
    }
    while (c.current < t) {
        std::printf(" ");
        ++c.current;
    }
    c.target = t;
}

// Visits a shared node once for each place it is printed, since the same list can appear at
// different levels. The level check also protects print_list, which indexes its columns unchecked
// and must run after this.
void measure(uint16_t n, int level, int* width) {
    if (level >= SO_LEVELS) panic("so_print_tree: %d levels", level);
    for (; n != SO_NONE; n = store.nodes[n].next) {
        const solnode& s = store.nodes[n];
        if (text_len(s) > width[level]) width[level] = text_len(s);
        measure(s.child, level + 1, width);
    }
}

// A first child continues on its parent's line, because its column lies further right; a later
// sibling lies to the left of the cursor and so starts a new line.
void print_list(uint16_t n, int level, const int* column) {
    for (; n != SO_NONE; n = store.nodes[n].next) {
        const solnode& s = store.nodes[n];
        cursor_goto(column[level]);
        std::printf(" %.*s", SO_TEXT, s.text);
        cursor.current += 1 + text_len(s);
        print_list(s.child, level + 1, column);
    }
}

double percent(long part, long whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }

}  // namespace

// Has to run before the first so_node_get, as zeroed bucket heads would point to node 0 instead of
// marking empty chains. The limit survives a reset.
void so_reset() {
    for (uint16_t& h : store.heads) h = SO_NONE;
    store.free_head = SO_NONE;
    store.needed = 0;
    cursor = {0, 0};
}

uint16_t so_node_get(const solnode& item, uint16_t next) {
    ++so_stats.searched;
    const int bucket = hash_bucket(item, next);
    for (uint16_t k = store.heads[bucket]; k != SO_NONE; k = store.nodes[k].chain_next) {
        solnode& s = store.nodes[k];
        if (s.refs && s.next == next && s.child == item.child && s.depth == item.depth &&
            std::memcmp(s.text, item.text, SO_TEXT) == 0) {
            ++s.refs;
            // The found node already holds its own reference to next, so the one handed in by the
            // caller is surplus.
            so_node_release(next);
            ++so_stats.found;
            return k;
        }
    }
    uint16_t n;
    if (store.free_head != SO_NONE) {
        n = store.free_head;
        store.free_head = store.nodes[n].next;
    } else if (store.needed < store.limit) {
        n = uint16_t(store.needed++);
    } else {
        return SO_NONE;
    }
    solnode& s = store.nodes[n];
    s = item;
    s.refs = 1;
    // The copied item still carries a Level index in next, which has no meaning in the store and
    // is replaced here.
    s.next = next;
    s.bucket = uint8_t(bucket);
    // A new node takes its own reference to the child; the item keeps the one it had.
    if (s.child != SO_NONE) ++store.nodes[s.child].refs;
    s.chain_prev = SO_NONE;
    s.chain_next = store.heads[bucket];
    if (s.chain_next != SO_NONE) store.nodes[s.chain_next].chain_prev = n;
    store.heads[bucket] = n;
    return n;
}

void so_node_release(uint16_t n) {
    // The siblings in a loop, the continuations by recursion: a list is
    // at most one move list long, the recursion at most a tree deep.
    while (n < SO_NODES) {
        solnode& s = store.nodes[n];
        if (s.refs == 0 || s.refs > SO_NODES - 1) {
            std::printf("freeing free solnode %d (%d)\n", int(n), int(s.refs));
            panic("freeing free solnode");
        }
        // While others still share this node, its child and siblings stay alive through it, and
        // the walk ends here.
        if (--s.refs > 0) return;
        // Both links are read first because next is about to be reused for the free list.
        const uint16_t child = s.child, next = s.next;
        if (s.chain_prev == SO_NONE)
            store.heads[s.bucket] = s.chain_next;
        else
            store.nodes[s.chain_prev].chain_next = s.chain_next;
        if (s.chain_next != SO_NONE) store.nodes[s.chain_next].chain_prev = s.chain_prev;
        s.chain_next = s.chain_prev = SO_NONE;
        s.next = store.free_head;
        store.free_head = n;
        so_node_release(child);
        n = next;
    }
}

int so_attacks(SearchContext& ctx, Board& b, int m, Movelist& list, int c, uint16_t* head) {
    *head = SO_NONE;
    ++so_stats.tries;
    ml_ck_attr(b, list);
    Level lv;
    lv.n = 0;
    bool ok = true;
    for (const Move* w = list.ml_first; w && ok; w = w->link) {
        solnode& item = lv.items[lv.n++];
        item = new_item(move_text(b, *w, notation_short6()), 2 * m);
        // In a direct job the last attacker move ends the line, so it gets no continuation; other
        // jobs go on to the replies.
        if (m < 2 && (ctx.job_flags & JF_DIRECT)) continue;
        move_exec(b, *w);
        Movelist replies;
        if (move_gen(b, &replies)) {
            // Print level c falls by one per attacker move. With c = 2 the defences and the next
            // keys are shown, and those keys then end in a marker node.
            if (c >= 2) {
                ok = so_defences(ctx, b, m - 1, replies, c - 1, &item.child);
            } else {
                item.child = so_node_get(new_item(tree_marker_text(m), 2 * m - 1), SO_NONE);
                ok = item.child != SO_NONE;
            }
        }
        move_undo(b);
    }
    sort_level(lv);
    if (ok) ok = store_level(lv, head);
    drop_children(lv);
    if (ok) ++so_stats.succ;
    return ok ? 1 : 0;
}

int so_defences(SearchContext& ctx, Board& b, int m, Movelist& list, int c, uint16_t* head) {
    *head = SO_NONE;
    ml_ck_attr(b, list);
    Level lv;
    lv.n = 0;
    bool ok = true;
    for (const Move* d = list.ml_first; d && ok; d = d->link) {
        solnode& item = lv.items[lv.n++];
        item = new_item(move_text(b, *d, notation_short6()), 2 * m + 1);
        if (m < 1) continue;
        move_exec(b, *d);
        Movelist keys;
        const int next_len = tree_next_keys(ctx, b, m, keys).moves();
        ok = so_attacks(ctx, b, next_len, keys, c, &item.child);
        // The depth becomes that of the actual continuation, so longer defences sort first: with m
        // = 3, a defence answered in 2 gets 5 and follows those with 7.
        item.depth = uint8_t(2 * next_len + 1);
        move_undo(b);
    }
    sort_level(lv);
    // Only a complete level is merged, since a failed one may lack continuations.
    if (ok) {
        any_merge(lv);
        else_merge(lv);
        ok = store_level(lv, head);
    }
    drop_children(lv);
    return ok ? 1 : 0;
}

void so_print_tree(SearchContext& ctx, Board& b, int len, bool defender_first, const Movelist& sol,
                   int L) {
    so_reset();
    const int m = len < 1 ? 1 : len;
    const int c = L + 1;
    Movelist first;
    // The builders run ml_ck_attr on the list they get, so they work on a copy and sol remains
    // unchanged.
    ml_copy(&sol, first);
    uint16_t head = SO_NONE;
    const int ok = defender_first ? so_defences(ctx, b, m, first, c, &head)
                                  : so_attacks(ctx, b, m, first, c, &head);
    if (store.needed > so_stats.needed) so_stats.needed = store.needed;
    // A stopped search built a tree that proves nothing: none is printed.
    if (stop_requested()) {
        if (ok) so_node_release(head);
        return;
    }
    if (ok) {
        int width[SO_LEVELS] = {};
        int column[SO_LEVELS + 1] = {};
        measure(head, 0, width);
        // The extra 1 is the blank print_list puts before each text: widths 5 and 4 give columns
        // 0, 6 and 11.
        for (int k = 0; k < SO_LEVELS; ++k) column[k + 1] = column[k] + width[k] + 1;
        print_list(head, 0, column);
        so_node_release(head);
    } else {
        // The plain layout, cells of seven characters: its cursor counts
        // cells, but tabs and spaces come out as this one would put them.
        ml_copy(&sol, first);
        tree_cursor_reset();
        if (defender_first)
            tree_defences(ctx, b, m, first, c);
        else
            tree_attacks(ctx, b, m, first, c);
        cursor.current = CELL_WIDTH * tree_cursor.current;
    }
    // Ends the last line, and prints nothing if the cursor is already at column 0.
    cursor_goto(0);
}

void so_stats_print() {
    const SoStats& s = so_stats;
    if (opt.stats >= 1 && s.tries > 0) {
        std::printf("SolOpt : %ld tries, %ld succ (%.1f%%)\n", s.tries, s.succ,
                    percent(s.succ, s.tries));
        if (s.searched > 0)
            std::printf("SOnode : %ld searched, %ld found (%.1f%%), %ld needed, %d max\n",
                        s.searched, s.found, percent(s.found, s.searched), s.needed, SO_NODES);
        if (s.any_tries > 0 || s.else_tries > 0)
            std::printf("SOcombi: %ld any, %ld succ (%.1f%%) %ld else, %ld succ (%.1f%%)\n",
                        s.any_tries, s.any_succ, percent(s.any_succ, s.any_tries), s.else_tries,
                        s.else_succ, percent(s.else_succ, s.else_tries));
        if (s.lists > 0)
            std::printf("SOsort : %ld lists, %ld cmpT, %ld cmpMv\n", s.lists, s.cmp_t, s.cmp_mv);
        std::fflush(stdout);
    }
    // The counters are cleared even when nothing was printed.
    so_stats = {};
}

// Scans the whole array whatever the limit. After so_print_tree returns, a count above 0 means an
// unbalanced reference.
int so_nodes_in_use() {
    int n = 0;
    for (const solnode& s : store.nodes)
        if (s.refs) ++n;
    return n;
}

const solnode& so_node(uint16_t n) { return store.nodes[n]; }

int so_needed() { return store.needed; }

// Restricts only never-used nodes; freed ones are still handed out again.
void so_set_limit(int n) { store.limit = n < SO_NODES ? n : SO_NODES; }
