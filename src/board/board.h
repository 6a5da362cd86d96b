// The Board: a 384-field mailbox whose every field carries the exact sets of
// pieces attacking it directly (datt) and through one piece (iatt).
#pragma once
#include <cstddef>
#include <cstdint>

#include "board/move_counters.h"

// Field colour codes (f_c).
constexpr int8_t C_WHITE = 0;
constexpr int8_t C_BLACK = 1;
constexpr int8_t C_EMPTY = 2;
constexpr int8_t C_BORDER = 3;

// Figures (f_f, m_fig).
constexpr int8_t F_NONE = -1;
constexpr int8_t F_PAWN = 0;
constexpr int8_t F_KNIGHT = 1;
constexpr int8_t F_BISHOP = 2;
constexpr int8_t F_ROOK = 3;
constexpr int8_t F_QUEEN = 4;
constexpr int8_t F_KING = 5;

constexpr int KING_IDX = 0;        // slot of the king within its colour
constexpr int BOARD_FIELDS = 384;  // 24 rows of 16 columns

// Field index of file f (0 = a) and rank r (0 = rank 1).
constexpr int field_at(int f, int r) { return 132 + f + 16 * r; }
constexpr int field_file(int fld) { return (fld & 15) - 4; }
constexpr int field_rank(int fld) { return (fld >> 4) - 8; }

constexpr int FLD_A1 = 132, FLD_E1 = 136, FLD_H1 = 139;
constexpr int FLD_A8 = 244, FLD_E8 = 248, FLD_H8 = 251;

struct Field {
    int8_t f_c;     // colour code
    int8_t f_f;     // figure, -1 if none
    int8_t pos64;   // 0 = a1 .. 63 = h8 (playing fields only)
    int8_t f_idx;   // piece index of the occupant (f_c 0 or 1 only)
    uint32_t datt;  // pieces attacking this field directly
    uint32_t iatt;  // line pieces attacking through exactly one piece
};

// Bytes of the Board from tomove to b_sliders: the side to move, the e.p.
// and castling state, and the books kept beside the fields.
constexpr int BOOK_BYTES = 148;

struct History;  // the moves made on a board (board/history.h)

struct ExecTrace;  // board/move_exec.h

// The position: the fields and the books beside them.  The moves made on
// it are kept apart, in the History the board points at.
struct Board {
    Field b_f[BOARD_FIELDS];
    int8_t tomove;                    // colour to move
    int16_t b_ep;                     // field of the pawn that just double-stepped, -1 none
    uint8_t b_castle[2];              // bit 1 = O-O, bit 2 = O-O-O still allowed
    int16_t piece[32];                // field of each piece index, -1 if not on the board
    int8_t max_piece[2];              // slots handed out per colour
    int8_t b_cnt[2];                  // pieces on the board per colour
    uint8_t b_fig[8];                 // per rank: bit f = file f occupied
    uint8_t b_bau[2][8];              // per colour and rank: bit f = pawn on file f
    alignas(4) uint8_t b_packed[32];  // 64 four-bit codes, the memory key
    int8_t fig_cnt[2][6];             // per colour and figure
    uint32_t b_sliders;               // bishops, rooks and queens on the board, by index
    // The counters of the job this board serves, or null; board_clear
    // keeps them and a copy of the board shares them.
    MoveCounters* counters = nullptr;
    // The execution trace (-t) the moves made on this board print to, or
    // null: kept and shared like the counters.
    ExecTrace* trace = nullptr;
    // Where the moves made on the board are kept for their undo, or null
    // on a board that makes none; board_clear keeps it.
    History* history = nullptr;

    // A copy takes the position, the counters and the trace but not the
    // history: the moves kept there were made on the original.  A new
    // board starts without one and makes no move until its owner gives it
    // one (a copy given the original's plays on from the moves made there,
    // and takes its own back before the original moves again); a board
    // assigned another position keeps its own, whose snapshots of the
    // present depth then no longer hold (board_snap_drop).
    Board() = default;
    Board(const Board& o) { copy_position(o); }
    Board& operator=(const Board& o);

  private:
    void copy_position(const Board& o);
};
static_assert(offsetof(Board, b_sliders) + sizeof(uint32_t) - offsetof(Board, tomove) ==
              BOOK_BYTES);
static_assert(offsetof(Board, history) + sizeof(History*) == sizeof(Board));

struct Move {
    int16_t m_from;
    int16_t m_to;
    int8_t m_fig;    // figure after the move (promotion piece; 5 for castling)
    int8_t m_idx;    // piece index of the mover
    uint8_t m_attr;  // check attributes (1 direct, 2 discovered, 4 e.p., 8 contact, 16 answered)
    int16_t val;     // ordering value
    int16_t val2;    // second ordering value
    Move* link;      // next move in list order
};

// b_packed code of a piece: figure * 2 + 2 + colour; 0 = empty.
constexpr uint8_t packed_code(int fig, int colour) { return uint8_t(fig * 2 + 2 + colour); }

// The bits of colour c's pieces in an attack set (datt, iatt).
constexpr uint32_t side_mask(int c) { return 0xffffu << (16 * c); }

// The field of colour c's king, which always holds the slot KING_IDX.
inline int king_field(const Board& b, int c) { return b.piece[c * 16 + KING_IDX]; }

// The bit of colour c's king in an attack set.
constexpr uint32_t king_bit(int c) { return 1u << (16 * c + KING_IDX); }

// True when the king of colour c stands attacked.
inline bool in_check(const Board& b, int c) {
    return b.b_f[king_field(b, c)].datt & side_mask(c ^ 1);
}

// Operations (board.cpp).
// Empties the board, keeping its counters and its history, which it
// empties too.
void board_clear(Board& b);
void board_add_piece(Board& b, int colour, int figure, int field);
void put_piece(Board& b, int field);
void take_piece(Board& b, int field);
void swap_piece(Board& b, int field, int new_idx, int new_colour, int new_fig);
const char* colour_name(int colour);
