#include "ground/address_space.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ground/options.h"
#include "ground/panic.h"

namespace {

uint64_t soft_limit(int resource) {
    struct rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return uint64_t(r.rlim_cur);
}

// The number after `key` in text, in kB, as bytes; false without it.
bool kb_field(const char* text, const char* key, uint64_t* bytes) {
    const char* p = std::strstr(text, key);
    if (!p) return false;
    unsigned long long kb;
    if (std::sscanf(p + std::strlen(key), " %llu kB", &kb) != 1) return false;
    *bytes = uint64_t(kb) << 10;
    return true;
}

// The "VmSize:" and "VmStk:" lines of /proc/self/status, in bytes; false
// when either cannot be read.  Read without the heap, which a tight limit
// may not let grow.
bool mappings(uint64_t* mapped, uint64_t* stack) {
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return false;
    char text[4096];
    size_t len = 0;
    for (ssize_t got;
         len < sizeof text - 1 && (got = read(fd, text + len, sizeof text - 1 - len)) > 0;)
        len += size_t(got);
    close(fd);
    text[len] = '\0';
    return kb_field(text, "VmSize:", mapped) && kb_field(text, "VmStk:", stack);
}

// What the limit leaves after the mappings, the stack's growth and the
// slack; `need` receives the bytes those take beyond the mappings.
uint64_t room_after(const AddressSpace& a, uint64_t* need) {
    const uint64_t reserve = a.stack_limit < STACK_RESERVE ? a.stack_limit : STACK_RESERVE;
    const uint64_t growth = a.stack < reserve ? reserve - a.stack : 0;
    *need = growth + RUN_SLACK;
    if (a.limit == UINT64_MAX) return UINT64_MAX;
    if (a.limit < a.mapped || a.limit - a.mapped < *need) return 0;
    return a.limit - a.mapped - *need;
}

}  // namespace

AddressSpace address_space_now() {
    AddressSpace a{soft_limit(RLIMIT_AS), 0, 0, soft_limit(RLIMIT_STACK)};
    if (a.limit != UINT64_MAX && !mappings(&a.mapped, &a.stack)) a.limit = UINT64_MAX;
    return a;
}

uint64_t address_space_room(const AddressSpace& a) {
    uint64_t need;
    return room_after(a, &need);
}

void address_space_check() {
    const AddressSpace a = address_space_now();
    uint64_t need;
    if (room_after(a, &need) > 0) return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "(%s:) Configuration error: the address space limit of %llu KB leaves too little "
                 "room for the search; at least %llu KB are needed\n",
                 prog_name, (unsigned long long)(a.limit >> 10),
                 (unsigned long long)((a.mapped + need) >> 10) + 1);
    fatal_exit(1);
}
