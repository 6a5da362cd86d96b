#include "input/setup_check.h"

#include <cstdarg>
#include <cstdio>

#include "board/board.h"
#include "board/names.h"
#include "board/verify.h"
#include "input/reader.h"

namespace {

__attribute__((format(printf, 2, 3))) void report(BoardReport& rep, const char* fmt, ...) {
    char msg[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    board_report(rep, msg);
}

void check_piece_numbers(BoardReport& rep, const Board& b, int colour) {
    const char* name = colour_name(colour);
    if (b.max_piece[colour] < 1 || b.b_cnt[colour] < 1)
        report(rep, "too few %s pieces (need >= 1)", name);
    if (b.max_piece[colour] > 16 || b.b_cnt[colour] > 16)
        report(rep, "too many %s pieces (max is %d)", name, 16);
}

void check_king(BoardReport& rep, const Board& b, int colour) {
    const char* name = colour_name(colour);
    int kings = b.fig_cnt[colour][F_KING];
    if (kings == 1) {
        int fld = king_field(b, colour);
        bool first =
            fld >= 0 && fld < BOARD_FIELDS && b.b_f[fld].f_c == colour && b.b_f[fld].f_f == F_KING;
        if (!first) report(rep, "%s king is not first %s piece", name, name);
    }
    if (kings != 1) report(rep, "need 1 %s king, but got %d", name, kings);
}

// Can the side to move capture the other king?  Only asked once both kings
// are known to sit in their slots.
void check_king_capture(BoardReport& rep, const Board& b) {
    if (b.tomove != C_WHITE && b.tomove != C_BLACK) return;
    int other = b.tomove ^ 1;
    int fld = king_field(b, other);
    if (fld < 0 || fld >= BOARD_FIELDS) return;
    uint32_t mover_bits = side_mask(b.tomove);
    if (b.b_f[fld].datt & mover_bits) report(rep, "can beat %s king", colour_name(other));
}

// No pawn stands on the first or the last rank: it would have promoted, or
// never left its start.  This also catches most boards whose English
// bishops were read as German pawns.
void check_pawn_ranks(BoardReport& rep, const Board& b) {
    for (int rank = 0; rank < 8; rank += 7)
        for (int file = 0; file < 8; ++file) {
            const int fld = field_at(file, rank);
            const Field& f = b.b_f[fld];
            if (f.f_f != F_PAWN || (f.f_c != C_WHITE && f.f_c != C_BLACK)) continue;
            char name[3] = {};
            square_write(name, fld);
            report(rep, "%s pawn on %s (no pawn stands on rank 1 or 8)", colour_name(f.f_c), name);
        }
}

}  // namespace

bool setup_check(const Board& b) {
    BoardReport rep{true, 0, "", 0, input_record_tag()};
    for (int colour = 0; colour < 2; ++colour) check_piece_numbers(rep, b, colour);
    if (rep.count == 0)
        for (int colour = 0; colour < 2; ++colour) check_king(rep, b, colour);
    if (rep.count == 0) {
        check_pawn_ranks(rep, b);
        ep_check(rep, b);
        castle_check(rep, b, C_WHITE);
        castle_check(rep, b, C_BLACK);
        check_king_capture(rep, b);
    }
    return rep.count == 0;
}
