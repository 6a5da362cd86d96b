// Program entry: start-up checks, options, banner, then the input file.
#pragma once

int kalvo_main(int argc, char** argv);
