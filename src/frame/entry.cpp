#include "frame/entry.h"

#include "frame/cli.h"
#include "frame/driver.h"

int kalvo_main(int argc, char** argv) {
    const char* input = cli_startup(argc, argv);
    process_file(input);
    return 0;
}
