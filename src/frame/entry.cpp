#include "frame/entry.h"

#include "frame/cli.h"
#include "frame/driver.h"
#include "ground/stdout_check.h"
#include "input/reader.h"

int kalvo_main(int argc, char** argv) {
    const char* input = cli_startup(argc, argv);
    process_file(input);
    stdout_flush_checked();
    // The jobs after a failed open or an input error were never read.
    return input_failed() ? 1 : 0;
}
