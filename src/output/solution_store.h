// The compacted long solution (-S): the solution tree of a direct or self
// job is first built as a shared graph of nodes, in which equal list
// suffixes are stored once, defences with one common continuation are
// merged into one line, and it is then printed with columns as wide as the
// widest move of each level.  The graph lives in a fixed store; when it
// overflows, the tree is printed in the plain layout instead.
#pragma once
#include <cstdint>
#include "search/search_context.h"

#include "board/board.h"
#include "movegen/movelist.h"

constexpr int SO_NODES = 30000;
constexpr int SO_BUCKETS = 256;
constexpr uint16_t SO_NONE = 0xFFFF;
constexpr int SO_TEXT = 6;

// One store entry, standing for a whole list suffix: the move (text,
// depth), its continuation list (child) and the nodes after it (next).
struct solnode {
    uint16_t refs;        // reference count; 0 = free
    uint16_t chain_next;  // next node in the same hash bucket
    uint16_t chain_prev;  // previous node in the bucket, SO_NONE for the first
    uint16_t next;        // next sibling; the free list links through it too
    uint16_t child;       // first node of the continuation list
    uint8_t depth;        // sort key: 2m attacker, 2m'+1 defence, 2m-1 marker
    uint8_t bucket;
    char text[SO_TEXT];  // short move text or marker, zero-padded
};

// The counters of the statistics lines, cleared by so_stats_print.
struct SoStats {
    long tries, succ;              // attacker levels built / built in full
    long searched, found, needed;  // node look-ups, hits, most nodes handed out
    long any_tries, any_succ, else_tries, else_succ;
    long lists, cmp_t, cmp_mv;  // sorted lists, item and text comparisons
};
extern SoStats so_stats;

// Empties the store and resets the print cursor.
void so_reset();
// Builds, prints and releases the compacted tree of a solution of len
// moves whose first moves are in sol (defences with defender_first), at
// print level L; ends the last line.  Falls back to the plain layout when
// the store is full.  The board is unchanged on return.
void so_print_tree(SearchContext& ctx, Board& b, int len, bool defender_first, const Movelist& sol,
                   int L);
// The node list of one attacker level (m moves left counting these moves)
// or one defender level (m attacker moves left), at print level c, into
// *head (SO_NONE for an empty list).  0 when the store is full; nothing
// stays referenced then.
int so_attacks(SearchContext& ctx, Board& b, int m, Movelist& list, int c, uint16_t* head);
int so_defences(SearchContext& ctx, Board& b, int m, Movelist& list, int c, uint16_t* head);
// The stored node of item (text, depth, child) followed by the list next,
// whose reference the call takes over; SO_NONE when the store is full
// (the caller keeps its reference to next then).
uint16_t so_node_get(const solnode& item, uint16_t next);
// Drops one reference; the last one frees the node, its child and its
// following siblings.  SO_NONE does nothing; a free node is a panic.
void so_node_release(uint16_t n);
// Prints the statistics lines at -s 1 and above, then clears them.
void so_stats_print();

// Test hooks: the nodes with a reference, the node itself, and the count
// of never-used nodes handed out since the last reset.
int so_nodes_in_use();
const solnode& so_node(uint16_t n);
int so_needed();
// Lets a test make the store smaller than SO_NODES (n at most SO_NODES).
void so_set_limit(int n);
