// The node table of the transposition memory: allocated once, on the first
// job that uses it, kept for the run and wiped when the job type changes.
#pragma once
#include <cstdint>

#include "acm/acm.h"

constexpr long ACM_DEFAULT_MB = 42;
constexpr uint32_t ACM_MIN_NODES = 1000;

// Nodes that fit into mb megabytes (-1 = the default size), saturated at
// 32 bits; a negative size asks for none.
uint32_t acm_requested_nodes(long mb);
// Largest odd number <= r without an odd divisor from 3 to 999 (r < 3: r).
uint32_t acm_pseudo_prime(uint32_t r);

// The most bytes the table may take: half the physical memory, or half the
// memory limit of the process's cgroup where that is lower, so that the
// table and the rest of the machine's work both fit; UINT64_MAX when the
// size cannot be found.  A larger request fails like an allocation.
// Read once per memory and kept in it.
uint64_t acm_memory_limit(AcmMemory& m);
// The byte count in the text of a cgroup memory limit file; 0 for "max"
// (no limit) and for anything that is not a plain number.
uint64_t acm_cgroup_limit_parse(const char* text);

// Allocates the table for -M mb, halving down to ACM_MIN_NODES on failure;
// false (and no table) when not even that fits.  Under an address space
// limit the table leaves the room of ground/address_space.h free.
bool acm_allocate(AcmMemory& m, long mb);
// Empties every slot (hash 0).
void acm_table_clear(AcmMemory& m);

// The per-job preparation of a job that uses the memory: the debug level
// rises to the -D level, the job's counters and the PPP state restart.
void acm_prepare_job(AcmMemory& m);

// Test hook: replaces the table by n empty nodes (0: none) and forgets the
// previous job type.
void acm_table_make(AcmMemory& m, uint32_t n);
