// The walk shared by the pin test of the mate-move generator and the
// discovered-check test of the check attributes: is the piece on F the only
// piece between a king and a line piece that looks at the king through it?
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

constexpr int NO_LINE = -1;

// The line 0..7 from F toward the king on K on which the piece on F alone
// screens K from one of `xk`, the line pieces that look at K through one
// piece (a piece screening K also attacks F directly), or NO_LINE.  A king
// on F (possible only on a set-up board) next to K screens nothing.
inline int screened_line(const Field* f, int F, int K, uint32_t xk, bool f_is_king) {
    const uint32_t x = f[F].datt & xk;
    if (!x) return NO_LINE;
    const int d = dir_of_diff(K - F);
    if (unsigned(d) > 7) return NO_LINE;
    const int s = dir_tab[d];
    if (F + s != K) return (x & f[F + s].iatt) ? d : NO_LINE;
    if (f_is_king) return NO_LINE;
    // Orthogonally next to the king, a piece x-raying K through F can only
    // stand behind F on that line.
    if (d < 4) return d;
    // Diagonally next to it the x-ray may run along another line: the
    // screened piece must be the first one behind F.
    int p = F - s;
    while (f[p].f_c == C_EMPTY) p -= s;
    return (f[p].f_c <= C_BLACK && ((x >> f[p].f_idx) & 1)) ? d : NO_LINE;
}
