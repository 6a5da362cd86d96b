// PLACEHOLDER: help play is not built yet.  The driver refuses help jobs
// ("Cannot yet do ... jobs.") and never prints these results as a verdict;
// nothing else reaches them.
#include "search/do_help.h"
#include "frame/panic.h"

AnaResult do_help(Board&, int, Movelist* sol, Move* key) {
    if (sol) ml_clear(*sol);
    if (key) key->m_from = -1;
    return 0;
}

AnaResult help_odd(Board&, int plies, const AnaRequest*) {
    panic("help_odd: help play not built (%d plies)", plies);
}
