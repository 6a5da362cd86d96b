// The position as text: the piece list and the FEN fields.
#pragma once
#include <cstdint>

#include "board/board.h"

// Prints the piece list of both colours (output language).
void piece_list(const Board& b);
// Prints "FEN: " and the four FEN fields, then a newline.
void fen_line(const Board& b);

// Each writer stores its FEN field (English letters) and an end mark at
// out and returns the end mark's position.  Sizes needed: board 72,
// colour 2, castling 5, e.p. 3.
char* fen_board_text(const Board& b, char* out);
char* fen_colour_text(const Board& b, char* out);
char* fen_castle_text(const Board& b, char* out);
char* fen_ep_text(const Board& b, char* out);

// The four fields into separate texts (sizes as above), as the per-move
// EPD records of bulk mode take them.
void fen_fields(const Board& b, char* board, char* colour, char* castle, char* ep);

// Eight lines, rank 8 down to rank 1, each the prefix and then per file a
// letter and a blank: "-" empty, the piece letter of the input language
// (upper case white, lower case black), "?" for an unknown code.
void board_diagram(const uint8_t* packed, const char* prefix);
