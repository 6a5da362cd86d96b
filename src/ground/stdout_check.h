// Output that cannot be written is lost: the run must not end as a success.
#pragma once

// Flushes standard output; on a write error (a full disk, a closed pipe
// with SIGPIPE ignored) says so on standard error and ends the run with
// status 1.
void stdout_flush_checked();
// Flushes standard output; false on a write error, now or earlier.
bool stdout_flush_ok();
