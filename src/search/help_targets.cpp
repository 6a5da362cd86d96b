// The goal targets.  A list is built from D's king's squares outwards:
// for each square k the king can reach, for a mate each piece of M and
// each square from which it (or the piece a pawn promotes to) would check
// k within m moves; then, flight by flight in a fixed order, the first flight not yet
// taken either gets a D piece (within what d leaves after the king's walk)
// or a piece of M not yet named, on a square from which it attacks the
// flight.  The attacks are recounted after each piece is placed, since a
// piece may close a line another one needs.  Following the real goal
// position through these choices ends in a target of the list, which is
// what makes the list complete.
//
// Castling moves king and rook in one move, where the distances give the
// king two moves and the rook one: a side that may still castle gets two
// moves more.
#include "search/help_targets.h"

#include <algorithm>
#include <array>
#include <bit>

#include "board/board_bits.h"
#include "board/tables.h"
#include "search/goal_distance.h"

namespace {

constexpr int U_KING = F_KING;
constexpr int CASTLING_SLACK = 2;
constexpr uint8_t FAR = GOAL_FAR;

constexpr bool is_pawn(int u) { return u == 0 || u == U_BLACK_PAWN; }

// Distances a pawn of colour c needs to stand on a square as a pawn, and
// as figure fig after its promotion.
constexpr goal_detail::Dist64 make_as_pawn(int c) {
    goal_detail::Dist64 r{};
    const int last = c == C_WHITE ? 7 : 0;
    for (int s = 0; s < 64; ++s)
        for (int e = 0; e < 64; ++e)
            r[s][e] = uint8_t((e >> 3) == last ? FAR : goal_detail::pawn_steps(c, s, e));
    return r;
}
constexpr goal_detail::Dist64 make_promoted(int c, int fig) {
    goal_detail::Dist64 r{};
    const int last = c == C_WHITE ? 56 : 0;
    for (int s = 0; s < 64; ++s) {
        int steps[8] = {};
        for (int x = 0; x < 8; ++x) steps[x] = goal_detail::pawn_steps(c, s, last + x);
        for (int e = 0; e < 64; ++e) {
            int best = FAR;
            for (int x = 0; x < 8; ++x)
                if (steps[x] < FAR) best = std::min(best, steps[x] + goal_occ(fig, last + x, e));
            r[s][e] = uint8_t(std::min(best, int(FAR)));
        }
    }
    return r;
}
// One table per colour and figure: each is one constant evaluation, small
// enough for the compilers' step limits.
inline constexpr goal_detail::Dist64 as_white_pawn = make_as_pawn(C_WHITE),
                                     as_black_pawn = make_as_pawn(C_BLACK);
inline constexpr goal_detail::Dist64 white_to_knight = make_promoted(C_WHITE, F_KNIGHT),
                                     white_to_bishop = make_promoted(C_WHITE, F_BISHOP),
                                     white_to_rook = make_promoted(C_WHITE, F_ROOK),
                                     white_to_queen = make_promoted(C_WHITE, F_QUEEN),
                                     black_to_knight = make_promoted(C_BLACK, F_KNIGHT),
                                     black_to_bishop = make_promoted(C_BLACK, F_BISHOP),
                                     black_to_rook = make_promoted(C_BLACK, F_ROOK),
                                     black_to_queen = make_promoted(C_BLACK, F_QUEEN);

constexpr const goal_detail::Dist64& as_pawn(int colour) {
    return colour == C_WHITE ? as_white_pawn : as_black_pawn;
}
// A switch, not a table of pointers: pointers would need relocation at
// start-up.
constexpr const goal_detail::Dist64& pawn_promoted(int colour, int fig) {
    switch (fig) {
        case F_KNIGHT: return colour == C_WHITE ? white_to_knight : black_to_knight;
        case F_BISHOP: return colour == C_WHITE ? white_to_bishop : black_to_bishop;
        case F_ROOK: return colour == C_WHITE ? white_to_rook : black_to_rook;
        default: return colour == C_WHITE ? white_to_queen : black_to_queen;
    }
}
static_assert(as_pawn(C_WHITE)[12][28] == 1 && as_pawn(C_WHITE)[12][60] == FAR &&
              pawn_promoted(C_WHITE, F_QUEEN)[48][56] == 1 &&
              pawn_promoted(C_BLACK, F_KNIGHT)[8][18] == 2);

// Moves a piece of `colour`, now `now` on s, needs to stand on `square` as
// `unit`.
int distance_from(int colour, int now, int s, int unit, int square) {
    if (now == unit) return is_pawn(now) ? as_pawn(colour)[s][square] : goal_occ(now, s, square);
    if (is_pawn(now) && unit >= F_KNIGHT && unit <= F_QUEEN)
        return pawn_promoted(colour, unit)[s][square];
    return FAR;
}

// The same for the piece of index idx on the board.
int distance(const Board& b, int idx, int unit, int square) {
    const int P = b.piece[idx];
    if (P < 0) return FAR;  // taken
    const Field& f = b.b_f[P];
    const int colour = idx >> 4;
    return distance_from(colour, goal_unit(f.f_f, colour), f.pos64, unit, square);
}

// The squares strictly between s and t on a line, or none.
constexpr std::array<std::array<Bits64, 64>, 64> make_between() {
    std::array<std::array<Bits64, 64>, 64> r{};
    for (int s = 0; s < 64; ++s)
        for (int t = 0; t < 64; ++t) {
            const int dx = (t & 7) - (s & 7), dy = (t >> 3) - (s >> 3);
            const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            if (s == t || (dx != 0 && dy != 0 && ax != ay)) continue;
            const int step = (dx > 0) - (dx < 0) + 8 * ((dy > 0) - (dy < 0));
            for (int x = s + step; x != t; x += step) r[s][t] |= square_bit(x);
        }
    return r;
}
inline constexpr auto between = make_between();
static_assert(between[0][63] == 0x0040201008040200ull && between[0][2] == 2 && between[0][17] == 0);

constexpr bool is_slider(int u) { return u == F_BISHOP || u == F_ROOK || u == F_QUEEN; }

// The squares of `zone` that unit u on s attacks with only the pieces of
// `occ` in its way.
Bits64 attacks_among(int u, int s, Bits64 zone, Bits64 occ) {
    Bits64 hit = goal_attacks[u][s] & zone;
    if (!is_slider(u)) return hit;
    for (Bits64 a = hit; a; a &= a - 1) {
        const int t = std::countr_zero(a);
        if (between[s][t] & occ) hit &= ~square_bit(t);
    }
    return hit;
}

// The squares from which unit u attacks t on an empty board (a pawn
// attacks forward, so it stands behind t).
Bits64 attackers_of(int u, int t) {
    if (u == 0) return goal_attacks[U_BLACK_PAWN][t];
    if (u == U_BLACK_PAWN) return goal_attacks[0][t];
    return goal_attacks[u][t];
}

// The fewest moves D's pieces other than the king need to fill a set of
// flights, each with a piece of its own: the cheapest assignment, found by
// taking the pieces one by one over the subsets of the flights; for one
// flight its nearest piece.  A piece may be given a new square and unit (a
// move of it about to be made).  The answers are kept, by square for one
// flight and by set for more: the targets of one list share few sets.
struct BlockMatcher {
    struct Man {
        int unit, square;
    };
    Man man[16];
    int men = 0;
    struct Known {
        Bits64 set;
        int cost;
    };
    static constexpr int KEPT = 32;
    Known known[KEPT];
    int kept = 0, next = 0;
    uint8_t near_by_square[64];  // the nearest piece's moves, 0xff: not yet asked

    // Left unset until it is first needed (set()): most lists of D's moves
    // never ask it, and clearing its tables would cost more than the rest.
    bool ready = false;
    BlockMatcher() = default;
    BlockMatcher(const Board& b, int sufferer) { set(b, sufferer); }

    void set(const Board& b, int sufferer, int moved = -1, int unit = 0, int square = 0) {
        ready = true;
        men = kept = next = 0;
        for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx) {
            const int P = b.piece[idx];
            if (P < 0 || b.b_f[P].f_f == F_KING) continue;
            man[men++] = idx == moved ? Man{unit, square}
                                      : Man{goal_unit(b.b_f[P].f_f, sufferer), b.b_f[P].pos64};
        }
        std::fill(std::begin(near_by_square), std::end(near_by_square), uint8_t(0xff));
    }

    // The moves of the piece nearest to square t.
    int nearest(int t) {
        if (near_by_square[t] == 0xff) {
            int best = FAR;
            for (int i = 0; i < men; ++i)
                best = std::min(best, goal_occ(man[i].unit, man[i].square, t));
            near_by_square[t] = uint8_t(best);
        }
        return near_by_square[t];
    }

    // The cost of the flights of set where it is at most `most`, else a
    // number above most.  The sum of each flight's nearest man, which may
    // count a man twice, is never above the cost: it settles most sets
    // that are out of reach without an assignment.
    int cost(Bits64 set, int most) {
        if (!(set & (set - 1))) return set ? nearest(std::countr_zero(set)) : 0;
        int least = 0;
        for (Bits64 f = set; f && least <= most; f &= f - 1) least += nearest(std::countr_zero(f));
        if (least > most) return least;
        for (int i = 0; i < kept; ++i)
            if (known[i].set == set) return known[i].cost;
        const int c = assign(set);
        known[next] = {set, c};
        next = (next + 1) % KEPT;
        kept = std::min(kept + 1, KEPT);
        return c;
    }

  private:
    int assign(Bits64 set) const {
        int sq[8], n = 0;
        for (Bits64 f = set; f && n < 8; f &= f - 1) sq[n++] = std::countr_zero(f);
        if (n > men) return FAR;
        // Where the nearest pieces of the flights are all different, they
        // are the cheapest assignment.
        int sum = 0;
        unsigned used = 0;
        bool distinct = true;
        for (int k = 0; k < n && distinct; ++k) {
            int near = FAR, who = -1;
            for (int i = 0; i < men; ++i) {
                const int c = goal_occ(man[i].unit, man[i].square, sq[k]);
                if (c < near) near = c, who = i;
            }
            if (who < 0) return FAR;
            distinct = !(used >> who & 1);
            used |= 1u << who;
            sum += near;
        }
        if (distinct) return sum;
        // Two flights with the same nearest piece: it takes one of them,
        // the nearest other piece the other.
        if (n == 2) {
            int near[2] = {FAR, FAR}, second[2] = {FAR, FAR};
            for (int i = 0; i < men; ++i)
                for (int k = 0; k < 2; ++k) {
                    const int c = goal_occ(man[i].unit, man[i].square, sq[k]);
                    if (c < near[k]) {
                        second[k] = near[k];
                        near[k] = c;
                    } else if (c < second[k]) {
                        second[k] = c;
                    }
                }
            return std::min({near[0] + second[1], second[0] + near[1], int(FAR)});
        }
        // best[mask]: the fewest moves that fill the flights of mask with
        // pieces taken so far, each piece on one flight at most.
        int best[256];
        const int full = (1 << n) - 1;
        for (int mask = 0; mask <= full; ++mask) best[mask] = FAR * 8;
        best[0] = 0;
        for (int i = 0; i < men; ++i) {
            int dist[8];
            for (int k = 0; k < n; ++k) dist[k] = goal_occ(man[i].unit, man[i].square, sq[k]);
            for (int mask = full; mask > 0; --mask)
                for (int k = 0; k < n; ++k)
                    if ((mask >> k & 1) && dist[k] < FAR)
                        best[mask] = std::min(best[mask], best[mask & ~(1 << k)] + dist[k]);
        }
        return std::min(best[full], int(FAR));
    }
};

// Does target t name piece idx?
bool names(const GoalTarget& t, int idx) {
    for (int i = 0; i < t.count; ++i)
        if (t.idx[i] == idx) return true;
    return false;
}

// The pieces as they stand: the board, or the board after a move that
// takes nothing, with the mover on its new square as its new unit.
struct PieceView {
    const Board& b;
    int moved = -1, unit = 0, square = 0, from = -1;
    bool ep = false;  // a pawn may be taken e.p.: it may leave a square sideways
    // The squares that hold a piece, read once for all the targets of a
    // list (occ_read: done).
    mutable bool occ_read = false;
    mutable Bits64 occ = 0;

    Bits64 occupied() const {
        if (!occ_read) {
            occ_read = true;
            for (int r = 0; r < 8; ++r) occ |= Bits64(b.b_fig[r]) << (8 * r);
            if (moved >= 0) occ = (occ & ~square_bit(from)) | square_bit(square);
        }
        return occ;
    }
    // The index of the piece on square s (one that holds a piece).
    int idx_at(int s) const {
        if (s == square && moved >= 0) return moved;
        return b.b_f[field_at(s & 7, s >> 3)].f_idx;
    }

    // The unit and square of piece idx; false where it is taken.
    bool at(int idx, int& u, int& s) const {
        if (idx == moved) {
            u = unit;
            s = square;
            return true;
        }
        const int P = b.piece[idx];
        if (P < 0) return false;
        u = goal_unit(b.b_f[P].f_f, idx >> 4);
        s = b.b_f[P].pos64;
        return true;
    }
};

// The squares no man can stand on in the goal of a mate target: not its
// king's square, a flight D fills or a named piece's square, and beyond
// the reach of every other man (M's within the moves M has to spare, D's
// within those its king's walk leaves) but the one that answers, which
// stands elsewhere.  Fewer moves left only make more squares empty, so
// what was read with more holds with fewer.
struct GoalEmpty {
    const PieceView& v;
    const GoalTarget& t;
    int mater, spare_m, spare_d;
    // Whether any square was read (then the answers depend on D's men),
    // and whether one was within the reach of a man of M's (then on M's).
    bool asked = false, asked_m = false;
    Bits64 base = 0, all = 0, all_m = 0;
    // The reach of each man of `read` by its index; read is a mask so
    // that the table need not be cleared for every target.
    uint32_t read = 0;
    Bits64 reach[32];

    GoalEmpty(const PieceView& view, const GoalTarget& target, int mater_, int m, int d)
        : v(view), t(target), mater(mater_), spare_m(m), spare_d(d) {}

    // Are the squares of path empty in the goal, where piece `own` stands
    // elsewhere?
    bool holds(Bits64 path, int own) {
        if (!path) return true;
        if (!asked) {
            asked = true;
            base = square_bit(t.king) | t.blocked;
            for (int i = 0; i < t.count; ++i) base |= square_bit(t.square[i]);
            for (int side = 0; side < 2; ++side) {
                const int level = goal_level(std::max(side == mater ? spare_m : spare_d, 0));
                for (int idx = side * 16; idx < side * 16 + v.b.max_piece[side]; ++idx) {
                    int u, s;
                    if (!v.at(idx, u, s) || (side != mater && u == U_KING)) continue;
                    if (names(t, idx)) continue;
                    reach[idx] = goal_occ_within[u][s][level];
                    read |= 1u << idx;
                    all |= reach[idx];
                    if (side == mater) all_m |= reach[idx];
                }
            }
        }
        if (path & base) return false;
        asked_m |= (path & all_m) != 0;
        if (!(path & all)) return true;
        if (own < 0 || !(read >> own & 1) || !(path & reach[own])) return false;
        for (uint32_t r = read & ~(1u << own); r; r &= r - 1)
            if (path & reach[std::countr_zero(r)]) return false;
        return true;
    }
};

// The tests of a mate target's check (target_fails) are gauged in each
// job (TargetCheckGauge: how many were asked, and how many lists they
// left empty where the pieces' distances alone did not).  After
// CHECK_TRIAL tests they are asked only while they empty a list in
// CHECK_RATE, and else one in CHECK_SAMPLE
// still, which keeps the counts going: a job's first lists may cut less
// than its later ones.  Where M's material gives D few answers the tests
// cost far more than they save.  Whether they are asked changes only how
// many targets a list keeps, never a verdict.
constexpr uint32_t CHECK_TRIAL = 4096, CHECK_RATE = 160, CHECK_SAMPLE = 16;
bool check_asked(TargetCheckGauge& g) {
    if (g.tests < CHECK_TRIAL || uint64_t(g.cuts) * CHECK_RATE >= g.tests) return true;
    return ++g.passed % CHECK_SAMPLE == 0;
}

// The count of a list, noted where only the check tests left it empty.
long counted(TargetCheckGauge& g, long n, bool dropped) {
    if (n == 0 && dropped) ++g.cuts;
    return n;
}

// Could a piece of D on flight f, once it stands there, answer the check
// of a mate target: capture the checker on c or step between it and the
// king (the squares of `line`, which are empty in the goal)?  A line
// piece's path must lie on `line` or on squares that stay empty while the
// piece `own` stands on f.
bool answers_check(int u, int sufferer, int f, int c, Bits64 line, GoalEmpty& empty, int own) {
    const Bits64 answers = line | square_bit(c);
    if (is_pawn(u)) {
        const int ahead = f + (sufferer == C_WHITE ? 8 : -8);
        if (ahead >= 0 && ahead < 64 && (line & square_bit(ahead))) return true;
        return goal_attacks[u][f] & square_bit(c);
    }
    if (!is_slider(u)) return goal_attacks[u][f] & answers;
    for (Bits64 a = goal_attacks[u][f] & answers; a; a &= a - 1)
        if (empty.holds(between[f][std::countr_zero(a)] & ~line, own)) return true;
    return false;
}

// Could the goal of mate target t hold a second check: a named piece
// other than the checker attacking k from its square, or a piece not
// named that can attack k with the moves M has to spare?
bool second_check_possible(const PieceView& v, const GoalTarget& t, int mater, int spare_m) {
    const int k = t.king;
    Bits64 occ = 0;
    for (int i = 0; i < t.count; ++i) occ |= square_bit(t.square[i]);
    for (int i = 1; i < t.count; ++i)
        if (t.unit[i] != U_KING && attacks_among(t.unit[i], t.square[i], square_bit(k), occ))
            return true;
    for (int idx = mater * 16; idx < mater * 16 + v.b.max_piece[mater]; ++idx) {
        int u, s;
        if (!v.at(idx, u, s) || u == U_KING) continue;
        if (!names(t, idx) && goal_att(u, s, k) <= spare_m) return true;
    }
    return false;
}

// Moves a piece of M named in a target, now unit `now` on s and to end
// on `square` as `unit`, needs beyond its distance to take a piece on x
// on its way (as the unit it has then).
int detour(int mater, int now, int s, int unit, int square, int x) {
    const int direct = distance_from(mater, now, s, unit, square);
    int via = FAR;
    for (int u = 0; u < GOAL_UNITS; ++u) {
        if (u != now && !(is_pawn(now) && u >= F_KNIGHT && u <= F_QUEEN)) continue;
        via = std::min(
            via, distance_from(mater, now, s, u, x) + distance_from(mater, u, x, unit, square));
    }
    return std::max(via - direct, 0);
}

// Can the pieces standing on the line of the only checker of mate target
// t leave it in time?  Each must go (a move of its side; one of D's that
// may fill a flight of the target already counts) or be taken where it
// stands: a man of M by a piece of D that reaches its square (then it
// costs nothing here), a man of D by a piece of M, at the moves that
// piece needs beyond its share (its detour where it is named; taking
// them costs M at least the largest of them).
bool line_cleared_in_time(const PieceView& v, const GoalTarget& t, int mater, int m, int d,
                          int cost_m, int cost_d, int walk, Bits64 obstacles) {
    const int sufferer = mater ^ 1;
    // The men not named (their moves count already) and not D's king (its
    // walk counts), D's apart.
    Bits64 men_d = 0;
    int leave_m = 0;
    uint32_t m_obstacles = 0;  // by index: men of M that must go themselves
    for (Bits64 o = obstacles; o; o &= o - 1) {
        const int x = std::countr_zero(o), idx = v.idx_at(x);
        int u, s;
        if (idx < 0 || !v.at(idx, u, s)) continue;
        if (names(t, idx) || idx == sufferer * 16 + KING_IDX) continue;
        if ((idx >> 4) == sufferer) {
            men_d |= square_bit(x);
            continue;
        }
        bool taken = v.ep && is_pawn(u);
        for (int j = sufferer * 16;
             j < sufferer * 16 + v.b.max_piece[sufferer] && !taken && u != U_KING; ++j) {
            int uj, sj;
            taken = v.at(j, uj, sj) && goal_occ(uj, sj, x) <= d;
        }
        if (!taken) {
            ++leave_m;
            m_obstacles |= 1u << (idx & 15);
        }
    }
    const int room = m - cost_m - leave_m;
    if (room < 0) return false;
    int stay = 0;
    for (Bits64 o = men_d; o; o &= o - 1) {
        const int x = std::countr_zero(o), idx = v.idx_at(x);
        int u, s;
        if (!v.at(idx, u, s)) continue;
        // A man that may fill another of the target's flights may go there
        // with a move the blocks count already.
        bool blocks = false;
        for (Bits64 fs = t.blocked & ~square_bit(x); fs && !blocks; fs &= fs - 1)
            blocks = goal_occ(u, s, std::countr_zero(fs)) <= d - walk;
        if (blocks) continue;
        int cheapest = v.ep && is_pawn(u) ? 0 : FAR;
        for (int j = mater * 16; j < mater * 16 + v.b.max_piece[mater] && cheapest > room; ++j) {
            int uj, sj;
            if (!v.at(j, uj, sj)) continue;
            int c = -1;
            for (int i = 0; i < t.count && c < 0; ++i)
                if (t.idx[i] == j) c = detour(mater, uj, sj, t.unit[i], t.square[i], x);
            // A man of M that must leave the line anyway may take on its way.
            if (c < 0) c = goal_occ(uj, sj, x) - int(m_obstacles >> (j & 15) & 1);
            cheapest = std::min(cheapest, c);
        }
        stay += cheapest > room;
    }
    return cost_d + stay <= d;
}

// Does mate target x fail for what its pieces leave D?  Where no second
// check can come, the checker's line must be empty in the goal and its
// check unanswered: a flight of D's that one of its pieces must fill, from
// where every piece of D that can reach it in time (as every unit it may
// be there) captures the checker or steps into its line, leaves the king
// an answer; and the pieces on the line now, and D's men that answer from
// where they stand, must be able to leave.  A pin of a piece that answers
// needs a line piece of M beyond it on a line through the king, which
// would check on an empty board: the second check test counts it.  m and
// d: the moves each side has; x holds its costs for the view.  What D's
// pieces leave the check is read anew (D_ANEW), or where a move of M's
// changed nothing of it kept (D_KEPT), or where a man of D's moved (the
// view's mover) its answerers are those of x but for the mover; the
// second check is read unless x knows it (a move of D's changes nothing
// of it).  x keeps both.
enum DSide { D_ANEW, D_KEPT, D_MOVED };
bool target_fails(TargetCheckGauge& gauge, const PieceView& v, GoalTarget& x, int mater, int m,
                  int d, DSide d_side) {
    if (!(x.flags & GOAL_MATE)) return false;
    if (!check_asked(gauge)) {
        // Nothing of what the target keeps of its check holds any longer:
        // the next test, if any, reads it anew.
        x.flags |= GOAL_EMPTY_READ | GOAL_M_READ;
        return false;
    }
    ++gauge.tests;
    const int sufferer = mater ^ 1, k = x.king, c = x.square[0];
    const Bits64 line = is_slider(x.unit[0]) ? between[c][k] : 0;
    // What was read with the squares that stay empty depends on D's men,
    // and on M's where one of M's could reach them.
    if ((d_side == D_MOVED && (x.flags & GOAL_EMPTY_READ)) ||
        (d_side == D_KEPT && (x.flags & GOAL_M_READ)))
        d_side = D_ANEW;
    if (d_side != D_KEPT) {
        GoalEmpty empty{v, x, mater, m - x.cost_m, d - x.walk};
        x.flags &= uint8_t(~GOAL_ANSWERED);
        if (d_side == D_MOVED) {
            x.answerers &= ~square_bit(v.from);
            if (v.unit != U_KING &&
                answers_check(v.unit, sufferer, v.square, c, line, empty, v.moved))
                x.answerers |= square_bit(v.square);
        } else {
            x.answerers = 0;
            for (int idx = sufferer * 16 + 1; idx < sufferer * 16 + v.b.max_piece[sufferer];
                 ++idx) {
                int u, s;
                if (v.at(idx, u, s) && answers_check(u, sufferer, s, c, line, empty, idx))
                    x.answerers |= square_bit(s);
            }
        }
        bool answered = false;
        for (Bits64 fs = x.blocked; fs && !answered; fs &= fs - 1) {
            const int f = std::countr_zero(fs);
            bool all = true;
            for (int idx = sufferer * 16; idx < sufferer * 16 + v.b.max_piece[sufferer] && all;
                 ++idx) {
                int u, s;
                if (!v.at(idx, u, s) || u == U_KING) continue;
                if (distance_from(sufferer, u, s, u, f) <= d - x.walk &&
                    !answers_check(u, sufferer, f, c, line, empty, idx))
                    all = false;
                for (int fig = F_KNIGHT; fig <= F_QUEEN && all && is_pawn(u); ++fig)
                    if (pawn_promoted(sufferer, fig)[s][f] <= d - x.walk &&
                        !answers_check(fig, sufferer, f, c, line, empty, idx))
                        all = false;
            }
            answered = all;
        }
        if (answered) x.flags |= GOAL_ANSWERED;
        x.flags &= uint8_t(~(GOAL_EMPTY_READ | GOAL_M_READ));
        if (empty.asked) x.flags |= GOAL_EMPTY_READ;
        if (empty.asked_m) x.flags |= GOAL_M_READ;
    }
    // The men that must leave their squares: those on the line, and D's
    // that answer the check from where they stand.
    const Bits64 obstacles = (line ? v.occupied() & line : 0) | x.answerers;
    const bool answered = x.flags & GOAL_ANSWERED;
    if (!answered && !obstacles) return false;
    if (!(x.flags & GOAL_SECOND_KNOWN)) {
        x.flags |= GOAL_SECOND_KNOWN;
        if (second_check_possible(v, x, mater, m - x.cost_m))
            x.flags |= GOAL_SECOND;
        else
            x.flags &= uint8_t(~GOAL_SECOND);
    }
    if (x.flags & GOAL_SECOND) return false;
    return answered ||
           !line_cleared_in_time(v, x, mater, m, d, x.cost_m, x.cost_d, x.walk, obstacles);
}

struct Candidate {
    int idx, unit, square;  // unit and square now
    bool promotes;          // a pawn that can promote within m
    // within[u][c]: the squares it can stand on as unit u within c moves
    // (its own unit, and the figures a pawn promotes to); the last level
    // every square it can reach at all.
    Bits64 within[GOAL_UNITS][GOAL_LEVELS];
};

struct Maker {
    const Board& b;
    int mater;
    int m, spare;  // M's moves; D's moves after the king's walk
    int walk = 0;  // the king's walk to the target's square
    BlockMatcher blocks;
    Candidate piece[16];
    int pieces = 0;
    GoalTarget* out;
    size_t room, made = 0;
    uint32_t work = 0, work_limit;
    TargetCheckGauge& gauge;
    bool gave_up = false, dropped = false;  // dropped: a target by its check
    bool mate = true;                       // the goal: a mate, else a stalemate (no check)

    // The target being built.
    GoalTarget t{};
    Bits64 occ = 0, flights = 0;
    int spent_m = 0, spent_d = 0;
    uint16_t named = 0;  // bit i: piece[i] is named

    Maker(const Board& board, int mater_, int m_, GoalTarget* o, size_t r, uint32_t limit,
          TargetCheckGauge& g)
        : b(board), mater(mater_), m(m_), spare(0), blocks(board, mater_ ^ 1), out(o), room(r),
          work_limit(limit), gauge(g) {
        for (int idx = mater * 16; idx < mater * 16 + b.max_piece[mater]; ++idx) {
            const int P = b.piece[idx];
            if (P < 0) continue;
            const Field& f = b.b_f[P];
            const int u = goal_unit(f.f_f, mater);
            bool promotes = false;
            if (is_pawn(u))
                for (int e = 0; e < 64 && !promotes; ++e)
                    promotes = pawn_promoted(mater, F_QUEEN)[f.pos64][e] <= m;
            Candidate& c = piece[pieces++];
            c = {idx, u, f.pos64, promotes, {}};
            for (int unit = 0; unit < GOAL_UNITS; ++unit) {
                if (unit != u && !(promotes && unit >= F_KNIGHT && unit <= F_QUEEN)) continue;
                for (int e = 0; e < 64; ++e) {
                    // The last level holds every square it can reach at all.
                    const int cost = distance_from(mater, u, f.pos64, unit, e);
                    if (cost == FAR) continue;
                    for (int l = goal_level(cost); l < GOAL_LEVELS; ++l)
                        c.within[unit][l] |= square_bit(e);
                }
            }
        }
    }

    // What the named pieces attack of k's area.
    Bits64 attacked() const {
        const Bits64 area = flights | square_bit(t.king);
        Bits64 a = 0;
        for (int i = 0; i < t.count; ++i) a |= attacks_among(t.unit[i], t.square[i], area, occ);
        return a;
    }

    // Names piece i as `unit` on each square of `from` it can reach in
    // time and that leaves `need` attacked; goes on with cover().
    void place(int i, int unit, Bits64 from, int need) {
        if (t.count == TARGET_PIECES) {
            gave_up = true;  // a target with more pieces than a list holds
            return;
        }
        const Candidate& c = piece[i];
        for (from &= c.within[unit][goal_level(m - spent_m)]; from && !gave_up; from &= from - 1) {
            const int s = std::countr_zero(from);
            const int cost = distance_from(c.idx >> 4, c.unit, c.square, unit, s);
            if (spent_m + cost > m) continue;
            if (is_slider(unit) && (between[s][need] & occ)) continue;
            const Bits64 with = occ | square_bit(s);
            const int n = t.count;
            t.idx[n] = int8_t(c.idx);
            t.square[n] = int8_t(s);
            t.unit[n] = int8_t(unit);
            ++t.count;
            occ = with;
            spent_m += cost;
            named |= uint16_t(1u << i);
            cover();
            named &= uint16_t(~(1u << i));
            spent_m -= cost;
            occ &= ~square_bit(s);
            --t.count;
        }
    }

    // Names each piece of M not yet named, as each unit it may be, on
    // the squares from which it would attack `need` (not k, nor a named
    // piece's square or a flight D fills; a king not beside k).
    void name_attacker(int need, bool check) {
        const int k = t.king;
        for (int i = 0; i < pieces && !gave_up; ++i) {
            if (named & (1u << i)) continue;
            const Candidate& c = piece[i];
            if (c.unit == U_KING && check) continue;  // a king never checks
            Bits64 skip = occ | t.blocked | square_bit(k);
            if (c.unit == U_KING) skip |= goal_attacks[U_KING][k];
            for (int unit = 0; unit <= U_BLACK_PAWN && !gave_up; ++unit) {
                const bool own = unit == c.unit;
                const bool promoted = c.promotes && unit >= F_KNIGHT && unit <= F_QUEEN;
                if (!own && !promoted) continue;
                place(i, unit, attackers_of(unit, need) & ~skip, need);
            }
        }
    }

    // Takes the first flight not yet attacked nor filled: by a D piece or
    // by a piece of M not yet named.  With none left, the target is made.
    void cover() {
        if (++work > work_limit) {
            gave_up = true;
            return;
        }
        const Bits64 att = attacked();
        if (mate && !(att & square_bit(t.king))) return;  // a piece closed the check
        const Bits64 open = flights & ~att & ~t.blocked;
        if (!open) {
            if (made == room) {
                gave_up = true;
                return;
            }
            // The blocks summed flight by flight may share a piece: the
            // cheapest assignment of a piece to each is what D needs.
            const int fill = bit_count64(t.blocked) > 1 ? blocks.cost(t.blocked, spare) : spent_d;
            if (fill > spare) return;
            GoalTarget& x = out[made];
            x = t;
            x.cost_m = int8_t(spent_m);
            x.cost_d = int8_t(walk + fill);
            x.walk = int8_t(walk);
            x.flags = mate ? GOAL_MATE : 0;
            if (!target_fails(gauge, PieceView{b, -1, 0, 0, -1, b.b_ep >= 0}, x, mater, m,
                              walk + spare, D_ANEW))
                ++made;
            else
                dropped = true;
            return;
        }
        const int f = std::countr_zero(open);
        const Bits64 fb = square_bit(f);
        if (!(occ & fb)) {
            const int cost = blocks.nearest(f);
            if (cost < FAR && spent_d + cost <= spare && bit_count64(t.blocked) < blocks.men) {
                t.blocked |= fb;
                spent_d += cost;
                cover();
                spent_d -= cost;
                t.blocked &= ~fb;
            }
        }
        name_attacker(f, false);
    }
};

// Does a man that goes from s as unit u to e as unit v need as many moves
// to stand on each flight of set as before, where more than r moves count
// as one number, too many?  Then the cheapest assignment of D's men to the
// flights is what it was where it is within r, and beyond r where it was:
// its costs within r are the same, and one beyond r stays beyond it.
bool same_block_costs(int u, int s, int v, int e, Bits64 set, int r) {
    if (r < 0) return true;
    for (; set; set &= set - 1) {
        const int f = std::countr_zero(set);
        if (std::min(goal_occ(u, s, f), r + 1) != std::min(goal_occ(v, e, f), r + 1)) return false;
    }
    return true;
}

int slack(const Board& b, int side) { return b.b_castle[side] ? CASTLING_SLACK : 0; }

// Does x ask no more than y: its pieces on the same squares as the same
// units, its blocks among y's?  Then x is alive wherever y is, and y adds
// nothing to a list that holds x.
bool asks_less(const GoalTarget& x, const GoalTarget& y) {
    if (x.count > y.count || (x.blocked & ~y.blocked)) return false;
    for (int i = 0; i < x.count; ++i) {
        bool found = false;
        for (int j = 0; j < y.count && !found; ++j)
            found = x.idx[i] == y.idx[j] && x.square[i] == y.square[j] && x.unit[i] == y.unit[j];
        if (!found) return false;
    }
    return true;
}

// Keeps of the n targets of one king square those no other asks less
// than (of two that ask the same, the first); their count.  A group larger
// than DOMINANCE_MOST is kept whole: the comparisons would cost more than
// the filtering they save.
constexpr size_t DOMINANCE_MOST = 256;
size_t keep_needed(GoalTarget* t, size_t n) {
    if (n < 2 || n > DOMINANCE_MOST) return n;
    bool drop[DOMINANCE_MOST] = {};
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n && !drop[i]; ++j)
            if (j != i && !drop[j] && asks_less(t[j], t[i]) && (j < i || !asks_less(t[i], t[j])))
                drop[i] = true;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!drop[i]) t[kept++] = t[i];
    return kept;
}

}  // namespace

long goal_targets_make(const Board& b, int mater, int m, int d, bool mate, GoalTarget* out,
                       size_t room, uint32_t& work, TargetCheckGauge& gauge) {
    const int sufferer = mater ^ 1;
    m += slack(b, mater);
    d += slack(b, sufferer);
    const int k0 = b.b_f[king_field(b, sufferer)].pos64;
    Maker mk(b, mater, m, out, room, work, gauge);
    mk.mate = mate;
    // Each way to check costs a few placements more: where the checks
    // alone would take more than a quarter of the work allowed, the list
    // is given up before it is begun.
    const Bits64 kings = goal_occ_within[U_KING][k0][goal_level(d)];
    uint32_t checks = 0;
    for (Bits64 ks = kings; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        for (int i = 0; i < mk.pieces; ++i) {
            const Candidate& c = mk.piece[i];
            if (c.unit == U_KING) continue;
            for (int u = 0; u < GOAL_UNITS; ++u)
                if (u == c.unit || (c.promotes && u >= F_KNIGHT && u <= F_QUEEN))
                    checks += bit_count64(attackers_of(u, k) & c.within[u][goal_level(m)] &
                                          ~square_bit(k));
        }
    }
    if (mate && checks > work / 4) {
        work = checks / 64;  // the count's own work, in placements
        return -1;
    }
    for (Bits64 ks = kings; ks && !mk.gave_up; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        mk.t = GoalTarget{};
        mk.t.king = int8_t(k);
        mk.flights = goal_attacks[U_KING][k];
        mk.walk = goal_occ(U_KING, k0, k);
        mk.spare = d - mk.walk;
        const size_t first = mk.made;
        if (mate)
            mk.name_attacker(k, true);
        else
            mk.cover();
        if (!mk.gave_up) mk.made = first + keep_needed(out + first, mk.made - first);
    }
    work = mk.work;
    return mk.gave_up ? -1 : counted(gauge, long(mk.made), mk.dropped);
}

uint32_t goal_targets_filter(const Board& b, int mater, int m, int d, const TargetList& in,
                             GoalTarget* out, TargetCheckGauge& gauge) {
    const int sufferer = mater ^ 1;
    m += slack(b, mater);
    d += slack(b, sufferer);
    const int k0 = b.b_f[king_field(b, sufferer)].pos64;
    BlockMatcher blocks;  // set where a target has some
    uint32_t n = 0;
    bool dropped = false;
    for (uint32_t j = 0; j < in.count; ++j) {
        const GoalTarget& t = in.first[j];
        int dm = 0;
        for (int i = 0; i < t.count && dm <= m; ++i)
            dm += distance(b, t.idx[i], t.unit[i], t.square[i]);
        if (dm > m) continue;
        const int walk = goal_occ(U_KING, k0, t.king);
        if (walk > d) continue;
        if (t.blocked && !blocks.ready) blocks.set(b, sufferer);
        const int dd = walk + (t.blocked ? blocks.cost(t.blocked, d - walk) : 0);
        if (dd > d) continue;
        GoalTarget& x = out[n];
        x = t;
        x.cost_m = int8_t(dm);
        x.cost_d = int8_t(dd);
        x.walk = int8_t(walk);
        x.flags &= uint8_t(~GOAL_SECOND_KNOWN);
        if (!target_fails(gauge, PieceView{b, -1, 0, 0, -1, b.b_ep >= 0}, x, mater, m, d, D_ANEW))
            ++n;
        else
            dropped = true;
    }
    return uint32_t(counted(gauge, n, dropped));
}

long goal_targets_after(const Board& b, const TargetList& list, int mater, const Move& w, int m,
                        int d, GoalTarget* out, TargetCheckGauge& gauge) {
    const Field& from = b.b_f[w.m_from];
    const Field& to = b.b_f[w.m_to];
    const int colour = from.f_c;
    const bool pawn = from.f_f == F_PAWN;
    if (to.f_c != C_EMPTY || (pawn && field_file(w.m_from) != field_file(w.m_to))) return -1;
    // M's promotion may leave it a material that never mates.
    if (colour == mater && w.m_fig != from.f_f) return -1;
    if (from.f_f == F_KING && (w.m_to - w.m_from == 2 || w.m_from - w.m_to == 2)) return -1;
    // The mover's side keeps the moves to spare of castling while it keeps
    // a right: a king move ends them, a rook leaving its corner its own.
    const int sufferer = mater ^ 1;
    int rights = b.b_castle[colour];
    if (from.f_f == F_KING) rights = 0;
    if (from.f_f == F_ROOK) {
        if (w.m_from == castle_rook[colour]) rights &= ~1;      // the O-O rook
        if (w.m_from == castle_rook[colour + 2]) rights &= ~2;  // the O-O-O rook
    }
    const int spare = rights ? CASTLING_SLACK : 0;
    m += colour == mater ? spare : slack(b, mater);
    d += colour == sufferer ? spare : slack(b, sufferer);
    const int idx = w.m_idx;
    const int s = from.pos64, e = to.pos64;
    const int now = goal_unit(from.f_f, colour), after = goal_unit(w.m_fig, colour);
    // A double step beside a pawn of the other side gives it an e.p. capture.
    const auto beside = [&](int fld) {
        return b.b_f[fld].f_c == (colour ^ 1) && b.b_f[fld].f_f == F_PAWN;
    };
    const bool double_step =
        pawn && (e - s == 16 || s - e == 16) && (beside(w.m_to + 1) || beside(w.m_to - 1));
    const PieceView view{b, idx, after, e, s, double_step};
    long n = 0;
    bool dropped = false;
    if (colour == mater) {
        // Only the mover's share of M's moves changes.
        for (uint32_t j = 0; j < list.count; ++j) {
            const GoalTarget& t = list.first[j];
            int dm = t.cost_m;
            for (int i = 0; i < t.count; ++i)
                if (t.idx[i] == idx)
                    dm += distance_from(colour, after, e, t.unit[i], t.square[i]) -
                          distance_from(colour, now, s, t.unit[i], t.square[i]);
            if (dm > m || t.cost_d > d) continue;
            GoalTarget& x = out[n];
            x = t;
            x.cost_m = int8_t(dm);
            x.flags &= uint8_t(~GOAL_SECOND_KNOWN);
            if (!target_fails(gauge, view, x, mater, m, d, D_KEPT))
                ++n;
            else
                dropped = true;
        }
        return counted(gauge, n, dropped);
    }
    // A move of D: its king walks, or one of its pieces stands elsewhere
    // (its blocks are assigned again, made only where a target has some).
    const bool king = from.f_f == F_KING;
    BlockMatcher moved;
    for (uint32_t j = 0; j < list.count; ++j) {
        const GoalTarget& t = list.first[j];
        if (t.cost_m > m) continue;
        const int walk = king ? goal_occ(U_KING, e, t.king) : t.walk;
        int dd;
        if (king) {
            dd = t.cost_d - t.walk + walk;
        } else if (!t.blocked) {
            dd = walk;
        } else if (same_block_costs(now, s, after, e, t.blocked, d - walk)) {
            // Most moves of a man leave its distances to the flights as
            // they were, within the moves D has: a man that could fill
            // none of them in time before or after it, a step along a
            // line that stays as far from each.
            dd = t.cost_d;
        } else {
            if (!moved.ready) moved.set(b, sufferer, idx, after, e);
            dd = walk + moved.cost(t.blocked, d - walk);
        }
        if (dd > d) continue;
        GoalTarget& x = out[n];
        x = t;
        x.cost_d = int8_t(dd);
        x.walk = int8_t(walk);
        if (!target_fails(gauge, view, x, mater, m, d, D_MOVED))
            ++n;
        else
            dropped = true;
    }
    return counted(gauge, n, dropped);
}
