// The request to stop that SIGINT or SIGTERM makes during a job.
//
// The flag is a global because a signal handler can reach nothing else;
// the handler only sets it, and the search reads it at one safe point and
// returns what it has proven.
#pragma once
#include <csignal>

// The signal that asked the run to stop, or 0.
extern volatile std::sig_atomic_t stop_signal;
inline bool stop_requested() { return stop_signal != 0; }

// While it lives, SIGINT and SIGTERM set stop_signal instead of ending the
// run; before and after, they keep the action they had, so that a run that
// waits for input still ends at once.
struct StopSignalsCaught {
    StopSignalsCaught();
    ~StopSignalsCaught();
    StopSignalsCaught(const StopSignalsCaught&) = delete;
    StopSignalsCaught& operator=(const StopSignalsCaught&) = delete;
};

// Ends a stopped run: standard output is flushed (checked), the status is
// 128 + the signal, as a shell reports a command that a signal ended.
[[noreturn]] void stop_exit();
