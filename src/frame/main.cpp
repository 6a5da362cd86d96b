/*
 * Hands the arguments to kalvo_main and returns its result as exit status.
 */
#include "frame/entry.h"

int main(int argc, char** argv) { return kalvo_main(argc, argv); }
