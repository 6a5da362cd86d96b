// Check attributes of the moves of a list: which moves give check, and how.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "movegen/movelist.h"

// m_attr bits set here; a move whose low four bits are not all 0 gives check.
constexpr uint8_t CK_DIRECT = 1;      // the moved piece (or castling rook) checks
constexpr uint8_t CK_DISCOVERED = 2;  // the move opens an own line piece onto the king
constexpr uint8_t CK_EP = 4;          // an e.p. capture opens a line onto the king
constexpr uint8_t CK_CONTACT = 8;     // with CK_DIRECT: a line piece checks from next to the king
constexpr uint8_t CK_ANY = 15;

// Marks every move of the list with its check attributes, records in
// ml_ckset the pieces that have a checking move, and puts the checking
// moves first in the list order (each group in array order).  Does nothing
// when the list's attributes are already computed.  The board is only read.
void ml_ck_attr(const Board& b, Movelist& l);

// For a list just filled by a generator: keeps only the checking moves, in
// array order and linked so, with their attributes and ml_ckset set as
// ml_ck_attr sets them.  Returns 1 when a move is left.
int ml_keep_checks(const Board& b, Movelist& l);
