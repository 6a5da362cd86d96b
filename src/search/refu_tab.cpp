/*
 * Records search results in two linearly scanned tables, one keyed by first move, the other by
 * move and reply. Notes go through refu_find_add, which returns a matching or fresh entry for the
 * caller to fill in. A null table or move, or a full table without a match, drops the note
 * silently.
 */
#include "search/refu_tab.h"

namespace {

Move reply_none() {
    Move m{};
    m.m_from = -1;
    m.m_to = -1;
    m.m_fig = int8_t(-1);  // the byte 255
    return m;
}

// Entries outlive the lists their moves came from: never keep a link.
Move copy_unlinked(const Move& m) {
    Move c = m;
    c.link = nullptr;
    return c;
}

}  // namespace

bool refu_reply_none(const Move& m) {
    return m.m_from == -1 && m.m_to == -1 && uint8_t(m.m_fig) == 255;
}

bool refu_move_match(const Move& a, const Move& b) {
    return a.m_from == b.m_from && a.m_to == b.m_to && a.m_fig == b.m_fig;
}

RefuEntry* refu_find_add(RefuEntry* table, int capacity, int32_t* count, const Move* move,
                         const Move* reply) {
    if (!table || !count || !move) return nullptr;
    for (int i = 0; i < *count; ++i) {
        RefuEntry& e = table[i];
        // A null reply matches on the move alone, so its earliest entry is returned whatever reply
        // that holds.
        if (refu_move_match(e.move, *move) && (!reply || refu_move_match(e.reply, *reply)))
            return &e;
    }
    // Tested after the scan, so a full table can still update its old entries.
    if (*count >= capacity) return nullptr;
    RefuEntry& e = table[(*count)++];
    e.move = copy_unlinked(*move);
    e.reply = reply ? copy_unlinked(*reply) : reply_none();
    e.value = Verdict();
    e.code = 0;
    e.flag = 0;
    return &e;
}

void refu_note(RefuTab* t, const Move* move, const Move* reply, int code, Verdict value, int flag) {
    if (!t || !move) return;
    // Searching with a null reply keeps one entry per first move; a later note overwrites the
    // earlier one.
    RefuEntry* e = refu_find_add(t->refu_tab, REFU_CAP, &t->n_refu, move, nullptr);
    if (!e) return;
    e->reply = reply ? copy_unlinked(*reply) : reply_none();
    e->value = value;
    e->code = uint8_t(code);
    e->flag = uint8_t(flag);
}

void refu_note_reason(RefuTab* t, const Move* move, int code, int depth) {
    // A reason noted at depth 3 is stored as failing within 2.
    refu_note(t, move, nullptr, code, Verdict::fails_within(depth - 1), 0);
}

void refu_note_reply(RefuTab* t, const Move* move, const Move* reply, Verdict value) {
    refu_note(t, move, reply, RC_REPLY, value, 0);
}

void refu_note_lost(RefuTab* t, const Move* move, const Move* reply, Verdict value) {
    refu_note(t, move, reply, RC_REPLY, value, 1);
}

void solu_note(RefuTab* t, const Move* move, const Move* reply, Verdict value, int flag) {
    if (!t || !move) return;
    // With a reply given, each defence to the same move gets its own entry.
    RefuEntry* e = refu_find_add(t->solu_tab, SOLU_CAP, &t->n_solu, move, reply);
    if (!e) return;
    e->code = RC_SOLUTION;
    e->value = value;
    e->flag = uint8_t(flag);
}

void solu_note_answered(RefuTab* t, const Move* move, const Move* reply, Verdict value) {
    solu_note(t, move, reply, value, 0);
}
