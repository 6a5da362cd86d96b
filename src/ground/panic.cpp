#include "ground/panic.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ground/stdout_check.h"

void panic(const char* fmt, ...) {
    // Whatever the run printed so far must precede the panic line, and
    // abort() does not flush.
    std::fflush(stdout);
    std::fputs("Panic: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}

void fatal_exit(int status) {
    // A run that ends well after its output was lost does not end well.
    if (status == 0) stdout_flush_checked();
    std::exit(status == 0 ? 0 : 1);
}
