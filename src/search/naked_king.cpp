// Until the bounds are built they give no bound and refute nothing.
#include "search/naked_king.h"

int naked_bound(const Board&) { return 0; }

bool att_naked(const Board&) { return false; }

bool sm_has_tfac(const Board&) { return false; }
