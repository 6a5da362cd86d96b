// Whether the current job uses the transposition memory: the job driver
// decides per job the memory flags of the search context.
#pragma once
#include "acm/acm_flags.h"

// Both bits when the memory is allowed (no -m) and the job is deep enough
// for it to pay: from depth 3 for help play, from depth 4 otherwise.
int acm_decide(bool adaptive_memory, int jobtype, int depth);
