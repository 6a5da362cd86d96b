/*
 * Rebuilds from the fields and the piece list what the derived parts of a Board should hold, and
 * reports each difference. board_verify runs four stages in a fixed order, and stage_end ends the
 * run after the first one that found a fault, because later stages index and walk with values that
 * earlier ones have checked. One BoardReport passes through all stages, and its count alone
 * decides whether the run goes on. The Board is only read: the attack stage clears bits on a copy
 * of the fields.
 */
#include "board/verify.h"

#include <cstdio>
#include <cstring>

#include "board/board_bits.h"
#include "board/game_state_check.h"
#include "board/position_output.h"
#include "board/tables.h"
#include "ground/panic.h"

// The count rises in both modes, so zero means that nothing was reported. Outside set-up mode src
// must be a real text, while where may be null.
void board_report(BoardReport& rep, const char* msg) {
    ++rep.count;
    if (rep.setup_mode)
        std::printf("Illegal board: %s%s\n", msg, rep.where ? rep.where : "");
    else
        std::printf("Board PANIC: from '%s' line %d: %s\n", rep.src, rep.point, msg);
}

namespace {

// One step in each line direction, the same values as dir_tab[0..7].
constexpr int king_steps[8] = {1, -1, 16, -16, 17, -17, -15, 15};

const char* check_point_unit(CheckPoint at) {
    switch (at) {
        case CheckPoint::BeforeMove:
        case CheckPoint::AfterMove:
        case CheckPoint::BeforeUndo:
        case CheckPoint::AfterUndo: return "move";
        default: return "kalvo";
    }
}

// The switch has no default, so a value without a number ends in the panic. A new CheckPoint needs
// a case here, and in check_point_unit too unless "kalvo" is its unit.
int check_point_number(CheckPoint at) {
    switch (at) {
        case CheckPoint::BeforeMove: return 954;
        case CheckPoint::AfterMove: return 1214;
        case CheckPoint::BeforeUndo: return 807;
        case CheckPoint::AfterUndo: return 934;
        case CheckPoint::CheckOnly: return 1125;
        case CheckPoint::BeforeJob: return 1134;
        case CheckPoint::AfterJob: return 1153;
        case CheckPoint::BeforeSnoop: return 2740;
        case CheckPoint::AfterSnoop: return 2741;
    }
    panic("board_verify: check point %d", int(at));
}

// A stage of the check that found faults ends the run after the board's
// picture.
void stage_end(const BoardReport& rep, const Board& b, bool fatal) {
    // Returning only at zero means that each stage starts with a clean count, so the faults
    // counted here come from the stage just run.
    if (rep.count == 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    piece_list(b);
    board_dump(b);
    if (fatal) panic("illegal board");
    fatal_exit(1);
}

// Counts the men on the 64 squares up, then lets the piece list count them down again; a remainder
// shows that the two disagree. check_attacks uses piece[j] as an index and relies on the border to
// stop its rays, so this stage must pass first.
void check_fields(BoardReport& rep, const Board& b) {
    if (b.tomove != 0 && b.tomove != 1) board_report(rep, "illegal tomove");
    if (b.max_piece[0] < 1 || b.max_piece[0] > 16) board_report(rep, "illegal white max_piece");
    if (b.max_piece[1] < 1 || b.max_piece[1] > 16) board_report(rep, "illegal black max_piece");

    for (int f = 0; f < BOARD_FIELDS; ++f) {
        const int col = f & 15, row = f >> 4;
        // The playing squares are columns 4..11 of rows 8..15: a1 is 8 * 16 + 4 = 132 and h8 is 15
        // * 16 + 11 = 251. What is left is border, which must hold no figure and no attack bits.
        if (col >= 4 && col <= 11 && row >= 8 && row <= 15) continue;
        const Field& x = b.b_f[f];
        if (x.f_c != C_BORDER) board_report(rep, "destroyed border");
        if (x.f_f != F_NONE) board_report(rep, "figure on border");
        if (x.datt != 0) board_report(rep, "datt in border");
        if (x.iatt != 0) board_report(rep, "iatt in border");
    }

    int count[2] = {0, 0};
    uint8_t occ[8] = {};
    for (int p = 0; p < 64; ++p) {
        const int f = field_of64[p];
        const Field& x = b.b_f[f];
        if (x.pos64 != p) board_report(rep, "bad pos64");
        if (x.f_c == C_EMPTY) {
            if (x.f_f != F_NONE) board_report(rep, "empty field with figure");
        } else if (x.f_c == C_WHITE || x.f_c == C_BLACK) {
            const int c = x.f_c;
            ++count[c];
            // One byte per rank, one bit per file: p = 28 (e4) sets bit 4 of byte 3.
            occ[p >> 3] = uint8_t(occ[p >> 3] | (1u << (p & 7)));
            if (x.f_f >= F_PAWN && x.f_f <= F_QUEEN) {
                // Slot c * 16, that is 0 for white and 16 for black, belongs to the king alone;
                // this test and the next cover both directions.
                if (x.f_idx == c * 16) board_report(rep, "non-king with KING_IDX");
            } else if (x.f_f == F_KING) {
                if (x.f_idx != c * 16) board_report(rep, "illegal king idx");
            } else {
                board_report(rep, "illegal figure");
            }
            // The order of this chain matters: the range test comes first, so piece[] is read only
            // with an index in 0..31. A slot of 18 must be a black man's (18 / 16 = 1) and needs a
            // black max_piece of at least 3.
            if (x.f_idx < 0 || x.f_idx > 31)
                board_report(rep, "f_idx out of range");
            else if (x.f_idx / 16 != c)
                board_report(rep, "f_idx <-> f_c");
            else if (x.f_idx >= c * 16 + b.max_piece[c])
                board_report(rep, "f_idx >= max_piece");
            else if (b.piece[x.f_idx] != f)
                board_report(rep, "pos <-> piece[idx]");
        } else {
            board_report(rep, "illegal field colour");
        }
    }

    if (count[0] > b.max_piece[0]) board_report(rep, "too many white pieces");
    if (count[1] > b.max_piece[1]) board_report(rep, "too many black pieces");
    if (b.b_cnt[0] != count[0]) board_report(rep, "current white piece count");
    if (b.b_cnt[1] != count[1]) board_report(rep, "current black piece count");
    if (std::memcmp(occ, b.b_fig, sizeof occ) != 0) board_report(rep, "bad b_fig");

    for (int j = 0; j < 32; ++j) {
        const int f = b.piece[j];
        // A negative entry is a slot without a man on the board.
        if (f < 0) continue;
        --count[j / 16];
        // Tested before b_f[f] is read, so a wild entry is reported and not followed.
        if (f >= BOARD_FIELDS)
            board_report(rep, "piece pos out of range");
        else if (b.b_f[f].f_c != j / 16)
            board_report(rep, "bad colour of piece");
        else if (b.b_f[f].f_idx != j)
            board_report(rep, "idx <-> b_f[piece[idx]].f_idx");
    }
    // Above zero, more men stand on the squares than the list has entries; below zero, the list
    // has more.
    if (count[0] != 0) board_report(rep, "white piece count");
    if (count[1] != 0) board_report(rep, "black piece count");
}

// Compares the two compact forms of the board, the packed codes and the pawn bytes, with the
// fields.
void check_bitmaps(BoardReport& rep, const Board& b) {
    for (int r = 0; r < 8; ++r) {
        uint8_t pawns[2] = {0, 0};
        for (int fl = 0; fl < 8; ++fl) {
            const int p = r * 8 + fl;
            const Field& x = b.b_f[field_of64[p]];
            // The code is figure * 2 + 2 with the colour in the lowest bit: figure number 3 in
            // black gives 3 * 2 + 2 + 1 = 9.
            if (packed_read(b, p) != unsigned(x.f_f * 2 + 2 + (x.f_c & 1)))
                board_report(rep, "bad b_packed");
            if ((x.f_c == C_WHITE || x.f_c == C_BLACK) && x.f_f == F_PAWN)
                pawns[x.f_c] = uint8_t(pawns[x.f_c] | (1u << fl));
        }
        if (pawns[0] != b.b_bau[0][r]) board_report(rep, "white b_bau");
        if (pawns[1] != b.b_bau[1][r]) board_report(rep, "black b_bau");
    }
}

// Matches one attack bit of piece j on field f of the consumed copy.
inline void consume_datt(BoardReport& rep, Field& x, uint32_t bit) {
    if (!(x.datt & bit)) board_report(rep, "missing datt");
    // Bits that no piece clears stay set, and check_attacks reports them at its end as too many.
    x.datt &= ~bit;
}
inline void consume_iatt(BoardReport& rep, Field& x, uint32_t bit) {
    if (!(x.iatt & bit)) board_report(rep, "missing iatt");
    x.iatt &= ~bit;
}

// Replays the attacks of each listed piece and takes its bit, 1 << slot, from each field it
// reaches. A bit that is not there is missing; a bit left over belongs to no attack. Only datt and
// iatt change in the copy, so colours and figures can be read from it during the whole walk.
void check_attacks(BoardReport& rep, const Board& b) {
    // Attack sets are cleared on a copy of the fields as they are matched.
    Field f[BOARD_FIELDS];
    std::memcpy(f, b.b_f, sizeof f);
    int figs[2][6] = {};
    uint32_t sliders = 0;
    for (int j = 0; j < 32; ++j) {
        const int F = b.piece[j];
        if (F < 0) continue;
        const int c = f[F].f_c, g = f[F].f_f;
        const uint32_t bit = 1u << j;
        if ((c == 0 || c == 1) && g >= 0 && g <= 5) ++figs[c][g];
        if (is_slider(g)) sliders |= bit;
        switch (g) {
            case F_PAWN:
                // Both capture fields count whether they are empty or hold a man of either colour,
                // and the push never does.
                for (int d : pawn_att[c & 1])
                    if (f[F + d].f_c != C_BORDER) consume_datt(rep, f[F + d], bit);
                break;
            case F_KNIGHT:
                for (int n = 8; n < 16; ++n)
                    if (f[F + dir_tab[n]].f_c != C_BORDER)
                        consume_datt(rep, f[F + dir_tab[n]], bit);
                break;
            case F_KING:
                for (int d : king_steps)
                    if (f[F + d].f_c != C_BORDER) consume_datt(rep, f[F + d], bit);
                break;
            case F_BISHOP:
            case F_ROOK:
            case F_QUEEN: {
                // Directions 0..3 are orthogonal and 4..7 diagonal: a bishop walks 4..7, a rook
                // 0..3, a queen all eight.
                const int first = g == F_BISHOP ? 4 : 0, last = g == F_ROOK ? 4 : 8;
                for (int n = first; n < last; ++n) {
                    const int D = dir_tab[n];
                    int P = F + D;
                    bool blocked = false;
                    // The first man on the line, of either colour, still gets the direct bit. With
                    // a rook on a1 and men on a3 and a6, datt covers a2 and a3, iatt covers a4, a5
                    // and a6, and a7 and a8 get neither.
                    for (; f[P].f_c != C_BORDER; P += D) {
                        consume_datt(rep, f[P], bit);
                        if (f[P].f_c != C_EMPTY) {
                            blocked = true;
                            break;
                        }
                    }
                    // A ray that ran to the border met no man, so nothing lies behind one.
                    if (!blocked) continue;
                    for (P += D; f[P].f_c != C_BORDER; P += D) {
                        consume_iatt(rep, f[P], bit);
                        if (f[P].f_c != C_EMPTY) break;
                    }
                }
                break;
            }
            default: break;
        }
    }
    for (int g = 0; g < 6; ++g) {
        if (figs[0][g] != b.fig_cnt[0][g]) board_report(rep, "bad white fig_cnt");
        if (figs[1][g] != b.fig_cnt[1][g]) board_report(rep, "bad black fig_cnt");
    }
    if (sliders != b.b_sliders) board_report(rep, "bad b_sliders");
    // Must come after all pieces have taken their bits, since only then is a remaining bit a
    // fault.
    for (int F = 0; F < BOARD_FIELDS; ++F) {
        if (f[F].datt != 0) board_report(rep, "too many datt");
        if (f[F].iatt != 0) board_report(rep, "too many iatt");
    }
}

void check_game_state(BoardReport& rep, const Board& b) {
    // A negative b_ep means that there is no e.p. field to check.
    if (b.b_ep >= 0) ep_check(rep, b);
    // Each colour has two castling bits, so 3 is the highest legal value and 4 is a stray bit.
    if ((b.b_castle[0] | b.b_castle[1]) & ~3u) board_report(rep, "stray castle bit");
    castle_check(rep, b, 0);
    castle_check(rep, b, 1);
    const int c = b.tomove & 1;
    // The king of the side not to move: if the side to move attacks it, the last move left it in
    // check. A field number outside the board is skipped, not used as an index.
    const int k = king_field(b, c ^ 1);
    if (k >= 0 && k < BOARD_FIELDS && (b.b_f[k].datt & side_mask(c)))
        board_report(rep, "can beat king");
}

}  // namespace

void board_verify(const Board& b, CheckPoint at, bool fatal) {
    BoardReport rep{false, 0, check_point_unit(at), check_point_number(at)};
    check_fields(rep, b);
    stage_end(rep, b, fatal);
    check_bitmaps(rep, b);
    stage_end(rep, b, fatal);
    check_attacks(rep, b);
    stage_end(rep, b, fatal);
    check_game_state(rep, b);
    stage_end(rep, b, fatal);
}

// Prints the stored values without judging them, since stage_end calls it on boards already found
// faulty.
void board_dump(const Board& b) {
    std::printf("tomove=%d ep=%d castle=(%d;%d)\n", b.tomove, b.b_ep, b.b_castle[0], b.b_castle[1]);
    for (int c = 0; c < 2; ++c) {
        std::printf(c == 0 ? "w [%2d]" : "b [%2d]", b.b_cnt[c]);
        std::printf(" %d(", b.max_piece[c]);
        // The limit of 16 keeps the loop inside this colour's slots even when max_piece itself is
        // the fault.
        for (int s = 0; s < b.max_piece[c] && s < 16; ++s) {
            const int f = b.piece[c * 16 + s];
            if (f < 0)
                std::printf("  NIL");
            else
                std::printf(" %#02x", unsigned(f));
        }
        std::printf(")\n");
    }
    std::printf("\tfig");
    for (int r = 0; r < 8; ++r) std::printf(" %02x", b.b_fig[r]);
    std::printf("\n");
    std::printf("\twB ");
    for (int r = 0; r < 8; ++r) std::printf(" %02x", b.b_bau[0][r]);
    std::printf("\tbB ");
    for (int r = 0; r < 8; ++r) std::printf(" %02x", b.b_bau[1][r]);
    std::printf("\n");
    std::printf("pacb ");
    for (int w = 0; w < 8; ++w) {
        const uint8_t* q = b.b_packed + 4 * w;
        // Puts the word together with the lowest byte first on any machine: bytes 01 02 03 04
        // print as 04030201.
        const unsigned long word =
            q[0] | (unsigned long)q[1] << 8 | (unsigned long)q[2] << 16 | (unsigned long)q[3] << 24;
        std::printf(" %08lx", word);
    }
    std::printf("\n");
    std::printf("wBSLTDK:");
    for (int g = 0; g < 6; ++g) std::printf(" %2d", b.fig_cnt[0][g]);
    std::printf("\tbBSLTDK:");
    for (int g = 0; g < 6; ++g) std::printf(" %2d", b.fig_cnt[1][g]);
    std::printf("\n");
    // Rank 8 comes first, but labels count from 0, so it is shown as 7. Each rank takes three
    // lines: colour/figure/slot, then datt, then iatt in hex.
    for (int r = 7; r >= 0; --r) {
        std::printf(" %d: ", r);
        for (int fl = 0; fl < 8; ++fl) {
            const Field& x = b.b_f[field_at(fl, r)];
            std::printf(" %d/%-2d/%2d", x.f_c, x.f_f, x.f_idx);
        }
        std::printf("\n    ");
        for (int fl = 0; fl < 8; ++fl)
            std::printf("%8lx", (unsigned long)b.b_f[field_at(fl, r)].datt);
        std::printf("\n    ");
        for (int fl = 0; fl < 8; ++fl)
            std::printf("%8lx", (unsigned long)b.b_f[field_at(fl, r)].iatt);
        std::printf("\n");
    }
}
