// Constant tables of the board geometry, all built at compile time.
#pragma once
#include <array>
#include <cstdint>

// dir_tab 0..7: line directions (0..3 orthogonal, 4..7 diagonal);
// 8..15: knight jumps.
inline constexpr int dir_tab[16] = {1,  -1,  16, -16, 17, -17, -15, 15,
                                    14, -18, 31, -33, 33, -31, 18,  -14};

// Pawn steps per colour: the push, the two captures (toward the a-file
// first: the generators offer the captures in this order), the rank of the
// double step and the rank from which a push promotes.
inline constexpr int pawn_fwd[2] = {16, -16};
inline constexpr int pawn_att[2][2] = {{15, 17}, {-17, -15}};
inline constexpr int pawn_home_rank[2] = {1, 6};
inline constexpr int pawn_promo_from_rank[2] = {6, 1};
// Rook home fields: [colour] for O-O (h1, h8), [colour + 2] for O-O-O (a1, a8).
inline constexpr int castle_rook[4] = {139, 251, 132, 244};
inline constexpr int king_home[2] = {136, 248};

// dir_of_diff[d + 119]: direction number by which a piece reaches
// source + d, or -1 (d in -119..119).
constexpr std::array<int8_t, 239> make_dir_of_diff() {
    std::array<int8_t, 239> t{};
    for (auto& x : t) x = -1;
    for (int n = 0; n < 8; ++n)
        for (int k = 1; k <= 7; ++k) t[k * dir_tab[n] + 119] = int8_t(n);
    for (int n = 8; n < 16; ++n) t[dir_tab[n] + 119] = int8_t(n);
    return t;
}
inline constexpr std::array<int8_t, 239> dir_of_diff_tab = make_dir_of_diff();
constexpr int dir_of_diff(int d) { return dir_of_diff_tab[d + 119]; }
static_assert(dir_of_diff(48) == 2 && dir_of_diff(-51) == 5 && dir_of_diff(31) == 10);
static_assert(dir_of_diff(0) == -1 && dir_of_diff(18) == 14 && dir_of_diff(3) == 0);

// field_of64[p]: field index of square p (0 = a1 .. 63 = h8).
constexpr std::array<int16_t, 64> make_field_of64() {
    std::array<int16_t, 64> t{};
    for (int p = 0; p < 64; ++p) t[p] = int16_t(132 + (p & 7) + 16 * (p >> 3));
    return t;
}
inline constexpr std::array<int16_t, 64> field_of64 = make_field_of64();
static_assert(field_of64[0] == 132 && field_of64[7] == 139 && field_of64[63] == 251);

// area_cover[fig][d + 119]: the squares of a king's area (bits 0..7 for the
// neighbours K + dir_tab[0..7], bit 8 for K itself) that a piece of figure
// fig standing at offset d from the king attacks on an empty, unbounded
// board.  The king itself does not block: a line through K continues behind
// it.  Pawns count with both colours' capture patterns; a king adjacent to K
// gets 0 (two kings never stand next to each other).
namespace area_detail {
constexpr int iabs(int x) { return x < 0 ? -x : x; }
constexpr int imax(int a, int b) { return a > b ? a : b; }
// Does a figure at relative offset (dx, dy) hit the square at offset 0?
constexpr bool hits(int fig, int dx, int dy) {
    int ax = iabs(dx), ay = iabs(dy);
    if (ax == 0 && ay == 0) return false;
    bool diag = ax == ay && ax <= 7;
    bool ortho = (ax == 0 || ay == 0) && imax(ax, ay) <= 7;
    switch (fig) {
        case 0: return ax == 1 && ay == 1;
        case 1: return (ax == 1 && ay == 2) || (ax == 2 && ay == 1);
        case 2: return diag;
        case 3: return ortho;
        case 4: return diag || ortho;
        case 5: return ax <= 1 && ay <= 1;
        default: return false;
    }
}
}  // namespace area_detail

constexpr std::array<std::array<uint16_t, 239>, 6> make_area_cover() {
    // (dx, dy) of the area squares, in the order of dir_tab 0..7, then K.
    constexpr int sq_dx[9] = {1, -1, 0, 0, 1, -1, 1, -1, 0};
    constexpr int sq_dy[9] = {0, 0, 1, -1, 1, -1, -1, 1, 0};
    std::array<std::array<uint16_t, 239>, 6> t{};
    for (int fig = 0; fig < 6; ++fig)
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx) {
                int d = 16 * dy + dx;
                if (d == 0) continue;
                if (fig == 5 && area_detail::iabs(dx) <= 1 && area_detail::iabs(dy) <= 1) continue;
                uint16_t bits = 0;
                for (int i = 0; i < 9; ++i)
                    if (area_detail::hits(fig, sq_dx[i] - dx, sq_dy[i] - dy))
                        bits = uint16_t(bits | (1u << i));
                t[fig][d + 119] = bits;
            }
    return t;
}
inline constexpr std::array<std::array<uint16_t, 239>, 6> area_cover = make_area_cover();
constexpr unsigned area_bits(int fig, int d) { return area_cover[fig][d + 119]; }
static_assert(area_bits(3, 48) == ((1u << 2) | (1u << 3) | (1u << 8)));
static_assert(area_bits(3, 112) == ((1u << 2) | (1u << 8)));
static_assert(area_bits(1, -33) == ((1u << 6) | (1u << 8)));
static_assert(area_bits(4, 2) == ((1u << 0) | (1u << 1) | (1u << 4) | (1u << 6) | (1u << 8)));
static_assert(area_bits(5, 2) == ((1u << 0) | (1u << 4) | (1u << 6)));
static_assert(area_bits(0, 16) == ((1u << 0) | (1u << 1)));
static_assert(area_bits(5, 1) == 0 && area_bits(2, 0) == 0);
