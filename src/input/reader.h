// The job reader: opens the input, reads it line by line and assembles one
// job at a time into the Board and the current Job.
#pragma once

struct Board;
struct EpdRecord;

// Makes `name` the input ("" or "-" = standard input).  Closes the previous
// input if it was opened by name; resets the line count and the end flag.
void input_open(const char* name);

// Reads the next job into `b` and `job`; returns its depth, or 0 when no
// further job exists.  `default_depth` is used for EPD lines only.  Lines
// end at LF, CR LF or a lone CR; a line longer than 4095 characters or one
// holding a NUL byte is an input error (in bulk mode the record is
// skipped).  A job that ends without a depth stops the reading with a
// message on standard error.
int read_job(Board& b, EpdRecord* epd, int default_depth);

// True when the current input was not read to its end: it could not be
// opened (or is a directory), an input error ended it, or reading failed.
bool input_failed();

// Reports an input error with the current line number (in bulk mode with the
// record's "id") and, while a line is being interpreted, the line itself.
// An empty message is "syntax error".
void input_error(const char* msg);

// Bulk mode: the "id" operand of the record being read, as written (cut
// when long), for the messages about that record; "" for none.
void input_set_record_id(const char* id);

// Bulk mode: " [line N, id ...]" naming the current record, for messages
// printed outside the reader (a rejected board, a depth too large); "" in
// text mode, where the job's own output says which job it is.
const char* input_record_tag();
