/*
 * Prints a position as a piece list, a FEN line or a diagram. Each FEN writer ends its text with a
 * zero byte and returns the address of that byte, so fen_line can overwrite it with a space and go
 * on from there, while fen_fields fills four separate buffers. The diagram needs no Board: it
 * reads packed codes, two fields to a byte.
 */
#include "board/position_output.h"

#include <cstdio>

#include "board/names.h"
#include "board/tables.h"
#include "ground/options.h"

void piece_list(const Board& b) {
    for (int c = 0; c < 2; ++c) {
        std::printf("%c: ", colour_letter(c, true));
        for (int s = 0; s < b.max_piece[c] && s < 16; ++s) {
            std::putchar(' ');
            const int f = b.piece[c * 16 + s];
            // A captured piece leaves -1 in its slot; the space already printed remains as a gap.
            if (f < 0) continue;
            // The list is also printed for broken Boards: never read outside.
            const int fig = f < BOARD_FIELDS ? b.b_f[f].f_f : F_NONE;
            const char l = piece_letter(fig);
            if (l == '?')
                std::printf("(%d)", fig);
            else
                std::putchar(l);
            square_print(f);
        }
        std::printf(" (%d)\n", b.b_cnt[c]);
    }
}

char* fen_board_text(const Board& b, char* out) {
    for (int r = 7; r >= 0; --r) {
        int run = 0;
        for (int fl = 0; fl < 8; ++fl) {
            const Field& x = b.b_f[field_at(fl, r)];
            // Empty fields are only counted here; the count is written before the next piece or at
            // the end of the rank, so a lone white pawn on the e-file gives 4P3.
            if (x.f_c != C_WHITE && x.f_c != C_BLACK) {
                ++run;
                continue;
            }
            if (run) *out++ = char('0' + run);
            run = 0;
            *out++ = fen_letter(x.f_f, x.f_c);
        }
        if (run) *out++ = char('0' + run);
        if (r > 0) *out++ = '/';
    }
    *out = '\0';
    return out;
}

// Does not use colour_letter, which would give s for Black in German output.
char* fen_colour_text(const Board& b, char* out) {
    *out++ = b.tomove == C_WHITE ? 'w' : 'b';
    *out = '\0';
    return out;
}

char* fen_castle_text(const Board& b, char* out) {
    char* p = out;
    if (b.b_castle[0] & 1) *p++ = 'K';
    if (b.b_castle[0] & 2) *p++ = 'Q';
    if (b.b_castle[1] & 1) *p++ = 'k';
    if (b.b_castle[1] & 2) *p++ = 'q';
    if (p == out) *p++ = '-';
    *p = '\0';
    return p;
}

// FEN names the field passed over, b_ep the pawn's own: after e2-e4 b_ep is e4, Black is to move,
// and e3 is written.
char* fen_ep_text(const Board& b, char* out) {
    char* p = out;
    if (b.b_ep < 0)
        *p++ = '-';
    else
        p = square_write(p, b.b_ep + pawn_fwd[b.tomove & 1]);
    *p = '\0';
    return p;
}

void fen_line(const Board& b) {
    // The longest text needs 82 bytes: 71 for the board, 1 for the colour, 4 for castling, 2 for
    // e.p., three spaces and the end mark.
    char text[96];
    char* p = fen_board_text(b, text);
    *p++ = ' ';
    p = fen_colour_text(b, p);
    *p++ = ' ';
    p = fen_castle_text(b, p);
    *p++ = ' ';
    fen_ep_text(b, p);
    std::printf("%s %s\n", "FEN:", text);
}

void fen_fields(const Board& b, char* board, char* colour, char* castle, char* ep) {
    fen_board_text(b, board);
    fen_colour_text(b, colour);
    fen_castle_text(b, castle);
    fen_ep_text(b, ep);
}

void board_diagram(const uint8_t* packed, const char* prefix) {
    // German letters only where the input is German; English otherwise.
    const char* letters = lang.in == LANG_GERMAN ? "BSLTDK" : "PNBRQK";
    for (int rank = 7; rank >= 0; --rank) {
        std::fputs(prefix, stdout);
        for (int file = 0; file < 8; ++file) {
            const int p = 8 * rank + file;
            // Even fields sit in the low half of the byte: e2 is p = 12, the low half of byte 6.
            const unsigned code = (packed[p >> 1] >> ((p & 1) * 4)) & 15u;
            char c = '?';
            if (code == 0) {
                c = '-';
            } else if (code >= packed_code(F_PAWN, C_WHITE) &&
                       code <= packed_code(F_KING, C_BLACK)) {
                // Codes come in pairs per figure, the odd one black: 9 gives index 3, a rook, in
                // lower case.
                const char l = letters[(code - 2) / 2];
                c = (code & 1) ? char(l - 'A' + 'a') : l;
            }
            std::printf("%c ", c);
        }
        std::putchar('\n');
    }
}
