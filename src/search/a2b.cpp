// Until the bound is built it proves nothing beyond the start depth.
#include "search/a2b.h"

int a2b_bound(const Board&, int h, int) { return h; }
