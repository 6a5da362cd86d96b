// Piece letters, colour letters, square names and the long move notation.
#pragma once
#include "board/board.h"

// Upper-case letter of a figure in the output language; '?' if none.
char piece_letter(int fig);
// Letter of a figure in the English language, upper case for white and
// lower case for black (the FEN letters); '?' if none.
char fen_letter(int fig, int colour);
// Colour letter in the output language: w / s (German) / b (English),
// upper case when asked; '?' for a colour other than 0 and 1.
char colour_letter(int colour, bool upper);

// Writes the two-character name of a field into p (no end mark) and
// returns p + 2: file a..h (? off the board), rank 1..8 (? outside the
// playing rows); a negative field gives "??".
char* square_write(char* p, int field);
// Prints the name of a field on standard output.
void square_print(int field);

// Prints a move in long notation ("Pe2 - e4 ", "Ng1 : f3 ", "  O - O  ")
// on standard output, judged against the position before the move.
void move_print_long(const Board& b, const Move& m);
