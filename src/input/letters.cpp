/*
 * Translates single characters into colours, figures and language codes, and character pairs into
 * squares. The colour and figure readers consult lang.in on each call, so a language line affects
 * the letters read after it. Each language is shut out only by the other one's setting, so any
 * third value allows both.
 */
#include "input/letters.h"

#include "board/board.h"
#include "ground/options.h"

namespace {

// Figure letters in figure order: pawn, knight, bishop, rook, queen, king.
constexpr char german_upper[7] = "BSLTDK";
constexpr char german_lower[7] = "bsltdk";
constexpr char english_upper[7] = "PNBRQK";
constexpr char english_lower[7] = "pnbrqk";

constexpr int letter_index(const char* letters, char c) {
    if (c == '\0') return -1;
    for (int i = 0; i < 6; ++i)
        if (letters[i] == c) return i;
    return -1;
}
// The index in a letter string is returned as the figure itself, so the strings must keep the
// order of the F_ constants.
static_assert(letter_index(german_upper, 'L') == F_BISHOP);
static_assert(letter_index(english_lower, 'n') == F_KNIGHT);
static_assert(letter_index(german_lower, '\0') == -1);

bool german_allowed() { return lang.in != LANG_ENGLISH; }
bool english_allowed() { return lang.in != LANG_GERMAN; }

}  // namespace

int colour_letter_read(char c) {
    if (c == 'w') return C_WHITE;
    if (c == 's' && german_allowed()) return C_BLACK;
    if (c == 'b' && english_allowed()) return C_BLACK;
    return -1;
}

int figure_letter_case_read(char c, bool upper) {
    int f = -1;
    if (german_allowed()) f = letter_index(upper ? german_upper : german_lower, c);
    // English is tried only when German found nothing: with both allowed, 'B' is figure 0 (pawn),
    // not 2 (bishop), while 'N' is found here.
    if (f < 0 && english_allowed()) f = letter_index(upper ? english_upper : english_lower, c);
    return f;
}

int figure_letter_read(char c) {
    int f = figure_letter_case_read(c, false);
    return f >= 0 ? f : figure_letter_case_read(c, true);
}

int lang_code_read(char c) {
    switch (c) {
        case 'D':
        case 'd':
        case 'G':
        case 'g': return LANG_GERMAN;
        case 'E':
        case 'e': return LANG_ENGLISH;
        default: return 0;
    }
}

int square_read(const char* s, const char* end) {
    if (s >= end || s[0] < 'a' || s[0] > 'h') return -1;
    // Reached only with a valid file letter, so a lone "e" fails on the end test before s[1] is
    // read.
    if (s + 1 >= end || s[1] < '1' || s[1] > '8') return -1;
    return field_at(s[0] - 'a', s[1] - '1');
}
