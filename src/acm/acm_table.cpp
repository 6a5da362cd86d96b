#include "acm/acm_table.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "acm/acm_flags.h"
#include "acm/acm_key.h"
#include "acm/acm_stats.h"
#include "ground/address_space.h"
#include "ground/options.h"

uint32_t acm_requested_nodes(long mb) {
    if (mb == -1) mb = ACM_DEFAULT_MB;
    if (mb <= 0) return 0;
    // Beyond 2^32 nodes the count saturates (and such a table never fits).
    constexpr long MB_LIMIT = 163840;  // 2^32 nodes of 40 bytes
    if (mb >= MB_LIMIT) return UINT32_MAX;
    return uint32_t(uint64_t(mb) * 1048576u / sizeof(AcmNode));
}

uint32_t acm_pseudo_prime(uint32_t r) {
    if (r < 3) return r;
    uint32_t p = (r & 1) ? r : r - 1;
    for (; p >= 3; p -= 2) {
        bool divisible = false;
        for (uint32_t d = 3; d <= 999; d += 2)
            if (p % d == 0) {
                divisible = true;
                break;
            }
        if (!divisible) break;
    }
    return p;
}

uint64_t acm_cgroup_limit_parse(const char* text) {
    if (!text) return 0;
    uint64_t v = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        if (v > (UINT64_MAX - 9) / 10) return 0;  // beyond any machine: no limit
        v = v * 10 + uint64_t(*text - '0');
    }
    if (digits == 0 || (*text != '\0' && *text != '\n')) return 0;  // "max" or unreadable
    return v;
}

namespace {

// The memory limit of the process's cgroup (version 2, then version 1);
// 0 when none is set or none can be read.
uint64_t cgroup_limit() {
    uint64_t least = 0;
    for (const char* path :
         {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::FILE* f = std::fopen(path, "r");
        if (!f) continue;
        char buf[64] = {};
        const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
        std::fclose(f);
        const uint64_t v = got ? acm_cgroup_limit_parse(buf) : 0;
        if (v && (!least || v < least)) least = v;
    }
    return least;
}

}  // namespace

uint64_t acm_memory_limit(AcmMemory& m) {
    // Read once: the sizing loop asks for every size it tries.
    uint64_t& limit = m.limit;
    if (limit) return limit;
    uint64_t machine = 0;
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) machine = uint64_t(pages) * uint64_t(page);
    const uint64_t group = cgroup_limit();
    if (group && (!machine || group < machine)) machine = group;
    limit = machine ? machine / 2 : UINT64_MAX;
    return limit;
}

// `room`: what an address space limit leaves for the table (UINT64_MAX
// without one).
static AcmNode* try_allocate(AcmMemory& m, uint32_t n, uint64_t room) {
    // Allocation succeeds far beyond the memory when the system overcommits;
    // the first clearing of such a table would then exhaust the machine.
    // Under an address space limit, a table that takes the stack's room
    // makes the search die when its stack grows.
    const uint64_t bytes = uint64_t(n) * sizeof(AcmNode);
    if (bytes > m.alloc_cap || bytes > acm_memory_limit(m) || bytes > room) return nullptr;
    return static_cast<AcmNode*>(std::calloc(n, sizeof(AcmNode)));
}

bool acm_allocate(AcmMemory& m, long mb) {
    const long shown = mb == -1 ? ACM_DEFAULT_MB : mb < 0 ? 0 : mb;
    const uint32_t r = acm_requested_nodes(mb);
    if (m.tab.debug >= 1) {
        std::printf("ACM: %lu MB requested\n", (unsigned long)shown);
        std::printf("ACM: %lu nodes requested\n", (unsigned long)r);
    }
    const uint64_t room = address_space_room(address_space_now());
    for (uint32_t p = acm_pseudo_prime(r); p >= ACM_MIN_NODES; p = acm_pseudo_prime(p / 2)) {
        if (m.tab.debug >= 1) std::printf("ACM: try allo %lu nodes\n", (unsigned long)p);
        if (AcmNode* t = try_allocate(m, p, room)) {
            m.tab.nodes = t;
            m.tab.n = p;
            m.tab.recip = acm_reciprocal(p);
            if (m.tab.debug >= 1)
                std::printf("ACM: did allo %lu nodes (%.1fMB)\n", (unsigned long)p,
                            double(p) * sizeof(AcmNode) / 1048576.0);
            return true;
        }
    }
    m.tab.nodes = nullptr;
    m.tab.n = 0;
    m.tab.recip = 0;
    return false;
}

void acm_table_clear(AcmMemory& m) {
    for (uint32_t i = 0; i < m.tab.n; ++i) m.tab.nodes[i].hash = 0;
}

void acm_prepare_job(AcmMemory& m) {
    if (opt.special_debug > m.tab.debug) m.tab.debug = opt.special_debug;
    acm_stats_reset(m);
}

void acm_table_make(AcmMemory& m, uint32_t n) {
    std::free(m.tab.nodes);
    m.tab.nodes = n ? static_cast<AcmNode*>(std::calloc(n, sizeof(AcmNode))) : nullptr;
    m.tab.n = m.tab.nodes ? n : 0;
    m.tab.recip = acm_reciprocal(m.tab.n);
    m.tab.prev_jobtype = -1;
}

void acm_init_job(AcmMemory& m, int& flags, int jobtype) {
    if (!(flags & ACM_USE)) return;
    if (m.tab.n == 0 && !acm_allocate(m, opt.mem_mb)) {
        flags = 0;  // this job runs without the memory; the next one retries
        return;
    }
    if (m.tab.prev_jobtype != -1 && m.tab.prev_jobtype != jobtype) {
        if (m.tab.debug >= 1) {
            std::printf("ACM: clearing...\n");
            std::fflush(stdout);
        }
        acm_table_clear(m);
        if (m.tab.debug >= 1) {
            std::printf("ACM: clearing ready...\n");
            std::fflush(stdout);
        }
    }
    m.tab.prev_jobtype = jobtype;
}
