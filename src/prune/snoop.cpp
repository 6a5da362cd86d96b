/*
 * Probes the memory for the replies in list order, up to a limit that depends on h, marking solved
 * ones as answered and stopping at the first that refutes the move.
 */
#include "prune/snoop.h"

#include <algorithm>

SnoopAnswer snoop_replies(AcmMemory& memory, bool trust, PruneStats& stats, const Board& b,
                          Movelist& def, int h, int g, const AnsweredNotes* notes) {
    const int nd = ml_count(def);
    // Clamped, so that a depth beyond the tables counts in their last slot.
    const int sub = std::min(h - 1, STAT_DEPTHS - 1);
    ++stats.snoop_lists[sub];
    stats.snoop_lsum[sub] += uint32_t(nd);
    const int max_probes = h <= 6 ? snoop_max_probes[h] : ML_MAX;
    bool all_answered = true;
    SnoopAnswer answer{nullptr, 0, 0};
    for (Move* q = def.ml_first; q && answer.probes < max_probes; q = q->link) {
        ++answer.probes;
        ++stats.snoop_steps[sub];
        AcmNode* nq = acm_snoop(memory, b, *q);
        const Verdict known = nq ? acm_verdict(*nq) : Verdict();
        if (!nq || !trust || known == Verdict()) {
            // A reply without a usable verdict clears the flag for good: later solved replies are
            // still marked, but no longer noted as used.
            all_answered = false;
            acm_release(memory, nq);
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
            acm_release(memory, nq);
            continue;
        }
        // With h = 3, a reply with dq = 2 refutes the move, which then fails at 3.
        answer.refutation = q;
        answer.fails_at = dq + 1;
        ++stats.snoop_lists_ok[sub];
        stats.snoop_steps_ok[sub] += uint32_t(answer.probes);
        stats.snoop_lsum_ok[sub] += uint32_t(nd);
        acm_note_used(memory, Verdict::fails_within(std::min(dq, g - 1)));
        acm_release(memory, nq);
        return answer;
    }
    return answer;
}
