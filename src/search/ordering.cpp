// Reply ordering: the quick evaluator and the list sort.
#include "search/ordering.h"

#include <cstdint>
#include <cstdio>

#include "board/tables.h"
#include "ground/panic.h"
#include "movegen/check_attr.h"

namespace {

// Bonus by the low four attribute bits: plain direct or discovered check,
// double check, contact check, contact plus discovered.
constexpr int check_bonus(unsigned c) {
    switch (c) {
        case 1:
        case 2: return 6;
        case 3: return 9;
        case 9: return 7;
        case 11: return 10;
        default: return 0;
    }
}
static_assert(check_bonus(3) == 9 && check_bonus(4) == 0);

// Radix sort buckets of one sort: sixteen digit buckets and the bucket of
// the zero values, which stay aside until the last pass.  Empty between
// passes.
struct Bucket {
    Move* first = nullptr;
    Move* last = nullptr;
};
struct Buckets {
    Bucket digit[16];
    Bucket zero;
};

inline void bucket_append(Bucket& bk, Move* m) {
    if (bk.first)
        bk.last->link = m;
    else
        bk.first = m;
    bk.last = m;
}

// Puts the bucket's chain in front of head and empties the bucket.
inline Move* bucket_prepend(Bucket& bk, Move* head) {
    if (!bk.first) return head;
    bk.last->link = head;
    head = bk.first;
    bk.first = bk.last = nullptr;
    return head;
}

inline int digit(const Move* m, int shift) { return (int32_t(m->val) >> shift) & 15; }

void distribute(Buckets& bk, Move* head, int shift) {
    for (Move* m = head; m;) {
        Move* next = m->link;
        bucket_append(bk.digit[digit(m, shift)], m);
        m = next;
    }
}

// Collects the buckets 0..top, higher digits first; on the last pass the
// zero values go to the very end.
Move* collect(Buckets& bk, int top, bool last) {
    Move* head = last ? bucket_prepend(bk.zero, nullptr) : nullptr;
    for (int d = 0; d <= top; ++d) head = bucket_prepend(bk.digit[d], head);
    return head;
}

// The top digit is signed: negative values (digits 8..15) come after the
// zeros, the positive ones (0..7) before them.
Move* collect_signed(Buckets& bk, int top) {
    Move* head = nullptr;
    for (int d = 8; d <= top; ++d) head = bucket_prepend(bk.digit[d], head);
    head = bucket_prepend(bk.zero, head);
    for (int d = 0; d < 8; ++d) head = bucket_prepend(bk.digit[d], head);
    return head;
}

inline unsigned long lo32(const void* p) { return (unsigned long)(uintptr_t(p) & 0xffffffffu); }

[[noreturn]] void unsorted_zero_bucket(const Movelist& l, const Move* head, const Bucket& zero) {
    std::printf("list = %8lx\n", lo32(head));
    for (const Move* m = l.slots; m != l.ml_end; ++m)
        std::printf("%8lx: val=%6d, uval=%6d, link=%8lx\n", lo32(m), int(m->val),
                    int(uint16_t(m->val)), lo32(m->link));
    std::printf("0b first=%8lx, last=%8lx\n", lo32(zero.first), lo32(zero.last));
    panic("ml_sort_rdx: unsorted 0-bucket");
}

void insertion_sort(Movelist& l) {
    Move* head = nullptr;
    for (Move* m = l.ml_first; m;) {
        Move* next = m->link;
        sorted_insert(head, m);
        m = next;
    }
    l.ml_first = head;
}

// Short lists sort faster by insertion on an array of keys than by four
// radix passes over sixteen buckets.  The key puts the value, largest first,
// above the list position: keys are distinct, and equal values keep their
// order as the radix sort keeps it.
constexpr int SHORT_LIST = 12;
constexpr int POS_BITS = 6;
static_assert(SHORT_LIST <= 1 << POS_BITS);

inline uint32_t sort_key(int val, int pos) {
    return uint32_t(0x7FFF - val) << POS_BITS | uint32_t(pos);
}

void short_sort(Movelist& l) {
    Move* by_pos[SHORT_LIST];
    uint32_t key[SHORT_LIST];
    int n = 0;
    for (Move* m = l.ml_first; m; m = m->link, ++n) {
        by_pos[n] = m;
        const uint32_t k = sort_key(m->val, n);
        int j = n;
        for (; j > 0 && key[j - 1] > k; --j) key[j] = key[j - 1];
        key[j] = k;
    }
    if (n == 0) return;
    Move* head = by_pos[key[0] & ((1u << POS_BITS) - 1)];
    l.ml_first = head;
    for (int i = 1; i < n; ++i) {
        Move* m = by_pos[key[i] & ((1u << POS_BITS) - 1)];
        head->link = m;
        head = m;
    }
    head->link = nullptr;
}

}  // namespace

void ml_sort_rdx(Movelist& l) {
    if (ml_count(l) <= 6) {
        insertion_sort(l);
        return;
    }
    if (ml_count(l) <= SHORT_LIST) {
        short_sort(l);
        return;
    }
    // First pass: zeros aside, the others by their low digit; B collects
    // every digit in use.
    Buckets bk;
    unsigned B = 0;
    for (Move* m = l.ml_first; m;) {
        Move* next = m->link;
        if (m->val == 0) {
            bucket_append(bk.zero, m);
        } else {
            bucket_append(bk.digit[m->val & 15], m);
            B |= uint16_t(m->val);
        }
        m = next;
    }
    Move* head = collect(bk, int(B & 15), (B >> 4) == 0);
    for (int shift = 4; shift <= 12 && (B >> shift) != 0; shift += 4) {
        const int top = int((B >> shift) & 15);
        if (top == 0) continue;  // every value has digit 0 here
        distribute(bk, head, shift);
        if (shift == 12)
            head = collect_signed(bk, top);
        else
            head = collect(bk, top, (B >> (shift + 4)) == 0);
    }
    if (bk.zero.first) unsorted_zero_bucket(l, head, bk.zero);
    l.ml_first = head;
}

void order_simple(const Board& b, Movelist& l) {
    ml_ck_attr(b, l);
    const Field* f = b.b_f;
    const int us = b.tomove;
    const int them = us ^ 1;
    const int our_king = king_field(b, us);
    const uint32_t our_king_bit = king_bit(us);
    const uint32_t their_pieces = side_mask(them);
    const uint32_t their_king_bit = king_bit(them);
    const bool in_check = (f[our_king].datt & their_pieces) != 0;
    int flights = -1;  // free neighbours of the king's field, once per list

    for (Move* m = l.ml_first; m; m = m->link) {
        const int F = m->m_from;
        const int T = m->m_to;
        int sum = 0;
        const unsigned c = m->m_attr & CK_ANY;
        if (c) {
            sum = (f[T].datt & their_pieces & ~their_king_bit) ? -1 : 0;
            sum += check_bonus(c);
        }
        const bool capture = f[T].f_c == them;
        if (capture) {
            sum += piece_value[f[T].f_f];
            if ((f[our_king].iatt >> f[T].f_idx) & 1) sum += 2;
        }
        if (in_check) {
            if (F != our_king) {
                if (f[F].datt & our_king_bit) ++sum;
                if (f[T].datt & our_king_bit) --sum;
            } else {
                if (flights < 0) {
                    flights = 0;
                    for (int d = 0; d < 8; ++d) {
                        const Field& n = f[F + dir_tab[d]];
                        if (!(n.datt & their_pieces) && (n.f_c == C_EMPTY || n.f_c == them))
                            ++flights;
                    }
                }
                sum -= flights;
                const uint32_t others = capture ? their_pieces & ~(1u << f[T].f_idx) : their_pieces;
                for (int d = 0; d < 8; ++d) {
                    const int next = T + dir_tab[d];
                    if ((next == F || f[next].f_c == C_EMPTY || f[next].f_c == them) &&
                        !(f[next].datt & others))
                        ++sum;
                }
                const int ef = edge_rank[f[F].pos64];
                const int et = edge_rank[f[T].pos64];
                if (ef != et) sum += et < ef ? 1 : -1;
            }
        }
        m->val = int16_t(sum);
        m->val2 = 0;
    }
    ml_sort_rdx(l);
}

int order_att_moves(int n, const Board& b, Movelist& l) {
    if (n < 2 || ml_count(l) < 2) return 0;
    if (n >= 3) return ana_att_moves(n, b, l);
    order_simple(b, l);
    return 2;
}
