/*
 * Turns a failed flush of standard output into a message and exit status 1.
 */
#include "ground/stdout_check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ground/options.h"

bool stdout_flush_ok() {
    // Cleared first, so the message cannot quote an errno left by an unrelated call.
    errno = 0;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void stdout_flush_checked() {
    if (stdout_flush_ok()) return;
    const int e = errno;
    std::fprintf(stderr, "(%s:) cannot write standard output: %s\n", prog_name,
                 e ? std::strerror(e) : "write error");
    std::fflush(stderr);
    // Whatever is still buffered cannot be written either.
    std::_Exit(1);
}
