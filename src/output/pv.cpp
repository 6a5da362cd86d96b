#include "output/pv.h"

#include <cstring>

#include "board/move_exec.h"
#include "ground/options.h"
#include "input/job.h"
#include "movegen/check_attr.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "search/dispatch.h"

namespace {

struct PvLine {
    SearchContext& ctx;
    Board& b;
    char* buf;
    size_t size;
    size_t len;
    bool full;  // a move did not fit: nothing more is appended
};

bool pv_append(PvLine& pv, const Move& m) {
    if (pv.full) return false;
    const char* text = move_san(pv.b, m);
    const size_t n = std::strlen(text);
    if (pv.len + 1 + n + 1 > pv.size) {
        pv.full = true;
        return false;
    }
    pv.buf[pv.len++] = ' ';
    std::memcpy(pv.buf + pv.len, text, n + 1);
    pv.len += n;
    return true;
}

bool pv_reply(PvLine& pv, const Move& r, int a);

// The attacker's move w has been appended; d moves are left counting w.
void pv_replies(PvLine& pv, const Move& w, int d) {
    if (pv.full) return;
    if (d < 2 && (pv.ctx.job_flags & JF_DIRECT)) return;
    move_exec(pv.b, w);
    Movelist replies;
    move_gen(pv.b, &replies);
    ml_ck_attr(pv.b, replies);
    for (const Move* r = replies.ml_first; r; r = r->link)
        if (pv_reply(pv, *r, d - 1)) break;
    move_undo(pv.b);
}

// Accepts the reply r when the attacker, with a moves left, still needs all
// of them after it (or, at the end of a self line, when r is the forced
// last move); then appends it and follows the attacker's key.
bool pv_reply(PvLine& pv, const Move& r, int a) {
    const bool help = pv.ctx.job_flags & JF_HELP;
    Move key{};
    key.m_from = -1;
    if (a > 0 || help) {
        move_exec(pv.b, r);
        const Verdict res = ana_dispatch(pv.ctx, pv.b, a, nullptr, &key, nullptr);
        move_undo(pv.b);
        if (!res.solved() || res.moves() != a) return false;
    } else if (!(pv.ctx.job_flags & JF_SELF)) {
        return false;
    }
    if (!pv_append(pv, r)) return true;
    if (a > 0 && key.m_from >= 0) {
        move_exec(pv.b, r);
        move_check_attr(pv.b, key);
        if (pv_append(pv, key)) pv_replies(pv, key, a);
        move_undo(pv.b);
    }
    return true;
}

}  // namespace

void pv_build(SearchContext& ctx, Board& b, int depth, bool defender_first, const Move* key,
              char* buf, size_t size) {
    if (!buf || size == 0) return;
    buf[0] = 0;
    if (!key) return;
    PvLine pv{ctx, b, buf, size, 0, false};
    if (defender_first) {
        // Only the longest defences hold out for the whole depth; the list
        // of a lost side need not begin with one.
        for (const Move* m = key; m; m = m->link)
            if (pv_reply(pv, *m, depth)) break;
    } else if (depth >= 1) {
        Move k = *key;
        move_check_attr(b, k);
        if (pv_append(pv, k)) pv_replies(pv, k, depth);
    }
}
