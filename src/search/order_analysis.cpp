// The ordering analysis for three or more moves to go.  For every move of
// the side to move A it estimates how many answers the other side D keeps
// (its mobility, the flights of its king, who can take a checking piece)
// and how much a quiet move threatens, and sorts the moves leaving D the
// fewest answers first.  It reads the attack sets only: no move is
// executed and nothing is allocated.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "board/board_bits.h"
#include "board/tables.h"
#include "ground/panic.h"
#include "movegen/check_attr.h"
#include "search/ordering.h"

namespace {

constexpr int NO_DIR = -1;
constexpr uint32_t KINGS = 0x10001u;  // the bits of both kings
constexpr int MAX_THREATS = 4;        // threat squares per move, at most
constexpr int MAX_STEPS = 8;          // king steps from one field

// Bits set among the low nine (the king's area), from a table: it runs
// once per move.
constexpr std::array<uint8_t, 512> make_bits9() {
    std::array<uint8_t, 512> t{};
    for (int x = 0; x < 512; ++x) t[x] = uint8_t(bit_count(unsigned(x)));
    return t;
}
inline constexpr std::array<uint8_t, 512> bits9 = make_bits9();
static_assert(bits9[0] == 0 && bits9[0x1FF] == 9 && bits9[0x155] == 5);
inline int popcount9(unsigned x) { return bits9[x & 0x1FFu]; }
inline constexpr int value_by_3[6] = {piece_value[0] / 3, piece_value[1] / 3, piece_value[2] / 3,
                                      piece_value[3] / 3, piece_value[4] / 3, piece_value[5] / 3};
inline constexpr int value_by_2[6] = {piece_value[0] / 2, piece_value[1] / 2, piece_value[2] / 2,
                                      piece_value[3] / 2, piece_value[4] / 2, piece_value[5] / 2};
inline bool is_line(int d) { return unsigned(d) < 8; }
inline bool is_jump(int d) { return d >= 8 && d < 16; }
inline int imax(int a, int b) { return a > b ? a : b; }

// Does a piece of figure fig move along direction d (0..7)?
inline bool moves_along(int fig, int d) {
    switch (fig) {
        case F_BISHOP: return d >= 4 && d < 8;
        case F_ROOK: return d >= 0 && d < 4;
        case F_QUEEN: return is_line(d);
        default: return false;
    }
}

// Could a piece of figure fig reach the field `to` from `from` in one move
// over the board's empty fields (skip counts as empty)?
bool reaches(const Field* f, int fig, int from, int to, int skip) {
    const int d = dir_of_diff(to - from);
    if (fig == F_KNIGHT) return is_jump(d);
    if (!moves_along(fig, d)) return false;
    for (int x = from + dir_tab[d]; x != to; x += dir_tab[d])
        if (x != skip && f[x].f_c != C_EMPTY) return false;
    return true;
}

inline bool square_colour(int fld) { return ((field_file(fld) + field_rank(fld)) & 1) != 0; }

// The pin direction of the piece on F against its king on K by one of the
// line pieces PN, or NO_DIR.
int pin_dir(const Field* f, int F, int K, uint32_t PN) {
    const int d = dir_of_diff(F - K);
    if (!is_line(d) || !(f[F].datt & PN)) return NO_DIR;
    const int D = dir_tab[d];
    int X = K + D;
    while (f[X].f_c == C_EMPTY) X += D;
    if (X != F) return NO_DIR;
    for (X = F + D; f[X].f_c == C_EMPTY;) X += D;
    return f[X].f_c <= C_BLACK && ((PN >> f[X].f_idx) & 1) ? d : NO_DIR;
}

// The e.p. capture of side S's pawn on a onto the empty field `to`, with
// its king on k: the pawn to take must be the one that just double-stepped
// and belong to the other side, and the rank of both pawns must stay shut.
bool ep_open(const Board& b, int S, int a, int to, int k) {
    const int ep = b.b_ep;
    if (ep < 0 || ep != to - pawn_fwd[S] || b.b_f[ep].f_c != (S ^ 1)) return false;
    if ((k >> 4) != (a >> 4)) return true;
    const int D = k < a ? 1 : -1;
    int passed = 0;
    for (int p = k + D;; p += D) {
        const Field& x = b.b_f[p];
        if (x.f_c == C_BORDER) return true;
        if (p == a || p == ep) {
            ++passed;
            continue;
        }
        if (x.f_c == C_EMPTY) continue;
        return !(passed == 2 && x.f_c == (S ^ 1) && (x.f_f == F_ROOK || x.f_f == F_QUEEN));
    }
}

// runs[pos][occ]: on a line of eight fields with the occupied ones in occ,
// the empty fields next to pos toward the lower positions (low nibble) and
// toward the higher ones (high nibble); pos itself does not count.
constexpr std::array<std::array<uint8_t, 256>, 8> make_runs() {
    std::array<std::array<uint8_t, 256>, 8> t{};
    for (int pos = 0; pos < 8; ++pos)
        for (int occ = 0; occ < 256; ++occ) {
            int lo = 0, hi = 0;
            while (pos - lo - 1 >= 0 && !((occ >> (pos - lo - 1)) & 1)) ++lo;
            while (pos + hi + 1 < 8 && !((occ >> (pos + hi + 1)) & 1)) ++hi;
            t[pos][occ] = uint8_t(lo | hi << 4);
        }
    return t;
}
inline constexpr std::array<std::array<uint8_t, 256>, 8> runs = make_runs();
static_assert(runs[0][1] == 0x70 && runs[3][0x88] == 0x33 && runs[7][0x7F] == 0x00);

// The occupied ranks of a file, one bit a rank, from the rank bytes b_fig.
inline unsigned file_occupancy(const Board& b, int file) {
    static_assert(std::endian::native == std::endian::little);
    uint64_t ranks;
    std::memcpy(&ranks, b.b_fig, sizeof ranks);
    return unsigned((((ranks >> file) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// The moves of a line piece on F along the rank (pair 0) or the file (pair
// 1): the empty fields on both sides, and the ends that hold an A piece.
inline int straight_moves(const Board& b, int F, int pair, int A) {
    const Field* f = b.b_f;
    const int step = pair == 0 ? 1 : 16;
    const unsigned t = pair == 0 ? runs[field_file(F)][b.b_fig[field_rank(F)]]
                                 : runs[field_rank(F)][file_occupancy(b, field_file(F))];
    const int lo = int(t & 15u), hi = int(t >> 4);
    return lo + hi + (f[F - (lo + 1) * step].f_c == A) + (f[F + (hi + 1) * step].f_c == A);
}

// The number of moves of D's piece i (pin-aware, without king safety for
// the others).
int mobility(const Board& b, int i, int D, int KD, uint32_t PN) {
    const Field* f = b.b_f;
    const int A = D ^ 1;
    const int F = b.piece[i];
    const int fig = f[F].f_f;
    const int pd = fig == F_KING || !PN ? NO_DIR : pin_dir(f, F, KD, PN);
    const uint32_t AM = side_mask(A);
    int n = 0;
    switch (fig) {
        case F_PAWN: {
            const int s = pawn_fwd[D];
            const bool promotes = field_rank(F) == (D == C_WHITE ? 6 : 1);
            const int per = promotes ? 4 : 1;
            if ((pd == NO_DIR || (pd >> 1) == 1) && f[F + s].f_c == C_EMPTY) {
                n += per;
                if (field_rank(F) == (D == C_WHITE ? 1 : 6) && f[F + 2 * s].f_c == C_EMPTY) ++n;
            }
            for (int off : {D == C_WHITE ? 15 : -17, D == C_WHITE ? 17 : -15}) {
                if (pd != NO_DIR && dir_tab[pd] != off && dir_tab[pd] != -off) continue;
                const int T = F + off;
                if (f[T].f_c == A)
                    n += per;
                else if (f[T].f_c == C_EMPTY && ep_open(b, D, F, T, KD))
                    ++n;
            }
            break;
        }
        case F_KNIGHT:
            if (pd != NO_DIR) break;
            for (int d = 8; d < 16; ++d) {
                const int c = f[F + dir_tab[d]].f_c;
                n += c != C_BORDER && c != D;
            }
            break;
        case F_ROOK:
        case F_QUEEN:
            // Along the rank and the file from the occupancy; the diagonals
            // of a queen by walking, as a bishop's.
            for (int pair = 0; pair < 2; ++pair)
                if (pd == NO_DIR || (pd >> 1) == pair) n += straight_moves(b, F, pair, A);
            if (fig == F_ROOK) break;
            [[fallthrough]];
        case F_BISHOP:
            for (int d = 4; d < 8; ++d) {  // the diagonal directions
                if (pd != NO_DIR && (d >> 1) != (pd >> 1)) continue;
                int T = F + dir_tab[d];
                for (; f[T].f_c == C_EMPTY; T += dir_tab[d]) ++n;
                n += f[T].f_c == A;
            }
            break;
        case F_KING:
            for (int d = 0; d < 8; ++d) {
                const Field& t = f[F + dir_tab[d]];
                n += t.f_c != C_BORDER && t.f_c != D && !(t.datt & AM);
            }
            break;
        default: panic("ana_att_moves: figure %d", fig);
    }
    return n;
}

// The fields around A's king on F that a king may stand on without D
// attacking it: empty or holding a D piece, and F itself.  A 5 by 5 window,
// bit 6 * (dy + 2) + dx + 2 for the field F + 16 dy + dx, so that the
// neighbours of every king step from F lie inside it.
struct WindowField {
    int8_t off;  // from F
    int8_t bit;
};
constexpr std::array<WindowField, 24> make_window() {
    std::array<WindowField, 24> t{};
    int i = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx || dy) t[i++] = {int8_t(16 * dy + dx), int8_t(6 * (dy + 2) + dx + 2)};
    return t;
}
inline constexpr std::array<WindowField, 24> window_fields = make_window();
constexpr int WINDOW_CENTRE = 14;
static_assert(window_fields[0].off == -34 && window_fields[12].bit == WINDOW_CENTRE + 1);

// Unrolled over the constant offsets: the window is read for nearly every
// list of a lone king.
template <size_t... I>
uint32_t window_bits(const Field* x, unsigned stand, uint32_t DM, std::index_sequence<I...>) {
    return ((uint32_t(((stand >> x[window_fields[I].off].f_c) & 1u) &
                      uint32_t((x[window_fields[I].off].datt & DM) == 0))
             << window_fields[I].bit) |
            ...);
}

uint32_t king_window(const Field* f, int F, int D, uint32_t DM) {
    const unsigned stand = (1u << C_EMPTY) | (1u << D);  // by f_c
    return uint32_t((f[F].datt & DM) == 0) << WINDOW_CENTRE |
           window_bits(f + F, stand, DM, std::make_index_sequence<window_fields.size()>{});
}

// window_on_board[pos64]: the bits of king_window's fields that lie on the
// board, for a king on that square.
constexpr std::array<uint32_t, 64> make_window_on_board() {
    std::array<uint32_t, 64> t{};
    for (int p = 0; p < 64; ++p)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = (p & 7) + dx, y = (p >> 3) + dy;
                if (x >= 0 && x < 8 && y >= 0 && y < 8) t[p] |= 1u << (6 * (dy + 2) + dx + 2);
            }
    return t;
}
inline constexpr std::array<uint32_t, 64> window_on_board = make_window_on_board();
static_assert(window_on_board[0] == (0x7u << 14 | 0x7u << 20 | 0x7u << 26));

// king_window for a king that is its side's only piece: every field on the
// board but its own is empty or D's, so only D's attacks and the board's
// edge count.
template <size_t... I>
uint32_t unattacked_bits(const Field* x, uint32_t DM, std::index_sequence<I...>) {
    return ((uint32_t((x[window_fields[I].off].datt & DM) == 0) << window_fields[I].bit) | ...);
}

uint32_t lone_king_window(const Field* f, int F, uint32_t DM) {
    const uint32_t w = uint32_t((f[F].datt & DM) == 0) << WINDOW_CENTRE |
                       unattacked_bits(f + F, DM, std::make_index_sequence<window_fields.size()>{});
    return w & window_on_board[f[F].pos64];
}

// The eight neighbours of the field F + 16 dy + dx in king_window's bits.
constexpr uint32_t ring_at(int dx, int dy) {
    constexpr uint32_t RING = 0x7u | 0x5u << 6 | 0x7u << 12;
    return RING << (6 * (dy + 1) + dx + 1);
}
static_assert(ring_at(0, 0) == (0x7u << 7 | 0x5u << 13 | 0x7u << 19));

// step_ring[T - F + 17]: ring_at of the king step from F to T, 0 when T - F
// is no king step.
constexpr std::array<uint32_t, 35> make_step_ring() {
    std::array<uint32_t, 35> t{};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) t[16 * dy + dx + 17] = ring_at(dx, dy);
    return t;
}
inline constexpr std::array<uint32_t, 35> step_ring = make_step_ring();
static_assert(step_ring[17 + 16] == ring_at(0, 1) && step_ring[17 + 2] == 0 && step_ring[17] == 0);

// The empty ones among the eight neighbours of x, bit i for x + dir_tab[i].
template <size_t... I>
unsigned empty_neighbours(const Field* x, std::index_sequence<I...>) {
    return ((unsigned(x[dir_tab[I]].f_c == C_EMPTY) << I) | ...);
}

// The two sides of one ordering: "us", the side to move, whose moves are
// ordered, and "them", who answer them; their kings and piece sets.
struct OrderSides {
    const Board& b;
    const Field* f;
    int us, them;
    int their_king, our_king;           // the kings' fields
    uint32_t our_pieces, their_pieces;  // in the attack sets
    uint32_t their_king_bit, our_king_bit;
};

OrderSides order_sides(const Board& b) {
    const int us = b.tomove;
    const int them = us ^ 1;
    return {b,
            b.b_f,
            us,
            them,
            king_field(b, them),
            king_field(b, us),
            side_mask(us),
            side_mask(them),
            king_bit(them),
            king_bit(us)};
}

// What the passes need of their side and of the area of their king.
struct DefenceView {
    int mobility;          // their mobility
    const int* mob;        // by piece index: their pieces' moves, and ours
    unsigned open_area;    // the area squares of their king that we do not cover
    unsigned single_area;  // those we cover once
    uint32_t sole_cover;   // our pieces that alone cover one of them
};

// The ordering value of a move: their answers left, so the most first,
// against top, which only the answers of every move can reach.
int answers_top(int mobility) { return mobility * (mobility - mobility / 8); }
int16_t order_value(int top, int val, int val2) {
    return int16_t(uint16_t(unsigned(top - val * val2) & 0xFFFFu));
}

// The first pass for a side that has only its king, whose moves are all
// king steps: none of them checks, a king is worth nothing when taken, and
// it makes no threat, so the pass reduces to the mobility left to them and
// the king's own safety.  Values as the general pass gives them, val
// turned into the ordering value against top as step 6 does, and the list
// sorted as step 7 sorts it; the check attributes set as ml_ck_attr sets
// them (none).  False for a list with any other move, with nothing changed
// that the general pass does not set anew.
bool lone_king_pass(const OrderSides& s, Movelist& l, const DefenceView& v, int top) {
    const Field* f = s.f;
    const int their_king = s.their_king;
    const int from = s.our_king;
    if (f[from].f_f != F_KING || ml_count(l) > MAX_STEPS) return false;
    unsigned open_after = v.open_area;
    if (v.sole_cover & s.our_king_bit)
        open_after |= area_bits(F_KING, from - their_king) & v.single_area;
    const int open_count = popcount9(v.open_area);
    const uint32_t window = lone_king_window(f, from, s.their_pieces);
    const int flights = bit_count(window & ring_at(0, 0));
    const int edge_from = edge_rank[f[from].pos64];
    // The attributes as ml_ck_attr leaves them: no check bits.  They may be
    // cleared before the list is known to qualify: ml_ck_attr sets them all
    // again then.
    const uint8_t keep = l.ml_flags & ML_ATTR_DONE ? 0xFFu : uint8_t(~CK_ANY);
    // Each move goes into the sorted order as soon as it has its value, as
    // ml_sort_rdx would sort them: descending, equal values in list order.
    // seen keeps the list order of the moves done, to give it back when a
    // move turns out to be no king step.
    Move* seen[MAX_STEPS];
    int done = 0;
    Move* head = nullptr;
    for (Move* m = l.ml_first; m;) {
        const int to = m->m_to;
        const unsigned step = unsigned(to - from + 17);
        const uint32_t ring = step < step_ring.size() ? step_ring[step] : 0;
        if (m->m_from != from || m->m_fig != F_KING || !ring) {
            if (done) {
                for (int i = 1; i < done; ++i) seen[i - 1]->link = seen[i];
                seen[done - 1]->link = m;
                l.ml_first = seen[0];
            }
            return false;
        }
        m->m_attr &= keep;
        const bool capture = f[to].f_c == s.them;
        const int taken = capture ? f[to].f_idx : 0;
        const int mobility_left = v.mobility - (capture ? v.mob[taken] : 0);
        const int open_left = popcount9(open_after & ~area_bits(F_KING, to - their_king));
        const int answers = imax(1, mobility_left - open_count + open_left);
        int val = answers + flights;
        const int val2 = answers - int(unsigned(answers) >> 3);  // E / 8 of E >= 1
        if (capture && ((f[from].iatt >> taken) & 1)) val -= (f[from].datt >> taken) & 1 ? 3 : 1;
        if (!capture) {
            val -= bit_count(window & ring);
        } else {
            const uint32_t others = s.their_pieces & ~(1u << taken);
            for (int d = 0; d < 8; ++d) {
                const int next = to + dir_tab[d];
                const Field& y = f[next];
                if ((next == from || y.f_c == C_EMPTY || y.f_c == s.them) && !(y.datt & others))
                    --val;
            }
        }
        const int edge_to = edge_rank[f[to].pos64];
        if (edge_from != edge_to) val += edge_to < edge_from ? -1 : 1;
        // The ordering value of step 6 at once: there is no threat pass.
        m->val2 = int16_t(imax(1, val2));
        m->val = order_value(top, imax(1, val), int(m->val2));
        Move* next = m->link;
        seen[done++] = m;
        sorted_insert(head, m);
        m = next;
    }
    l.ml_first = head;
    if (!(l.ml_flags & ML_ATTR_DONE)) {
        l.ml_ckset = 0;
        l.ml_flags |= ML_ATTR_DONE;
    }
    return true;
}

// 2. The area of their king without x-rays: open, singly covered, and
// the pieces that alone cover some area square.  Done first: its open
// neighbours are the king's moves of step 1.
void read_king_area(const OrderSides& s, DefenceView& v) {
    const Field* f = s.f;
    v.open_area = 1u << 8;
    v.single_area = 0;
    v.sole_cover = 0;
    if (s.b.b_cnt[s.us] == 1) {
        // We have only our king, never next to theirs: the area squares it
        // covers are its own area's, and every other piece on them is theirs.
        const unsigned room = empty_neighbours(f + s.their_king, std::make_index_sequence<8>{});
        const unsigned covered = area_bits(F_KING, s.our_king - s.their_king);
        v.open_area |= room & ~covered;
        v.single_area = room & covered;
        v.sole_cover = v.single_area ? s.our_king_bit : 0;
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const Field& x = f[s.their_king + dir_tab[i]];
        if (x.f_c == C_BORDER || x.f_c == s.them) continue;
        const uint32_t ours = x.datt & s.our_pieces;
        if (!ours) {
            v.open_area |= 1u << i;
        } else if (!(ours & (ours - 1))) {
            v.single_area |= 1u << i;
            v.sole_cover |= ours;
        }
    }
}

// 1. Their mobility, piece by piece, into mob; returns the sum.  Only the
// slots handed out are ever read: ours start at 0 (our moves in the list
// are counted in the first pass; all 16 cleared, a fixed count is cheaper
// than a counted loop), theirs get their mobility.
int their_mobility(const OrderSides& s, unsigned open_area, int (&mob)[32]) {
    const Board& b = s.b;
    for (int i = 0; i < 16; ++i) mob[s.us * 16 + i] = 0;
    int total = 0;
    const uint32_t pinners = s.f[s.their_king].iatt & s.our_pieces;
    for (int i = s.them * 16 + b.max_piece[s.them] - 1; i > s.them * 16; --i) {
        mob[i] = b.piece[i] < 0 ? 0 : mobility(b, i, s.them, s.their_king, pinners);
        total += mob[i];
    }
    // Their king moves to the open neighbours of its field (a spoilt figure
    // there goes the long way, to its panic).
    const int king_idx = s.them * 16 + KING_IDX;
    mob[king_idx] = s.f[s.their_king].f_f == F_KING
                        ? popcount9(open_area & 0xFFu)
                        : mobility(b, king_idx, s.them, s.their_king, pinners);
    return total + mob[king_idx];
}

// What the passes over the moves read: the sides, their side's view, the
// depth and the values that depend on it, and our checking moves.
struct Ordering {
    const OrderSides& s;
    const DefenceView& v;
    int* mob;                // v.mob, to which the first pass adds our moves
    int to_go;               // moves to go
    const int* mover_value;  // the mover's value: piece values / 3 below 5 to go, else / 2
    const int* piece_value;  // another piece's: / 3 below 6 to go, else / 2
    int checkers;            // our pieces with a checking move
    int open_count;          // open area squares of their king
    uint32_t checking;       // those pieces (the list's ml_ckset)
};

// One move as the first pass sees it.
struct MoveFacts {
    int from, to;
    int fig;       // the figure after the move
    int from_fig;  // the figure that moves
    uint32_t mover;
    bool capture;
    int taken;         // the piece index taken, -1 none
    int open_left;     // the area squares of their king left open after the move
    int answers;       // the answers we estimate they keep
    int answers_less;  // answers less an eighth
};

MoveFacts move_facts(const Ordering& o, const Move& m) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    MoveFacts mf;
    mf.from = m.m_from;
    mf.to = m.m_to;
    mf.fig = m.m_fig;
    mf.from_fig = f[mf.from].f_f;
    mf.mover = 1u << m.m_idx;
    mf.capture = f[mf.to].f_c == s.them;
    mf.taken = mf.capture ? f[mf.to].f_idx : -1;
    const int mobility_left = o.v.mobility - (mf.capture ? o.mob[mf.taken] : 0);
    unsigned open_after = o.v.open_area;
    if (mf.mover & o.v.sole_cover)
        open_after |= area_bits(mf.from_fig, mf.from - s.their_king) & o.v.single_area;
    mf.open_left = popcount9(open_after & ~area_bits(mf.fig, mf.to - s.their_king));
    mf.answers = imax(1, mobility_left - o.open_count + mf.open_left);
    mf.answers_less = mf.answers - int(unsigned(mf.answers) >> 3);  // E / 8 of E >= 1
    return mf;
}

struct MoveValues {
    int val, val2;
};

// 3.1 to 3.7: a checking move (check attributes ck): how they can answer
// the check (take the checker, with their king or a piece, whose capture
// may check us back; step in between), weighed by the figure giving it.
// Sets quiet_ok when a move checks with no capture that checks us back
// and gains them little area.
MoveValues check_values(const Ordering& o, const MoveFacts& mf, unsigned ck, bool& quiet_ok) {
    const OrderSides& s = o.s;
    const Board& b = s.b;
    const Field* f = s.f;
    const int their_king = s.their_king;
    const int open_min1 = imax(1, mf.open_left);
    int capturers = 0, king_takes = 0, between = 0, counter_checks = 0, area_gain = 0, penalty = 0;
    int val = mf.open_left;
    const uint32_t on_to = f[mf.to].datt;
    if ((on_to & s.their_king_bit) && !(on_to & s.our_pieces & ~mf.mover)) {
        val = mf.open_left + 1;
        capturers = 1;
        king_takes = 1;
    }
    if ((ck & (CK_DIRECT | CK_DISCOVERED)) != (CK_DIRECT | CK_DISCOVERED)) {
        if ((ck & CK_DIRECT) && mf.fig != F_KNIGHT) {
            // Fields between the checker and the king they can reach.
            const bool castles =
                mf.from_fig == F_KING && (mf.to - mf.from == 2 || mf.from - mf.to == 2);
            const int checker = castles ? mf.from + (mf.to - mf.from) / 2 : mf.to;
            const int line = dir_of_diff(their_king - checker);
            if (is_line(line))
                for (int x = checker + dir_tab[line]; x != their_king; x += dir_tab[line])
                    if (f[x].datt & s.their_pieces & ~s.their_king_bit) {
                        ++val;
                        ++between;
                    }
        }
        const int from_our_king = dir_of_diff(mf.to - s.our_king);
        const uint32_t their_takers = s.their_pieces & on_to & ~KINGS;
        // Another checking piece of ours could take back on the field with check.
        bool rechecks = false;
        for (uint32_t c = o.checking & ~mf.mover & on_to & s.our_pieces; c && !rechecks;
             c &= c - 1) {
            const int fig = f[b.piece[std::countr_zero(c)]].f_f;
            const int to_king = dir_of_diff(their_king - mf.to);
            rechecks = fig == F_KNIGHT ? is_jump(to_king) : moves_along(fig, to_king);
        }
        for (uint32_t c = their_takers; c; c &= c - 1) {
            const int j = std::countr_zero(c);
            ++val;
            ++capturers;
            if (counter_checks == 0 && rechecks) continue;
            const int taker = b.piece[j];
            const int taker_fig = f[taker].f_f;
            const int gain = popcount9(area_bits(taker_fig, mf.to - their_king)) -
                             popcount9(area_bits(taker_fig, taker - their_king));
            val += 2 * gain;
            area_gain += o.to_go > 4 ? 2 * gain : gain;
            bool checks_us = false;
            if (is_jump(from_our_king))
                checks_us = taker_fig == F_KNIGHT;
            else if (moves_along(taker_fig, from_our_king)) {
                checks_us = true;
                for (int x = s.our_king + dir_tab[from_our_king]; x != mf.to && checks_us;
                     x += dir_tab[from_our_king])
                    checks_us = f[x].f_c == C_EMPTY || x == mf.from;
            }
            if (checks_us) {
                penalty += o.piece_value[taker_fig];
                ++counter_checks;
            }
        }
    }
    int base;
    switch (mf.fig) {
        case F_QUEEN: base = 3; break;
        case F_ROOK: base = 5; break;
        case F_BISHOP:
            base = o.checkers < 2 ? ((open_min1 - 2) * mf.answers_less + 14) / open_min1 : 7;
            break;
        case F_KNIGHT:
            base = o.checkers < 2 ? ((open_min1 - 3) * mf.answers_less + 21) / open_min1 : 7;
            break;
        default: base = 8; break;
    }
    int weight;
    if (counter_checks == 0) {
        if (area_gain < 3) quiet_ok = true;
        weight = o.checkers > 1 ? open_min1 : mf.answers_less;
    } else {
        weight = mf.answers_less;
        if (!(on_to & s.our_pieces & ~mf.mover))
            penalty = 0;
        else if (counter_checks > 1)
            penalty /= counter_checks;
    }
    int val2 = ((mf.answers_less - weight) * king_takes + (base + between) * open_min1 +
                (o.v.mobility * counter_checks + capturers - between) +
                (capturers - counter_checks) * weight + o.mover_value[mf.from_fig] * capturers) /
               (open_min1 + capturers + between);
    if (mf.capture) val2 -= o.piece_value[f[mf.to].f_f];
    return {val - penalty, val2 - penalty};
}

// What the first pass keeps from one move to the next: our king's window,
// read for the first king move only.
struct OurKing {
    int flights = -1;     // its free neighbours; -1 not read yet
    uint32_t window = 0;  // king_window around it
};

// 3.10: our own king's safety, for the move until a checking move has shown
// that quiet moves may be judged on their own.
int own_king_safety(const Ordering& o, const MoveFacts& mf, OurKing& king) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    int val = 0;
    if (mf.fig == F_KING && mf.from_fig == F_KING) {
        if (king.flights < 0) {
            // The same for every king move: looked at once per list.
            king.window = king_window(f, mf.from, s.them, s.their_pieces);
            king.flights = bit_count(king.window & ring_at(0, 0));
        }
        val += king.flights;
        const int dx = field_file(mf.to) - field_file(mf.from);
        const int dy = field_rank(mf.to) - field_rank(mf.from);
        if (!mf.capture && dx * dx <= 1) {
            val -= bit_count(king.window & ring_at(dx, dy));
        } else {
            // A capture frees what only the taken piece attacked; a
            // castling king lands outside the window.
            const uint32_t others =
                mf.capture ? s.their_pieces & ~(1u << mf.taken) : s.their_pieces;
            for (int d = 0; d < 8; ++d) {
                const int next = mf.to + dir_tab[d];
                const Field& y = f[next];
                if ((next == mf.from || y.f_c == C_EMPTY || y.f_c == s.them) && !(y.datt & others))
                    --val;
            }
        }
        const int edge_from = edge_rank[f[mf.from].pos64], edge_to = edge_rank[f[mf.to].pos64];
        if (edge_from != edge_to) val += edge_to < edge_from ? -1 : 1;
    } else {
        if (f[mf.from].datt & s.our_king_bit) --val;
        if (f[mf.to].datt & s.our_king_bit) ++val;
    }
    return val;
}

// 3. The first pass: every move's values from the answers it leaves them.
// True when a checking move showed that quiet moves may be judged on their
// own (quiet_ok).
bool first_pass(const Ordering& o, Movelist& l) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    bool quiet_ok = false;
    OurKing king;
    for (Move* m = l.ml_first; m; m = m->link) {
        const MoveFacts mf = move_facts(o, *m);
        ++o.mob[m->m_idx];
        const unsigned ck = m->m_attr & CK_ANY;
        MoveValues mv{mf.answers, mf.answers_less};
        if (ck) mv = check_values(o, mf, ck, quiet_ok);
        // 3.8: taking a piece that looks at our king through one piece.
        if (mf.capture && ((f[s.our_king].iatt >> mf.taken) & 1))
            mv.val -= (f[mf.from].datt >> mf.taken) & 1 ? 3 : 1;
        // 3.9: the mover can be taken on its field.
        const uint32_t takers = f[mf.to].datt & s.their_pieces;
        if (takers && !(takers == s.their_king_bit && (f[mf.to].datt & s.our_pieces & ~mf.mover)))
            mv.val2 += o.mover_value[mf.from_fig];
        if (!quiet_ok) mv.val += own_king_safety(o, mf, king);
        m->val = int16_t(imax(1, mv.val));
        m->val2 = int16_t(imax(1, mv.val2));
    }
    return quiet_ok;
}

// 4.1: they would take on `to` pinning the piece against our king.
int pinned_by_taking(const OrderSides& s, int to, uint32_t their_takers) {
    const int to_king = dir_of_diff(s.our_king - to);
    if (!is_line(to_king) || !(their_takers & ~s.their_king_bit)) return 0;
    const int j = std::countr_zero(their_takers & ~s.their_king_bit);
    if (!moves_along(s.f[s.b.piece[j]].f_f, to_king)) return 0;
    int pinned = 1;
    for (int x = to + dir_tab[to_king]; x != s.our_king && pinned; x += dir_tab[to_king])
        pinned = s.f[x].f_c == C_EMPTY;
    return pinned;
}

// 4.2: the squares from which the piece moved (figure fig, from -> to)
// would threaten their king next; at most MAX_THREATS, into squares.
int threat_squares(const Ordering& o, int from, int to, int fig, bool promoted,
                   int (&squares)[MAX_THREATS]) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    const int their_king = s.their_king;
    int count = 0;
    const int to_king = dir_of_diff(their_king - to);
    if (fig == F_KNIGHT) {
        for (int d = 8; d < 16 && count == 0; ++d) {
            const int y = to + dir_tab[d];
            if (f[y].f_c != C_BORDER && f[y].f_c != s.us && is_jump(dir_of_diff(their_king - y)))
                squares[count++] = y;
        }
    } else if (moves_along(fig, to_king)) {
        // On a line with their king: the one blocker in between.
        int blocker = -1;
        bool more = false;
        for (int x = to + dir_tab[to_king]; x != their_king; x += dir_tab[to_king]) {
            if (x == from || f[x].f_c == C_EMPTY) continue;
            if (blocker >= 0) {
                more = true;
                break;
            }
            blocker = x;
        }
        if (blocker >= 0 && !more) {
            const Field& y = f[blocker];
            const bool dull =
                y.f_c == s.us && (o.mob[y.f_idx] == 0 ||
                                  (y.f_f == F_PAWN && field_file(to) == field_file(their_king)));
            if (!dull) squares[count++] = blocker;
        }
    } else {
        const int back = dir_of_diff(from - to);
        const int on = f[to].f_c == C_EMPTY ? dir_of_diff(to - from) : NO_DIR;
        for (int d = 0; d < 8 && count < MAX_THREATS; ++d) {
            if (!moves_along(fig, d) || d == back || d == on) continue;
            for (int y = to + dir_tab[d]; count < MAX_THREATS; y += dir_tab[d]) {
                const int c = f[y].f_c;
                if (c == C_BORDER || (c == s.us && y != from)) break;
                if (reaches(f, fig, y, their_king, from) &&
                    !(!promoted && reaches(f, fig, from, y, -1) && y != from))
                    squares[count++] = y;
                if (c != C_EMPTY && y != from) break;
            }
        }
    }
    return count;
}

// 4. Threats of the quiet moves: the best threat square of a quiet piece
// move replaces its values.
void threat_pass(const Ordering& o, Movelist& l) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    const int their_king = s.their_king;
    uint32_t threatening = 0;  // our pieces whose moves threaten, so far
    for (Move* m = l.ml_first; m; m = m->link) {
        const int fig = m->m_fig;
        if ((m->m_attr & CK_ANY) || fig < F_KNIGHT || fig > F_QUEEN) continue;
        const int from = m->m_from, to = m->m_to;
        const int from_fig = f[from].f_f;
        const uint32_t mover = 1u << m->m_idx;
        const uint32_t their_takers = s.their_pieces & f[to].datt;
        if (their_takers && (l.ml_ckset & mover)) continue;
        if (fig == F_BISHOP && square_colour(to) != square_colour(their_king)) continue;
        const bool promoted = from_fig != fig;
        const bool capture = f[to].f_c == s.them;

        const int pinned = pinned_by_taking(s, to, their_takers);
        int squares[MAX_THREATS];
        const int count = threat_squares(o, from, to, fig, promoted, squares);
        if (count == 0) continue;

        // 4.3: the best threat square replaces the move's values.
        const int val0 = m->val + pinned;
        unsigned open = o.v.open_area;
        if (mover & o.v.sole_cover)
            open |= area_bits(from_fig, from - their_king) & o.v.single_area;
        int best_val = 0, best_val2 = 0;
        for (int k = 0; k < count; ++k) {
            const int y = squares[k];
            int val = val0;
            const int open_left = imax(1, popcount9(open & ~area_bits(fig, y - their_king)));
            int defences = 0;
            if (fig != F_KNIGHT) {
                const int to_y = dir_of_diff(y - to);
                if (is_line(to_y))
                    for (int x = to + dir_tab[to_y]; x != y; x += dir_tab[to_y])
                        defences += (f[x].datt & s.their_pieces & ~s.their_king_bit) != 0;
                const int y_king = dir_of_diff(their_king - y);
                if (is_line(y_king))
                    for (int x = y + dir_tab[y_king]; x != their_king; x += dir_tab[y_king])
                        defences += (f[x].datt & s.their_pieces & ~s.their_king_bit) != 0;
            }
            if (f[y].datt & s.their_pieces) {
                ++defences;
                if (!promoted) defences += o.piece_value[fig];
            }
            if (their_takers) ++defences;
            defences += 2 * pinned;
            int val2 = (open_left * (val - defences) + defences * val) / val;
            if (o.to_go > 3) {
                if (f[y].f_c <= C_BLACK) val2 -= o.mob[f[y].f_idx] / 4;
                if (capture && (threatening & ~mover & f[to].datt)) {
                    val2 -= 3;
                    val /= 2;
                    if (fig == F_KNIGHT) --val;
                    val = imax(1, val);
                }
            }
            val2 = imax(1, val2);
            int val1 = val + 1;
            if (o.to_go < 4) {
                val1 = val + 2;
                val2 += 3;
            } else if (o.to_go == 4) {
                val1 = val + 2;
                val2 += 1;
            }
            if (k == 0 || val1 * val2 < best_val * best_val2) {
                best_val = val1;
                best_val2 = val2;
            }
        }
        threatening |= mover;
        m->val = int16_t(best_val);
        m->val2 = int16_t(best_val2);
    }
}

// 5. Pawn race: the pawns nearest to promotion, with moves to spare.
void pawn_race(const Ordering& o, Movelist& l) {
    const OrderSides& s = o.s;
    const Field* f = s.f;
    const auto to_promotion = [&](int field) {
        const int r = field_rank(field);
        return s.us == C_WHITE ? 7 - r : r;
    };
    int nearest = 99;
    if (s.b.fig_cnt[s.us][F_PAWN])
        for (const Move* m = l.ml_first; m; m = m->link)
            if (f[m->m_from].f_f == F_PAWN && m->m_fig == F_PAWN)
                nearest = std::min(nearest, to_promotion(m->m_to));
    const int spare = o.to_go - nearest - 1;
    if (nearest == 99 || spare < 2) return;
    const int cut = spare == 2 ? 1 : spare == 3 ? 3 : 5;
    for (Move* m = l.ml_first; m; m = m->link) {
        if (f[m->m_from].f_f != F_PAWN || m->m_fig != F_PAWN) continue;
        if (to_promotion(m->m_to) == nearest) m->val2 = int16_t(imax(1, m->val2 - cut));
    }
}

// 6. The ordering value: their answers left, largest first.
void order_by_answers(Movelist& l, int mobility) {
    const int top = answers_top(mobility);
    for (Move* m = l.ml_first; m; m = m->link) m->val = order_value(top, m->val, m->val2);
    ml_sort_rdx(l);
}

}  // namespace

int ana_att_moves(int n, const Board& b, Movelist& l) {
    const OrderSides s = order_sides(b);
    if (s.f[s.their_king].datt & s.our_pieces) panic("ana_att_moves: check.\n");
    if (ml_count(l) < 2) return 0;
    DefenceView v;
    read_king_area(s, v);
    int mob[32];
    v.mobility = their_mobility(s, v.open_area, mob);
    v.mob = mob;
    if (b.b_cnt[s.us] == 1 && lone_king_pass(s, l, v, answers_top(v.mobility))) return 4;
    ml_ck_attr(b, l);
    const Ordering o{s,
                     v,
                     mob,
                     n,
                     n < 5 ? value_by_3 : value_by_2,
                     n < 6 ? value_by_3 : value_by_2,
                     bit_count(l.ml_ckset),
                     popcount9(v.open_area),
                     l.ml_ckset};
    const bool quiet_ok = first_pass(o, l);
    if (!(quiet_ok && n < 6)) {
        threat_pass(o, l);
        pawn_race(o, l);
    }
    order_by_answers(l, v.mobility);
    return 4;
}
