// Fuzz target: positions built from the input bytes and written in the
// input language, as piece lines or as a FEN line, in English or German,
// with castling rights, an e.p. field, a job type and a side to move;
// then read, checked and solved like any job.  The bytes:
//   0: job type (bits 0-2, modulo 6), Black to move (3), German (4),
//      FEN line instead of piece lines (5), -c (6), depth 2 instead of 1 (7)
//   1: castling rights (bits 0-3: White O-O, O-O-O, Black O-O, O-O-O),
//      -l (4) and -x (5), both at depth 1 only
//   2: e.p. field when below 64
//   then pairs: piece (bit 0 colour, figure = (byte >> 1) % 6), field % 64
//      (a pawn's on ranks 2 to 7: the set-up check rejects the others);
//      at depth 2 only the first MAX_PIECES_DEEP of them, since a crowded
//      board searched two moves deep (help play above all) takes minutes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/placement.h"
#include "fuzz_support.h"

namespace {

constexpr size_t MAX_PIECES_DEEP = 8;

std::string field_name(int sq) { return {char('a' + sq % 8), char('1' + sq / 8)}; }

// The FEN board field of the pieces (the last one on a field wins).
std::string fen_board(const char (&board)[64]) { return ts::placement_text(board); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t head = data[0], rights = data[1], ep = data[2];
    const bool german = head & 0x10, fen = head & 0x20, black = head & 0x08;
    const bool deep = head & 0x80;
    std::vector<std::string> words{"-z", deep ? "2" : "1"};
    if (head & 0x40) words.push_back("-c");
    // The analysis after each first move and the solution tree multiply the
    // work by the number of moves: one move deep only.
    if ((rights & 0x10) && !deep) words.push_back("-l");
    if ((rights & 0x20) && !deep) words.push_back("-x");
    fuzz::apply_options(words);

    const char* figs = german ? "BSLTDK" : "PNBRQK";
    const char colour_letter[2] = {'w', german ? 's' : 'b'};
    std::string text = german ? "L D\n" : "L E\n";
    char board[64] = {};
    const size_t end = deep ? std::min(size, 3 + 2 * MAX_PIECES_DEEP) : size;
    for (size_t i = 3; i + 1 < end; i += 2) {
        const int colour = data[i] & 1, fig = (data[i] >> 1) % 6;
        const int sq = fig == 0 ? 8 + data[i + 1] % 48 : data[i + 1] % 64;
        if (fen) {
            const char c = figs[fig];
            board[sq] = colour ? char(c - 'A' + 'a') : c;
        } else {
            text += colour_letter[colour];
            text += figs[fig];
            text += field_name(sq) + "\n";
        }
    }
    if (fen) {
        std::string castle;
        if (rights & 1) castle += 'K';
        if (rights & 2) castle += german ? 'D' : 'Q';
        if (rights & 4) castle += 'k';
        if (rights & 8) castle += german ? 'd' : 'q';
        text += "F " + fen_board(board) + (black ? " b " : " w ") +
                (castle.empty() ? "-" : castle) + " " + (ep < 64 ? field_name(ep) : "-") + "\n";
    } else {
        const char* codes[4] = {"wk", "wl", "bk", "bl"};
        for (int k = 0; k < 4; ++k)
            if (rights & (1 << k)) {
                std::string code = codes[k];
                if (code[0] == 'b') code[0] = colour_letter[1];
                text += "c" + code + "\n";
            }
        if (ep < 64) text += "e" + field_name(ep) + "\n";
    }
    text += std::string("j") + "nNsShH"[(head & 7) % 6] + "\n";
    text += std::string("z") + (deep ? "2" : "1") + colour_letter[black ? 1 : 0] + "\n.\n";
    // To see what an input stands for: KALVO_FUZZ_SHOW=1 kalvo_fuzz_positions FILE
    if (std::getenv("KALVO_FUZZ_SHOW")) std::fputs(text.c_str(), stderr);
    fuzz::run_file(text);
    return 0;
}
