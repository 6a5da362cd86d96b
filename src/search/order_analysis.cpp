// The ordering analysis for three or more moves to go.  For every move of
// the side to move A it estimates how many answers the other side D keeps
// (its mobility, the flights of its king, who can take a checking piece)
// and how much a quiet move threatens, and sorts the moves leaving D the
// fewest answers first.  It reads the attack sets only: no move is
// executed and nothing is allocated.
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

// What the first pass needs of D's side and of the area of D's king.
struct DefenceView {
    int M;            // D's mobility
    const int* mob;   // by piece index
    unsigned OPEN2;   // open area squares of D's king
    unsigned SINGLE;  // singly covered ones
    uint32_t SOLE;    // A's pieces that alone cover one
};

// The first pass for a side A that has only its king, whose moves are all
// king steps: none of them checks, a king is worth nothing when taken, and
// it makes no threat, so the pass reduces to the mobility left to D and
// the king's own safety.  Values as the general pass gives them, val
// turned into the ordering value against top as step 6 does, and the list
// sorted as step 7 sorts it; the check attributes set as ml_ck_attr sets
// them (none).  False for a list with any other move, with nothing changed
// that the general pass does not set anew.
bool lone_king_pass(const Board& b, Movelist& l, const DefenceView& v, int top) {
    const Field* f = b.b_f;
    const int A = b.tomove;
    const int D = A ^ 1;
    const int K = king_field(b, D);
    const int F = king_field(b, A);
    const uint32_t DM = side_mask(D);
    if (f[F].f_f != F_KING || ml_count(l) > MAX_STEPS) return false;
    unsigned open1 = v.OPEN2;
    if (v.SOLE & king_bit(A)) open1 |= area_bits(F_KING, F - K) & v.SINGLE;
    const int open2_count = popcount9(v.OPEN2);
    const uint32_t steps = lone_king_window(f, F, DM);
    const int flights = bit_count(steps & ring_at(0, 0));
    const int ef = edge_rank[f[F].pos64];
    // The attributes as ml_ck_attr leaves them: no check bits.  They may be
    // cleared before the list is known to qualify: ml_ck_attr sets them all
    // again then.
    const uint8_t keep = l.ml_flags & ML_ATTR_DONE ? 0xFFu : uint8_t(~CK_ANY);
    // Each move goes into the sorted order as soon as it has its value, as
    // ml_sort_rdx would sort them: descending, equal values in list order.
    // seen keeps the list order of the moves done, to give it back when a
    // move turns out to be no king step.
    Move* seen[MAX_STEPS];
    int n = 0;
    Move* head = nullptr;
    for (Move* m = l.ml_first; m;) {
        const int T = m->m_to;
        const unsigned step = unsigned(T - F + 17);
        const uint32_t ring = step < step_ring.size() ? step_ring[step] : 0;
        if (m->m_from != F || m->m_fig != F_KING || !ring) {
            if (n) {
                for (int i = 1; i < n; ++i) seen[i - 1]->link = seen[i];
                seen[n - 1]->link = m;
                l.ml_first = seen[0];
            }
            return false;
        }
        m->m_attr &= keep;
        const bool capture = f[T].f_c == D;
        const int cap_idx = capture ? f[T].f_idx : 0;
        const int R = v.M - (capture ? v.mob[cap_idx] : 0);
        const int rf = popcount9(open1 & ~area_bits(F_KING, T - K));
        const int E = imax(1, R - open2_count + rf);
        int val = E + flights;
        const int val2 = E - int(unsigned(E) >> 3);  // E / 8 of E >= 1
        if (capture && ((f[F].iatt >> cap_idx) & 1)) val -= (f[F].datt >> cap_idx) & 1 ? 3 : 1;
        if (!capture) {
            val -= bit_count(steps & ring);
        } else {
            const uint32_t others = DM & ~(1u << cap_idx);
            for (int d = 0; d < 8; ++d) {
                const int N = T + dir_tab[d];
                const Field& y = f[N];
                if ((N == F || y.f_c == C_EMPTY || y.f_c == D) && !(y.datt & others)) --val;
            }
        }
        const int et = edge_rank[f[T].pos64];
        if (ef != et) val += et < ef ? -1 : 1;
        // The ordering value of step 6 at once: there is no threat pass.
        m->val2 = int16_t(imax(1, val2));
        m->val = int16_t(uint16_t(unsigned(top - imax(1, val) * int(m->val2)) & 0xFFFFu));
        Move* next = m->link;
        seen[n++] = m;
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

// 6. The ordering value: D's answers left, largest first.
void order_by_answers(Movelist& l, int M) {
    const int top = M * (M - M / 8);
    for (Move* m = l.ml_first; m; m = m->link)
        m->val = int16_t(uint16_t(unsigned(top - int(m->val) * int(m->val2)) & 0xFFFFu));
    ml_sort_rdx(l);
}

}  // namespace

int ana_att_moves(int n, const Board& b, Movelist& l) {
    const Field* f = b.b_f;
    const int A = b.tomove;
    const int D = A ^ 1;
    const int K = king_field(b, D);
    const int KA = king_field(b, A);
    const uint32_t AM = side_mask(A);
    const uint32_t DM = side_mask(D);
    const uint32_t DK = king_bit(D);
    const uint32_t AK = king_bit(A);
    if (f[K].datt & AM) panic("ana_att_moves: check.\n");
    if (ml_count(l) < 2) return 0;
    // The piece values divided by 3 or 2: the mover's by depth n < 5, a
    // piece's by n < 6; from tables, without a division per move.
    const int* by_d1 = n < 5 ? value_by_3 : value_by_2;  // the mover's value
    const int* by_d6 = n < 6 ? value_by_3 : value_by_2;  // a piece's value

    // 2. The area of D's king without x-rays: open, singly covered, and
    // the pieces that alone cover some area square.  Done first: its open
    // neighbours are the king's moves of step 1.
    unsigned OPEN2 = 1u << 8, SINGLE = 0;
    uint32_t SOLE = 0;
    if (b.b_cnt[A] == 1) {
        // A has only its king, never next to K: the area squares it covers
        // are its own area's, and every other piece on them is D's.
        const unsigned room = empty_neighbours(f + K, std::make_index_sequence<8>{});
        const unsigned covered = area_bits(F_KING, KA - K);
        OPEN2 |= room & ~covered;
        SINGLE = room & covered;
        SOLE = SINGLE ? AK : 0;
    } else {
        for (int i = 0; i < 8; ++i) {
            const Field& x = f[K + dir_tab[i]];
            if (x.f_c == C_BORDER || x.f_c == D) continue;
            const uint32_t at = x.datt & AM;
            if (!at) {
                OPEN2 |= 1u << i;
            } else if (!(at & (at - 1))) {
                SINGLE |= 1u << i;
                SOLE |= at;
            }
        }
    }
    // 1. D's mobility, piece by piece.
    // Only the slots handed out are ever read: A's start at 0 (its moves
    // in the list are counted in the first pass; all 16 cleared, a fixed
    // count is cheaper than a counted loop), D's get their mobility.
    int mob[32];
    for (int i = 0; i < 16; ++i) mob[A * 16 + i] = 0;
    int M = 0;
    const uint32_t PN = f[K].iatt & AM;
    for (int i = D * 16 + b.max_piece[D] - 1; i > D * 16; --i) {
        mob[i] = b.piece[i] < 0 ? 0 : mobility(b, i, D, K, PN);
        M += mob[i];
    }
    // D's king moves to the open neighbours of its field (a spoilt figure
    // there goes the long way, to its panic).
    const int KI = D * 16 + KING_IDX;
    mob[KI] = f[K].f_f == F_KING ? popcount9(OPEN2 & 0xFFu) : mobility(b, KI, D, K, PN);
    M += mob[KI];

    if (b.b_cnt[A] == 1 &&
        lone_king_pass(b, l, DefenceView{M, mob, OPEN2, SINGLE, SOLE}, M * (M - M / 8)))
        return 4;
    ml_ck_attr(b, l);
    const int CKN = bit_count(l.ml_ckset);
    const int open2_count = popcount9(OPEN2);
    bool quiet_ok = false;
    int flights = -1;    // free neighbours of A's king, once per list
    uint32_t steps = 0;  // with them, king_window around A's king

    // 3. First pass.
    for (Move* m = l.ml_first; m; m = m->link) {
        const int F = m->m_from, T = m->m_to, p = m->m_fig;
        const uint32_t MB = 1u << m->m_idx;
        const int gF = f[F].f_f;
        const bool capture = f[T].f_c == D;
        const int cap_idx = capture ? f[T].f_idx : -1;
        ++mob[m->m_idx];
        const int R = M - (capture ? mob[cap_idx] : 0);
        unsigned open1 = OPEN2;
        if (MB & SOLE) open1 |= area_bits(gF, F - K) & SINGLE;
        const int rf = popcount9(open1 & ~area_bits(p, T - K));
        const int E = imax(1, R - open2_count + rf);
        const int E1 = E - int(unsigned(E) >> 3);  // E / 8 of E >= 1
        int val, val2;
        const unsigned ck = m->m_attr & CK_ANY;
        if (!ck) {
            val = E;
            val2 = E1;
        } else {
            const int rfc = imax(1, rf);
            int nc = 0, kc = 0, ip = 0, cc = 0, cov = 0, pen = 0;
            val = rf;
            const uint32_t aT = f[T].datt;
            if ((aT & DK) && !(aT & AM & ~MB)) {
                val = rf + 1;
                nc = 1;
                kc = 1;
            }
            if ((ck & (CK_DIRECT | CK_DISCOVERED)) != (CK_DIRECT | CK_DISCOVERED)) {
                if ((ck & CK_DIRECT) && p != F_KNIGHT) {
                    // Fields between the checker and the king D can reach.
                    const int P0 =
                        (gF == F_KING && (T - F == 2 || F - T == 2)) ? F + (T - F) / 2 : T;
                    const int w = dir_of_diff(K - P0);
                    if (is_line(w))
                        for (int x = P0 + dir_tab[w]; x != K; x += dir_tab[w])
                            if (f[x].datt & DM & ~DK) {
                                ++val;
                                ++ip;
                            }
                }
                const int u = dir_of_diff(T - KA);
                const uint32_t CP = DM & aT & ~KINGS;
                // Another checking piece of A could take back on T with check.
                bool rechecks = false;
                for (uint32_t o = l.ml_ckset & ~MB & aT & AM; o && !rechecks; o &= o - 1) {
                    const int j = std::countr_zero(o);
                    const int gj = f[b.piece[j]].f_f;
                    const int wk = dir_of_diff(K - T);
                    rechecks = gj == F_KNIGHT ? is_jump(wk) : moves_along(gj, wk);
                }
                for (uint32_t c = CP; c; c &= c - 1) {
                    const int j = std::countr_zero(c);
                    ++val;
                    ++nc;
                    if (cc == 0 && rechecks) continue;
                    const int XF = b.piece[j];
                    const int gX = f[XF].f_f;
                    const int dv =
                        popcount9(area_bits(gX, T - K)) - popcount9(area_bits(gX, XF - K));
                    val += 2 * dv;
                    cov += n > 4 ? 2 * dv : dv;
                    bool checks_a = false;
                    if (is_jump(u))
                        checks_a = gX == F_KNIGHT;
                    else if (moves_along(gX, u)) {
                        checks_a = true;
                        for (int x = KA + dir_tab[u]; x != T && checks_a; x += dir_tab[u])
                            checks_a = f[x].f_c == C_EMPTY || x == F;
                    }
                    if (checks_a) {
                        pen += by_d6[gX];
                        ++cc;
                    }
                }
            }
            int base;
            switch (p) {
                case F_QUEEN: base = 3; break;
                case F_ROOK: base = 5; break;
                case F_BISHOP: base = CKN < 2 ? ((rfc - 2) * E1 + 14) / rfc : 7; break;
                case F_KNIGHT: base = CKN < 2 ? ((rfc - 3) * E1 + 21) / rfc : 7; break;
                default: base = 8; break;
            }
            int X;
            if (cc == 0) {
                if (cov < 3) quiet_ok = true;
                X = CKN > 1 ? rfc : E1;
            } else {
                X = E1;
                if (!(aT & AM & ~MB))
                    pen = 0;
                else if (cc > 1)
                    pen /= cc;
            }
            val2 = ((E1 - X) * kc + (base + ip) * rfc + (M * cc + nc - ip) + (nc - cc) * X +
                    by_d1[gF] * nc) /
                   (rfc + nc + ip);
            if (capture) val2 -= by_d6[f[T].f_f];
            val -= pen;
            val2 -= pen;
        }
        // 3.8: taking a piece that looks at our king through one piece.
        if (capture && ((f[KA].iatt >> cap_idx) & 1)) val -= (f[F].datt >> cap_idx) & 1 ? 3 : 1;
        // 3.9: the mover can be taken on T.
        const uint32_t dT = f[T].datt & DM;
        if (dT && !(dT == DK && (f[T].datt & AM & ~MB))) val2 += by_d1[gF];
        // 3.10: our own king's safety, until a checking move has shown
        // that quiet moves may be judged on their own.
        if (!quiet_ok) {
            if (p == F_KING && gF == F_KING) {
                if (flights < 0) {
                    // The same for every king move: looked at once per list.
                    steps = king_window(f, F, D, DM);
                    flights = bit_count(steps & ring_at(0, 0));
                }
                val += flights;
                const int tx = field_file(T) - field_file(F), ty = field_rank(T) - field_rank(F);
                if (!capture && tx * tx <= 1) {
                    val -= bit_count(steps & ring_at(tx, ty));
                } else {
                    // A capture frees what only the taken piece attacked; a
                    // castling king lands outside the window.
                    const uint32_t others = capture ? DM & ~(1u << cap_idx) : DM;
                    for (int d = 0; d < 8; ++d) {
                        const int N = T + dir_tab[d];
                        const Field& y = f[N];
                        if ((N == F || y.f_c == C_EMPTY || y.f_c == D) && !(y.datt & others)) --val;
                    }
                }
                const int ef = edge_rank[f[F].pos64], et = edge_rank[f[T].pos64];
                if (ef != et) val += et < ef ? -1 : 1;
            } else {
                if (f[F].datt & AK) --val;
                if (f[T].datt & AK) ++val;
            }
        }
        m->val = int16_t(imax(1, val));
        m->val2 = int16_t(imax(1, val2));
    }

    // 4. Threats of the quiet moves.
    if (!(quiet_ok && n < 6)) {
        uint32_t THREAT = 0;
        for (Move* m = l.ml_first; m; m = m->link) {
            const int p = m->m_fig;
            if ((m->m_attr & CK_ANY) || p < F_KNIGHT || p > F_QUEEN) continue;
            const int F = m->m_from, T = m->m_to;
            const int gF = f[F].f_f;
            const uint32_t MB = 1u << m->m_idx;
            const uint32_t DT = DM & f[T].datt;
            if (DT && (l.ml_ckset & MB)) continue;
            if (p == F_BISHOP && square_colour(T) != square_colour(K)) continue;
            const bool promoted = gF != p;
            const bool capture = f[T].f_c == D;

            // 4.1: D would take on T pinning against our king.
            int pf = 0;
            const int tk = dir_of_diff(KA - T);
            if (is_line(tk) && (DT & ~DK)) {
                const int j = std::countr_zero(DT & ~DK);
                if (moves_along(f[b.piece[j]].f_f, tk)) {
                    pf = 1;
                    for (int x = T + dir_tab[tk]; x != KA && pf; x += dir_tab[tk])
                        pf = f[x].f_c == C_EMPTY;
                }
            }

            // 4.2: threat squares.
            int ys[MAX_THREATS];
            int ny = 0;
            const int wk = dir_of_diff(K - T);
            if (p == F_KNIGHT) {
                for (int d = 8; d < 16 && ny == 0; ++d) {
                    const int Y = T + dir_tab[d];
                    if (f[Y].f_c != C_BORDER && f[Y].f_c != A && is_jump(dir_of_diff(K - Y)))
                        ys[ny++] = Y;
                }
            } else if (moves_along(p, wk)) {
                // On a line with D's king: the one blocker in between.
                int Y = -1;
                bool none = false;
                for (int x = T + dir_tab[wk]; x != K; x += dir_tab[wk]) {
                    if (x == F || f[x].f_c == C_EMPTY) continue;
                    if (Y >= 0) {
                        none = true;
                        break;
                    }
                    Y = x;
                }
                if (Y >= 0 && !none) {
                    const Field& y = f[Y];
                    const bool dull =
                        y.f_c == A &&
                        (mob[y.f_idx] == 0 || (y.f_f == F_PAWN && field_file(T) == field_file(K)));
                    if (!dull) ys[ny++] = Y;
                }
            } else {
                const int back = dir_of_diff(F - T);
                const int on = f[T].f_c == C_EMPTY ? dir_of_diff(T - F) : NO_DIR;
                for (int d = 0; d < 8 && ny < MAX_THREATS; ++d) {
                    if (!moves_along(p, d) || d == back || d == on) continue;
                    for (int Y = T + dir_tab[d]; ny < MAX_THREATS; Y += dir_tab[d]) {
                        const int c = f[Y].f_c;
                        if (c == C_BORDER || (c == A && Y != F)) break;
                        if (reaches(f, p, Y, K, F) &&
                            !(!promoted && reaches(f, p, F, Y, -1) && Y != F))
                            ys[ny++] = Y;
                        if (c != C_EMPTY && Y != F) break;
                    }
                }
            }
            if (ny == 0) continue;

            // 4.3: the best threat square replaces the move's values.
            const int a0 = m->val + pf;
            unsigned O = OPEN2;
            if (MB & SOLE) O |= area_bits(gF, F - K) & SINGLE;
            int best_b = 0, best_q = 0;
            for (int k = 0; k < ny; ++k) {
                const int Y = ys[k];
                int a = a0;
                const int r = imax(1, popcount9(O & ~area_bits(p, Y - K)));
                int q = 0;
                if (p != F_KNIGHT) {
                    const int ty = dir_of_diff(Y - T);
                    if (is_line(ty))
                        for (int x = T + dir_tab[ty]; x != Y; x += dir_tab[ty])
                            q += (f[x].datt & DM & ~DK) != 0;
                    const int yk = dir_of_diff(K - Y);
                    if (is_line(yk))
                        for (int x = Y + dir_tab[yk]; x != K; x += dir_tab[yk])
                            q += (f[x].datt & DM & ~DK) != 0;
                }
                if (f[Y].datt & DM) {
                    ++q;
                    if (!promoted) q += by_d6[p];
                }
                if (DT) ++q;
                q += 2 * pf;
                q = (r * (a - q) + q * a) / a;
                if (n > 3) {
                    if (f[Y].f_c <= C_BLACK) q -= mob[f[Y].f_idx] / 4;
                    if (capture && (THREAT & ~MB & f[T].datt)) {
                        q -= 3;
                        a /= 2;
                        if (p == F_KNIGHT) --a;
                        a = imax(1, a);
                    }
                }
                q = imax(1, q);
                int bb = a + 1;
                if (n < 4) {
                    bb = a + 2;
                    q += 3;
                } else if (n == 4) {
                    bb = a + 2;
                    q += 1;
                }
                if (k == 0 || bb * q < best_b * best_q) {
                    best_b = bb;
                    best_q = q;
                }
            }
            THREAT |= MB;
            m->val = int16_t(best_b);
            m->val2 = int16_t(best_q);
        }

        // 5. Pawn race: the pawns nearest to promotion, with moves to spare.
        int dmin = 99;
        if (b.fig_cnt[A][F_PAWN])
            for (const Move* m = l.ml_first; m; m = m->link)
                if (f[m->m_from].f_f == F_PAWN && m->m_fig == F_PAWN) {
                    const int r = field_rank(m->m_to);
                    const int dist = A == C_WHITE ? 7 - r : r;
                    if (dist < dmin) dmin = dist;
                }
        const int k = n - dmin - 1;
        if (dmin < 99 && k >= 2) {
            const int cut = k == 2 ? 1 : k == 3 ? 3 : 5;
            for (Move* m = l.ml_first; m; m = m->link) {
                if (f[m->m_from].f_f != F_PAWN || m->m_fig != F_PAWN) continue;
                const int r = field_rank(m->m_to);
                if ((A == C_WHITE ? 7 - r : r) == dmin) m->val2 = int16_t(imax(1, m->val2 - cut));
            }
        }
    }

    order_by_answers(l, M);
    return 4;
}
