// The address space a run may still take under a limit of it (ulimit -v):
// the memory table must leave room for the stack of the deepest search and
// for the rest of the run, or the stack cannot grow and the run dies.
#pragma once
#include <cstdint>

// The stack the deepest search may need: a job of 30 moves takes about
// 1 MB (some 24 KB a move with the solution store), twice that is kept.
constexpr uint64_t STACK_RESERVE = uint64_t(2) << 20;
// What the rest of the run may still map: the input and output buffers.
constexpr uint64_t RUN_SLACK = uint64_t(1) << 20;

struct AddressSpace {
    uint64_t limit;        // the soft limit in bytes, UINT64_MAX for none
    uint64_t mapped;       // bytes mapped now
    uint64_t stack;        // bytes of the stack mapped now
    uint64_t stack_limit;  // the soft stack limit, UINT64_MAX for none
};

// The limits and the mappings of the process now; without a limit, or
// where the mappings cannot be read, `limit` is UINT64_MAX.
AddressSpace address_space_now();

// Bytes that may still be mapped once the stack has room to grow to its
// reserve (or its own limit, where that is lower) and the slack is kept:
// UINT64_MAX without a limit, 0 where not even those fit.
uint64_t address_space_room(const AddressSpace& a);

// The start-up check: where the limit leaves no room for the stack and the
// slack, says so on standard error and ends the run with status 1.
void address_space_check();
