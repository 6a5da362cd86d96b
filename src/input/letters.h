// Letters of the input language: colours, figures, squares and language
// codes, read according to the process-wide input language (lang.in).
// Every reader takes the NUL character as "no letter", so a caller may walk a
// terminated text one character at a time without looking past its end.
#pragma once

// Colour letter: "w" white in both languages, "s" black in German, "b" black
// in English (lower case only).  Returns 0, 1, or -1 for no colour letter.
int colour_letter_read(char c);

// Figure letter of one case: upper-case or lower-case letters of the allowed
// language(s), German before English when either is allowed.  Returns the
// figure 0..5 or -1.
int figure_letter_case_read(char c, bool upper);

// Figure letter of either case: lower case of each allowed language first,
// then upper case, so that "b" and "B" are pawns while either language is
// allowed.  Returns the figure 0..5 or -1.
int figure_letter_read(char c);

// Language code of the lines "I", "L", "O": "D", "d", "G", "g" German (1),
// "E", "e" English (2), anything else 0.
int lang_code_read(char c);

// Square "a".."h" followed by "1".."8" at s[0], s[1] (s[1] is read only when
// s[0] is a file letter and s[1] < end).  Returns the field index or -1.
int square_read(const char* s, const char* end);
