// Move texts: the short notation of solution trees, refutation tables and
// the generator test, its standard-algebraic variant, and the key-move list.
// Square names, piece letters and the long notation live in board/names.h.
#pragma once
#include <cstddef>

#include "board/board.h"
#include "movegen/movelist.h"

// Notation flags of move_text.
constexpr int NF_CAPT_X = 0x1;         // capture mark x (else :)
constexpr int NF_CAPT_BEFORE = 0x2;    // capture mark before the destination
constexpr int NF_PAWN_CAPT = 0x4;      // pawn captures get the mark too
constexpr int NF_MATE = 0x8;           // # instead of + when no reply exists
constexpr int NF_CALC_CHECK = 0x10;    // compute check attributes first
constexpr int NF_PROMO_EQ = 0x20;      // = before a promotion letter
constexpr int NF_WIDTH7 = 0x40;        // maximum width 7 instead of 6
constexpr int NF_NO_EP = 0x80;         // no "ep" after an e.p. capture
constexpr int NF_EP_STAR = 0x100;      // e.p. capture mark is *
constexpr int NF_DROP_EP = 0x200;      // too wide: drop "ep" first
constexpr int NF_DROP_EQ = 0x400;      // then drop =
constexpr int NF_DROP_CAPT = 0x800;    // then drop the capture mark
constexpr int NF_DROP_CHECK = 0x1000;  // then drop the check/mate mark
constexpr int NF_ENGLISH = 0x2000;     // English letters whatever the language

// The flag sets in use.
constexpr int NF_SHORT6_EN = 0x3E3F;  // solution trees, long-solution output
constexpr int NF_SHORT6_DE = 0x1E00;
constexpr int NF_SHORT7_EN = 0x3E7F;  // refutation table, generator test
constexpr int NF_SHORT7_DE = 0x1E40;
// EPD output, principal variations: standard algebraic notation, where an
// e.p. capture carries no "ep" (as engines and PGN tools write it).
constexpr int NF_SAN = 0x3E7F | NF_NO_EP;
static_assert((NF_SHORT6_EN | NF_WIDTH7) == NF_SHORT7_EN);
static_assert((NF_SHORT6_DE | NF_WIDTH7) == NF_SHORT7_DE);

// Presets for the current output language.
int notation_short6();
int notation_short7();

// Short text of a legal move in the current position (static buffer,
// overwritten by the next call).
const char* move_text(const Board& b, const Move& m, int flags);
// Standard-algebraic variant: English letters, width 7, mate detected.
const char* move_san(const Board& b, const Move& m);
// Every move of l in linked order in standard-algebraic notation, separated
// by blanks, into out (cap bytes, at least 1): the moves that fit whole.
void movelist_san_text(const Board& b, const Movelist& l, char* out, size_t cap);
// Every move in linked order as "\t", long notation, "\n".
void movelist_print(const Board& b, const Movelist& l);
// Recomputes the low four check-attribute bits of one move.
void move_check_attr(const Board& b, Move& m);
