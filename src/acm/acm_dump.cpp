/*
 * Prints stored nodes and loose keys as piece letters on standard output. The node dump builds on
 * the key dump, and the collision report uses both, so the two keys appear in one layout. The
 * memory itself is only read.
 */
#include "acm/acm_dump.h"

#include <cstdio>

namespace {

// Square code -> letter: German figure initials, upper case for White.
constexpr char CODE_LETTER[17] = "-?BbSsLlTtDdKk??";
// A code is figure * 2 + 2 + colour: white pawn 2, black king 5 * 2 + 2 + 1 = 13.
static_assert(CODE_LETTER[2] == 'B' && CODE_LETTER[13] == 'k');

void print_word(uint32_t word, bool spaced) {
    for (int k = 0; k < 8; ++k) {
        std::putchar(CODE_LETTER[(word >> (4 * k)) & 15]);
        if (spaced) std::putchar(' ');
    }
}

void hash_line(const AcmTable& t, const AcmNode& nd) {
    // The first slot a look-up probes; the test avoids a division by zero without a table.
    const unsigned long slot = t.n ? nd.hash % t.n : 0;
    std::printf("h=%8lx/%6lu", (unsigned long)nd.hash, slot);
    std::printf(", i=%2x", unsigned(nd.info));
    std::printf(", r=%2x", unsigned(nd.refs));
    std::printf("\n");
}

}  // namespace

void acm_key_dump(const AcmMemory& m, char letter, const uint32_t w[8], uint16_t xkey) {
    std::printf("%c %04x", letter, unsigned(xkey));
    if (m.tab.debug >= 3) {
        // Word 7 is rank 8, so counting down prints it on top.
        for (int i = 7; i >= 0; --i) {
            std::printf("\t");
            print_word(w[i], true);
            std::printf("\n");
        }
    } else {
        for (int i = 0; i < 8; ++i) {
            std::putchar(',');
            print_word(w[i], false);
        }
        std::printf("\n");
    }
}

void acm_node_dump(const AcmMemory& m, const AcmNode& nd, bool with_hash) {
    acm_key_dump(m, 'B', nd.packed, nd.xkey);
    if (with_hash) hash_line(m.tab, nd);
}

void acm_collision_report(const AcmMemory& m, const char* label, uint32_t h, const uint32_t w[8],
                          uint16_t xkey, const AcmNode& nd) {
    std::printf("%s COLL: h=%8lx cmp=%lu\n", label, (unsigned long)h,
                (unsigned long)m.stats.compared);
    acm_key_dump(m, '?', w, xkey);
    acm_node_dump(m, nd, true);
}
