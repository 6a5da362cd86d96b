// Diagnostic pictures of memory nodes and keys, gated by the ACM debug level.
#pragma once
#include <cstdint>

#include "acm/acm.h"

// "B xxxx" and the 64 square letters (eight diagram lines from the ACM debug
// level 3 on, one line below it); with_hash adds the hash, info and pins.
void acm_node_dump(const AcmMemory& m, const AcmNode& nd, bool with_hash);
// The same picture for a key that is not (yet) a node, introduced by letter.
void acm_key_dump(const AcmMemory& m, char letter, const uint32_t w[8], uint16_t xkey);
// A key whose hash and xkey match a stored node with a different board.
void acm_collision_report(const AcmMemory& m, const char* label, uint32_t h, const uint32_t w[8],
                          uint16_t xkey, const AcmNode& nd);
