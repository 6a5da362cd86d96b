// The filter's program-wide ownership is kept here already; the candidate
// test itself rejects nothing yet, so every move is executed and the search
// stays exact.
#include "search/mate2_filter.h"
#include "frame/panic.h"

namespace {

struct M2State {
    M2Masks* owner = nullptr;
    const Movelist* att = nullptr;
    bool built = false;
};
M2State m2;

}  // namespace

void m2_enter(const Board&, const Movelist& att, M2Masks& masks) {
    if (m2.owner) panic("missing m2_leave");
    masks.m2_cand_pieces = 0xffffffffu;
    masks.m2_always = 0;
    m2.owner = &masks;
    m2.att = &att;
    m2.built = false;
}

void m2_leave() {
    if (!m2.owner) return;
    m2.owner->m2_always = 0xffffffffu;
    m2.owner = nullptr;
    m2.att = nullptr;
}

int m2_cand(const Board&, const Move&, M2Masks&) { return M2_EXECUTE; }
