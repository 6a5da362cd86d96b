// Positions in Forsyth notation and FEN: the board field, side to move,
// castling and e.p. fields.  Letters follow the input language.  Each reader
// returns false after reporting its error through input_error; the Board may
// then be partly filled and the caller abandons the job.
#pragma once

struct Board;

// Board field: ranks 8 down to 1, files a to h, digits for empty squares,
// "/" optional between ranks.  Places the pieces on the Board.
bool forsyth_read(const char* text, Board& b);
// Side to move: one colour letter.
bool fen_colour_read(const char* text, Board& b);
// Castling field: "-" or king/queen letters, upper case white.
bool fen_castle_read(const char* text, Board& b);
// E.p. field: "-" (b_ep unchanged) or the square passed over, rank 3 or 6.
bool fen_ep_read(const char* text, Board& b);
// The four fields of a FEN line; any further words are ignored.
bool fen_read(const char* text, Board& b);
