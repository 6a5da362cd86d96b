// EPD records of bulk mode: one input line split into the four position
// fields and its operations, the job derived from them, and the record
// rewritten with the results and printed as one line.
#pragma once
#include "board/board.h"

constexpr int EPD_MAX_OPS = 60;     // operations per record
constexpr int EPD_TEXT_MAX = 4096;  // operand text, one end mark per text included
// Field and opcode lengths: a record whose field or opcode is longer is
// rejected (a valid board field has at most 71 characters).
constexpr int EPD_BOARD_LEN = 80;
constexpr int EPD_COLOUR_LEN = 1;
constexpr int EPD_CASTLE_LEN = 4;
constexpr int EPD_EP_LEN = 2;
constexpr int EPD_COUNTER_LEN = 10;  // the FEN move counters, decimal digits
constexpr int EPD_OPCODE_LEN = 15;

struct EpdOp {
    char e_opcode[EPD_OPCODE_LEN + 1];
    int e_operand;  // 0 = no operands, else the start of the text in e_text
};

struct EpdRecord {
    char e_board[EPD_BOARD_LEN + 1];
    char e_tomove[EPD_COLOUR_LEN + 1];
    char e_castle[EPD_CASTLE_LEN + 1];
    char e_ep[EPD_EP_LEN + 1];
    // The two FEN move counters (half-move clock, move number) when the
    // record carries them after the four fields; "" when it does not.
    char e_halfmove[EPD_COUNTER_LEN + 1];
    char e_fullmove[EPD_COUNTER_LEN + 1];
    int e_nops;  // 0..EPD_MAX_OPS, in the order of creation
    int e_fill;  // characters of e_text in use after position 0
    EpdOp e_ops[EPD_MAX_OPS];
    // Position 0 is the empty text; the texts follow from position 1 on,
    // each closed by an end mark.  Operands are one blank apart; a quoted
    // operand keeps its quotes and backslashes as written.
    char e_text[EPD_TEXT_MAX + 1];
};

// The position fields take the FEN writers' texts (board/position_output.h).
static_assert(EPD_BOARD_LEN + 1 >= 72 && EPD_COLOUR_LEN + 1 >= 2 && EPD_CASTLE_LEN + 1 >= 5 &&
              EPD_EP_LEN + 1 >= 3);

enum EpdReadResult { EPD_END, EPD_NO_POSITION, EPD_POSITION };

void epd_clear(EpdRecord& e);

// Splits one line.  "." ends the input; empty, "#" and faulty lines give no
// position; "%" and ";" lines are echoed and give no position.  Two words
// of digits after the four fields are the FEN move counters.  Errors are
// reported through input_error, after the record's "id" has been handed
// to input_set_record_id.
EpdReadResult epd_read(EpdRecord& e, const char* line);

// Deepest mate claim read from "bm #N" / "bm #-N".
constexpr int MATE_CLAIM_MAX = 30;

// Depth of the job the operations "ce", "dm" and "pv" ask for (0 = none);
// sets job.ana_mode.  A record with none of them whose "bm" is a mate claim
// "#N" (N from 1 to MATE_CLAIM_MAX) asks for a mate in N, and "#-N" for the
// proof that the side to move is mated in N.
int epd_job(const EpdRecord& e, int default_depth);

// Index of the first operation with exactly this opcode, or -1.
int epd_find(const EpdRecord& e, const char* opcode);
// Operand text of an operation index ("" without operands).
const char* epd_operands(const EpdRecord& e, int op);

// Sets the operand text of an operation, created at the end when missing.
// An empty text leaves it without operands.  False when it did not fit: a
// reused operation is then left without operands, a new one is not made.
bool epd_set_text(EpdRecord& e, const char* opcode, const char* text);
// The same with a number written as "%.0f"; beyond +-9e15 nothing is done.
bool epd_set_number(EpdRecord& e, const char* opcode, double x);
void epd_delete(EpdRecord& e, const char* opcode);

// Result operations: "dm" (attacker won), "ce", "pv", "acn", "acs"; the old
// "dm", "ce", "acs", "acn", "am", "bm", "pv", "pm" go first.  A negative
// time or move count is not written.
void epd_note_result(EpdRecord& e, bool attacker_won, int n, const char* pv, double secs,
                     double moves);
// "bm" with the key moves, a blank-separated text in standard-algebraic
// notation; nothing for an empty text.
void epd_note_keys(EpdRecord& e, const char* keys);

// Prints the record as one line: the four fields, the move counters if
// read, then the operations sorted by opcode, the operands of "am" and
// "bm" sorted too.
void epd_write(EpdRecord& e);

// The record for the position after a move, given in standard-algebraic
// notation: a copy of the job's with empty position fields, without move
// counters (they belong to the position before the move) and its "id"
// extended by " & " and the move.  A null job record clears `out`; a null
// `out` does nothing.
void epd_derive(const EpdRecord* job_rec, const char* move, EpdRecord* out);
