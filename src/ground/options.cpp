/*
 * Defines the one shared instance of each global the header declares.
 */
#include "ground/options.h"

Options opt;
Languages lang;
const char* prog_name = "kalvo";
bool banner_printed = false;
