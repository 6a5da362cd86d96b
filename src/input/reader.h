// The job reader: opens the input, reads it line by line and assembles one
// job at a time into the Board and the current Job.
#pragma once

struct Board;
struct EpdRecord;

// Makes `name` the input ("" or "-" = standard input).  Closes the previous
// input if it was opened by name; resets the line count and the end flag.
void input_open(const char* name);

// Reads the next job into `b` and `job`; returns its depth, or 0 when no
// further job exists.  `default_depth` is used for EPD lines only.
int read_job(Board& b, EpdRecord* epd, int default_depth);

// True when the current input was not read to its end: it could not be
// opened (or is a directory), an input error ended it, or reading failed.
bool input_failed();

// Reports an input error with the current line number and, while a line is
// being interpreted, the line itself.  An empty message is "syntax error".
void input_error(const char* msg);
