// The memory pre-check of the replies ("snoop"): before the defences of an
// attacker move are searched, the memory is asked about the position after
// each of the first ones.  A reply it knows to refute ends the move without
// a search; a reply it knows to be answered is marked and not searched.
#pragma once
#include <algorithm>
#include <cstdint>

#include "acm/acm.h"
#include "board/board.h"
#include "ground/verdict.h"
#include "movegen/movelist.h"
#include "prune/prune_state.h"

constexpr uint8_t ATTR_ANSWERED = 16;  // m_attr: reply known to be answered

// Moves to go (h) below which the pre-check needs many attacker moves
// (by h), and how many replies it probes at most (by h; ML_MAX above 6).
constexpr int snoop_min_moves[6] = {0, 0, 99, 20, 4, 2};
constexpr int snoop_max_probes[7] = {0, 0, 0, 2, 4, 12, 59};

// Is the pre-check worth its probes with h moves to go, nd replies and
// att_count attacker moves in the frame's list?
inline bool snoop_wanted(int h, int nd, int att_count) {
    return nd >= 2 && (h - 1 >= 5 || att_count >= snoop_min_moves[h]);
}

// Hears each reply found answered, in list order, with what the memory
// knows of it (for the refutation table).
struct AnsweredNotes {
    void (*answered)(const void* arg, const Move& reply, Verdict known);
    const void* arg;
};

struct SnoopAnswer {
    const Move* refutation;  // a reply the memory knows to refute, or null
    int fails_at;            // with it: the attacker move fails within fails_at - 1
    int probes;              // memory look-ups made
};

// Defender to move after an attacker move, h moves to go with it (the
// frame's goal depth g), the replies in def: probes the first of them in
// the memory (trust: its verdicts may be used) and marks the ones it knows
// to be answered within h - 1 with ATTR_ANSWERED.  A refutation it returns
// is a proven one: that reply leaves no win in h - 1.  Tells notes, when
// given, of the answered replies.  Inline: the search calls it for
// nearly every list of replies.
inline SnoopAnswer snoop_replies(AcmMemory& memory, bool trust, PruneStats& stats, const Board& b,
                                 Movelist& def, int h, int g, const AnsweredNotes* notes) {
    const int nd = ml_count(def);
    const int sub = std::min(h - 1, STAT_DEPTHS - 1);
    ++stats.snoop_lists[sub];
    stats.snoop_lsum[sub] += uint32_t(nd);
    const int max_probes = h <= 6 ? snoop_max_probes[h] : ML_MAX;
    bool all_answered = true;
    SnoopAnswer answer{nullptr, 0, 0};
    for (Move* q = def.ml_first; q && answer.probes < max_probes; q = q->link) {
        ++answer.probes;
        ++stats.snoop_steps[sub];
        Verdict known;
        if (!acm_snoop_verdict(memory, b, *q, known) || !trust || known == Verdict()) {
            all_answered = false;
            continue;
        }
        const int dq = known.failure_depth();
        if (dq < h - 1) {
            if (known.solved()) {
                q->m_attr |= ATTR_ANSWERED;
                if (notes) notes->answered(notes->arg, *q, known);
                if (all_answered) acm_note_used(memory, known);
            } else {
                all_answered = false;
            }
            continue;
        }
        answer.refutation = q;
        answer.fails_at = dq + 1;
        ++stats.snoop_lists_ok[sub];
        stats.snoop_steps_ok[sub] += uint32_t(answer.probes);
        stats.snoop_lsum_ok[sub] += uint32_t(nd);
        acm_note_used(memory, Verdict::fails_within(std::min(dq, g - 1)));
        return answer;
    }
    return answer;
}
