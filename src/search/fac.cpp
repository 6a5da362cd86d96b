// Until the tests are built they find nothing: no direction is masked, no
// defence is remembered, nothing is refuted.
#include "search/fac.h"

uint8_t fac_kmask(const Board&) { return 0; }

const Move* fac_test(const Board&, const Movelist&) { return nullptr; }

bool fac_remembered() { return false; }

bool fac_again(const Board&) { return false; }
