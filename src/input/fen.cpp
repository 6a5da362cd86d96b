/*
 * Parses position text into a Board. The public readers wrap a NUL-terminated text as a range for
 * one parser each, while fen_read cuts a line into four words and runs the same parsers in field
 * order, stopping at the first failure. The board field first fills a local grid and is then
 * placed, so the order of pieces on the Board does not depend on the order in the text. Pieces are
 * added to what the Board already holds, so the caller clears it first.
 */
#include "input/fen.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "ground/options.h"
#include "input/letters.h"
#include "input/reader.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The readers work on the range [s, e) so that fen_read can hand them the
// words of one line without copying; a word never includes the blank after it.
const char* skip_blanks(const char* s, const char* e) {
    while (s < e && is_blank(*s)) ++s;
    return s;
}
const char* skip_word(const char* s, const char* e) {
    while (s < e && *s != '\0' && !is_blank(*s)) ++s;
    return s;
}

bool fail(const char* msg) {
    input_error(msg);
    return false;
}

// True when nothing but blanks is left in [s, e).
bool rest_empty(const char* s, const char* e) {
    s = skip_blanks(s, e);
    return s >= e || *s == '\0';
}

// Grid code of a square: 0 empty, else figure * 2 + 1 + colour.
constexpr int grid_code(int fig, int colour) { return fig * 2 + 1 + colour; }

// Placement order: figures king first, then white before black, files a to
// h, white from rank 1 up and black from rank 8 down.  With one king per
// colour this gives each king its slot KING_IDX.
constexpr int placement_figures[6] = {F_KING, F_QUEEN, F_ROOK, F_BISHOP, F_KNIGHT, F_PAWN};

bool place_grid(const int (&grid)[64], Board& b) {
    for (int fig : placement_figures)
        for (int colour = 0; colour < 2; ++colour)
            for (int file = 0; file < 8; ++file)
                for (int k = 0; k < 8; ++k) {
                    int rank = colour == C_WHITE ? k : 7 - k;
                    if (grid[file + 8 * rank] != grid_code(fig, colour)) continue;
                    int fld = field_at(file, rank);
                    // The grid holds one piece per square, so this catches a piece that stood on
                    // the Board before the call, for instance from an earlier piece line.
                    if (b.b_f[fld].f_c != C_EMPTY) return fail("duplicate piece");
                    if (b.max_piece[colour] >= 16) return fail("too many pieces of one colour");
                    board_add_piece(b, colour, fig, fld);
                }
    return true;
}

// The cursor starts at file 0, rank 7 (a8) and moves on to file 0 of the next lower rank as soon
// as a rank is full. After exactly 64 squares it stands at file 0, rank -1, which the final test
// requires.
bool forsyth_range(const char* s, const char* e, Board& b) {
    int grid[64] = {};
    int file = 0, rank = 7;
    s = skip_blanks(s, e);
    for (; s < e && *s != '\0' && !is_blank(*s); ++s) {
        char c = *s;
        int advance;
        if (c == '/') {
            // The cursor has already wrapped when a rank is complete, so a slash moves nothing and
            // is valid only at file 0.
            if (file != 0) return fail("misplaced / in Forsyth");
            continue;
        }
        if (c >= '1' && c <= '8') {
            advance = c - '0';
            // A digit may not run into the next rank: "pp7" fails because 2 + 7 is 9.
            if (file + advance > 8) return fail("spacing over line boundary");
        } else {
            int colour = C_WHITE;
            int fig = figure_letter_case_read(c, true);
            if (fig < 0) {
                colour = C_BLACK;
                fig = figure_letter_case_read(c, false);
            }
            if (fig < 0) {
                std::printf("@%c\n", c);
                return fail("unrecognized char in Forsyth");
            }
            // Keeps the grid index from going negative. Digits write nothing, so surplus ones pass
            // here and are refused by the test after the loop.
            if (rank < 0) return fail("Forsyth has >64 positions");
            grid[file + 8 * rank] = grid_code(fig, colour);
            advance = 1;
        }
        file += advance;
        if (file == 8) {
            file = 0;
            --rank;
        }
    }
    if (rank != -1 || file != 0) return fail("Forsyth has <64 positions");
    // Placement waits for the full square count, so a short or malformed field puts no piece on
    // the Board. Trailing garbage is found only after the pieces are placed.
    if (!place_grid(grid, b)) return false;
    if (!rest_empty(s, e)) return fail("garbage after Forsyth");
    return true;
}

bool colour_range(const char* s, const char* e, Board& b) {
    // An empty range gives -1 and returns below, so s + 1 never passes e.
    int colour = s < e ? colour_letter_read(*s) : -1;
    if (colour < 0) return fail("bad colour to move in FEN");
    b.tomove = int8_t(colour);
    if (!rest_empty(s + 1, e)) return fail("garbage after FEN colour to move");
    return true;
}

bool castle_range(const char* s, const char* e, Board& b) {
    // While either language is allowed the castling field is English.
    char queen = lang.in == LANG_GERMAN ? 'D' : 'Q';
    char queen_lower = lang.in == LANG_GERMAN ? 'd' : 'q';
    // The field replaces rights set earlier, since the loop only adds bits: 1 king side, 2 queen
    // side. "KQk" gives white 3 and black 1; "-" leaves both 0.
    b.b_castle[C_WHITE] = 0;
    b.b_castle[C_BLACK] = 0;
    for (; s < e; ++s) {
        char c = *s;
        if (c == '-') continue;
        if (c == 'K')
            b.b_castle[C_WHITE] |= 1;
        else if (c == queen)
            b.b_castle[C_WHITE] |= 2;
        else if (c == 'k')
            b.b_castle[C_BLACK] |= 1;
        else if (c == queen_lower)
            b.b_castle[C_BLACK] |= 2;
        else
            break;
    }
    if (!rest_empty(s, e)) return fail("garbage after FEN castle info");
    return true;
}

bool ep_range(const char* s, const char* e, Board& b) {
    if (s < e && *s == '-') {
        ++s;
    } else {
        int fld = square_read(s, e);
        if (fld < 0) return fail("bad FEN e.p. info");
        // Ranks count from 0, so 2 is rank 3 and 5 is rank 6. b_ep receives the field 16 away from
        // the square read, not that square itself.
        int rank = field_rank(fld);
        if (rank == 2)
            b.b_ep = int16_t(fld + 16);
        else if (rank == 5)
            b.b_ep = int16_t(fld - 16);
        else
            return fail("bad FEN e.p. info");
        s += 2;
    }
    if (!rest_empty(s, e)) return fail("garbage after FEN ep info");
    return true;
}

const char* text_end(const char* text) { return text + std::strlen(text); }

}  // namespace

bool forsyth_read(const char* text, Board& b) { return forsyth_range(text, text_end(text), b); }
bool fen_colour_read(const char* text, Board& b) { return colour_range(text, text_end(text), b); }
bool fen_castle_read(const char* text, Board& b) { return castle_range(text, text_end(text), b); }
bool fen_ep_read(const char* text, Board& b) { return ep_range(text, text_end(text), b); }

bool fen_read(const char* text, Board& b) {
    const char* e = text_end(text);
    const char* word[4];
    const char* word_end[4];
    const char* s = text;
    for (int i = 0; i < 4; ++i) {
        s = skip_blanks(s, e);
        word[i] = s;
        s = skip_word(s, e);
        word_end[i] = s;
        // All four words are located before any is parsed, so a line with too few fields fails
        // with the Board untouched.
        if (word[i] == word_end[i]) return fail("missing part in FEN");
    }
    return forsyth_range(word[0], word_end[0], b) && colour_range(word[1], word_end[1], b) &&
           castle_range(word[2], word_end[2], b) && ep_range(word[3], word_end[3], b);
}
