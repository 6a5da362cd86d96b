#include "output/notation.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/history.h"
#include "board/move_exec.h"
#include "board/names.h"
#include "ground/options.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"

int notation_short6() { return lang.out == LANG_GERMAN ? NF_SHORT6_DE : NF_SHORT6_EN; }
int notation_short7() { return lang.out == LANG_GERMAN ? NF_SHORT7_DE : NF_SHORT7_EN; }

namespace {

// The history of the scratch copy below: one move deep, so it touches one
// snapshot.  At namespace scope it is initialised before the program runs.
History scratch_history;

// The twelve slots of a short move text, in output order.
enum Slot {
    S_PIECE,
    S_FROM_FILE,
    S_FROM_RANK,
    S_CAPT_BEFORE,
    S_TO_FILE,
    S_TO_RANK,
    S_CAPT_AFTER,
    S_E,
    S_P,
    S_EQ,
    S_PROMO,
    S_CHECK,
    S_COUNT
};

// The English letter is taken as White's for both colours, since FEN writes White's pieces as
// capitals.
char letter_of(int fig, bool english) {
    return english ? fen_letter(fig, C_WHITE) : piece_letter(fig);
}

// File and rank characters of a field name ("?" where the field has none).
char file_char(int fld) {
    char n[2];
    square_write(n, fld);
    return n[0];
}

char rank_char(int fld) {
    char n[2];
    square_write(n, fld);
    return n[1];
}

// Opponent's legal replies after m: played on an untraced scratch copy in
// a history of its own, so that a caller's board, its history and the
// trace stay untouched.  The copy is a local: a static Board would need a
// guarded initialisation, which is C++ runtime library support.
bool leaves_no_reply(const Board& b, const Move& m) {
    Board scratch = b;
    scratch.trace = nullptr;
    scratch.history = &scratch_history;
    move_exec(scratch, m);
    bool none = move_gen(scratch, nullptr) == 0;
    move_undo(scratch);
    return none;
}

int text_length(const char* s) {
    int n = 0;
    for (int i = 0; i < S_COUNT; ++i) n += s[i] != 0;
    return n;
}

}  // namespace

void move_check_attr(const Board& b, Move& m) {
    m.m_attr &= uint8_t(~CK_ANY);
    Movelist one;
    ml_single(one, m);
    ml_ck_attr(b, one);
    m.m_attr |= uint8_t(one.slots[0].m_attr & CK_ANY);
}

const char* move_text(const Board& b, const Move& m, int flags) {
    static char buf[16];
    if (m.m_from < 0) {
        std::strcpy(buf, "--");
        return buf;
    }
    const bool english = flags & NF_ENGLISH;
    const Field& from = b.b_f[m.m_from];
    const int fig = from.f_f;
    char s[S_COUNT] = {};
    const char* castle = nullptr;

    if (fig == F_KING && (m.m_to - m.m_from == 2 || m.m_to - m.m_from == -2)) {
        castle = m.m_to > m.m_from ? "O-O" : "O-O-O";
    } else {
        s[S_TO_FILE] = file_char(m.m_to);
        s[S_TO_RANK] = rank_char(m.m_to);
        const bool to_occupied =
            m.m_to >= 0 && (b.b_f[m.m_to].f_c == C_WHITE || b.b_f[m.m_to].f_c == C_BLACK);
        bool capture = false;
        char mark = (flags & NF_CAPT_X) ? 'x' : ':';
        if (fig != F_PAWN) {
            s[S_PIECE] = letter_of(fig, english);
            if (m.m_to >= 0) {
                // Rivals come from the attack set, so a pinned twin still
                // forces disambiguation.
                const int c = from.f_c;
                uint32_t rivals = b.b_f[m.m_to].datt & side_mask(c);
                rivals &= ~(1u << from.f_idx);
                int state = 7;  // 1: file tells apart, 2: rank tells apart, 4: no rival
                for (; rivals; rivals &= rivals - 1) {
                    int fld = b.piece[std::countr_zero(rivals)];
                    if (fld < 0 || b.b_f[fld].f_f != fig) continue;
                    state &= ~4;
                    if ((fld & 15) == (m.m_from & 15)) state &= ~1;
                    if ((fld >> 4) == (m.m_from >> 4)) state &= ~2;
                }
                if (state == 1 || state == 3)
                    s[S_FROM_FILE] = file_char(m.m_from);
                else if (state == 2)
                    s[S_FROM_RANK] = rank_char(m.m_from);
                else if (state == 0) {
                    s[S_FROM_FILE] = file_char(m.m_from);
                    s[S_FROM_RANK] = rank_char(m.m_from);
                }
            }
            capture = to_occupied;
        } else {
            if (m.m_to >= 0 && (m.m_to & 15) != (m.m_from & 15)) {
                s[S_FROM_FILE] = file_char(m.m_from);
                capture = flags & NF_PAWN_CAPT;
                if (!to_occupied) {
                    if (!(flags & NF_NO_EP)) {
                        s[S_E] = 'e';
                        s[S_P] = 'p';
                    }
                    if (flags & NF_EP_STAR) mark = '*';
                }
            }
            if (m.m_fig != F_PAWN) {
                s[S_PROMO] = letter_of(m.m_fig, english);
                if (flags & NF_PROMO_EQ) s[S_EQ] = '=';
            }
        }
        if (capture) s[(flags & NF_CAPT_BEFORE) ? S_CAPT_BEFORE : S_CAPT_AFTER] = mark;
    }

    uint8_t attr = m.m_attr;
    if (flags & NF_CALC_CHECK) {
        Move probe = m;
        move_check_attr(b, probe);
        attr = probe.m_attr;
    }
    if (attr & 0xF) s[S_CHECK] = ((flags & NF_MATE) && leaves_no_reply(b, m)) ? '#' : '+';

    // Castling is never wider than six characters, so only piece and pawn
    // moves go through the dropping rules.
    if (castle) {
        const char mark[2] = {s[S_CHECK], 0};
        std::snprintf(buf, sizeof buf, "%s%s", castle, mark);
        return buf;
    }
    const int width = (flags & NF_WIDTH7) ? 7 : 6;
    while (text_length(s) > width) {
        if ((flags & NF_DROP_EP) && s[S_E]) {
            s[S_E] = s[S_P] = 0;
        } else if ((flags & NF_DROP_EQ) && s[S_EQ]) {
            s[S_EQ] = 0;
        } else if ((flags & NF_DROP_CAPT) && s[S_CAPT_BEFORE]) {
            s[S_CAPT_BEFORE] = 0;
        } else if ((flags & NF_DROP_CAPT) && s[S_CAPT_AFTER]) {
            s[S_CAPT_AFTER] = 0;
        } else if ((flags & NF_DROP_CHECK) && s[S_CHECK]) {
            s[S_CHECK] = 0;
        } else {
            break;
        }
    }
    int n = 0;
    for (int i = 0; i < S_COUNT && n < width; ++i)
        if (s[i]) buf[n++] = s[i];
    buf[n] = 0;
    return buf;
}

const char* move_san(const Board& b, const Move& m) { return move_text(b, m, NF_SAN); }

void movelist_san_text(const Board& b, const Movelist& l, char* out, size_t cap) {
    size_t len = 0;
    for (const Move* m = l.ml_first; m; m = m->link) {
        const char* san = move_san(b, *m);
        const size_t n = std::strlen(san);
        // The >= keeps one byte for the terminator. With cap 8, "Nf3 e4" takes six characters;
        // another two-letter move would need nine, so the list ends there.
        if (len + (len ? 1 : 0) + n >= cap) break;
        if (len) out[len++] = ' ';
        std::memcpy(out + len, san, n);
        len += n;
    }
    out[len] = '\0';
}

void movelist_print(const Board& b, const Movelist& l) {
    for (const Move* m = l.ml_first; m; m = m->link) {
        std::fputs("\t", stdout);
        move_print_long(b, *m);
        std::fputs("\n", stdout);
    }
}
