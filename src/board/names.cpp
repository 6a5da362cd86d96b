/*
 * Turns figures, colours, fields and moves into text. The letter functions return '?' for a figure
 * or colour out of range, and the printers build on them and on square_write. Piece and colour
 * letters follow lang.out, except the FEN letters, which stay English.
 */
#include "board/names.h"

#include <cstdio>

#include "ground/options.h"

namespace {
// Both strings are indexed by figure number, pawn 0 to king 5, so their order must match the F_
// constants.
constexpr char german_letters[] = "BSLTDK";
constexpr char english_letters[] = "PNBRQK";
}  // namespace

char piece_letter(int fig) {
    if (fig < 0 || fig > 5) return '?';
    return lang.out == LANG_GERMAN ? german_letters[fig] : english_letters[fig];
}

char fen_letter(int fig, int colour) {
    if (fig < 0 || fig > 5) return '?';
    char c = english_letters[fig];
    return colour == C_BLACK ? char(c - 'A' + 'a') : c;
}

char colour_letter(int colour, bool upper) {
    char c;
    if (colour == C_WHITE)
        c = 'w';
    else if (colour == C_BLACK)
        c = lang.out == LANG_GERMAN ? 's' : 'b';
    else
        return '?';
    return upper ? char(c - 'a' + 'A') : c;
}

char* square_write(char* p, int field) {
    if (field < 0) {
        p[0] = p[1] = '?';
        return p + 2;
    }
    // Files a to h are columns 4 to 11 and ranks start at row 8: field 184 has column 8 and row
    // 11, which gives e4.
    int col = field & 15;
    p[0] = col >= 4 && col <= 11 ? char('a' + col - 4) : '?';
    p[1] = field >= 128 && field <= 255 ? char('1' + (field >> 4) - 8) : '?';
    return p + 2;
}

void square_print(int field) {
    char s[3];
    *square_write(s, field) = '\0';
    std::fputs(s, stdout);
}

namespace {
void print_figure(int fig) {
    char c = piece_letter(fig);
    if (c == '?')
        std::printf("(%d)", fig);
    else
        std::putchar(c);
}
}  // namespace

void move_print_long(const Board& b, const Move& m) {
    if (m.m_from < 0) {
        std::fputs("(no move)", stdout);
        return;
    }
    const Field& from = b.b_f[m.m_from];
    const Field& to = b.b_f[m.m_to];
    const int diff = m.m_to - m.m_from;
    if (from.f_f == F_KING && (diff == 2 || diff == -2)) {
        std::fputs(diff == 2 ? "  O - O  " : "  O-O-O  ", stdout);
        return;
    }
    print_figure(from.f_f);
    square_print(m.m_from);
    const char* sep = " - ";
    // The target is read before the move is made; a pawn going diagonally to an empty field is
    // therefore an e.p. capture.
    if (to.f_c == C_WHITE || to.f_c == C_BLACK)
        sep = " : ";
    else if (from.f_f == F_PAWN && (diff == 15 || diff == 17 || diff == -15 || diff == -17))
        sep = " * ";
    std::fputs(sep, stdout);
    square_print(m.m_to);
    if (m.m_fig != from.f_f)
        print_figure(m.m_fig);
    else
        std::putchar(' ');
}
