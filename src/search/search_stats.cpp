/*
 * Defines the shared counter record and zeroes it by assigning a fresh one.
 */
#include "search/search_stats.h"

SearchStats search_stats;

void search_stats_clear() { search_stats = SearchStats{}; }
