// The two ways to stop the run.
#pragma once

// Internal invariant broken: flush stdout, "Panic: <msg>\n" on stderr, abort.
[[noreturn]] void panic(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Orderly end: status 0 stays 0, anything else becomes 1.
[[noreturn]] void fatal_exit(int status);
