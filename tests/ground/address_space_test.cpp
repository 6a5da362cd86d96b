// The room an address space limit leaves for the memory table, and whole
// runs of the program under lowered limits: a run either works or says
// that the limit is too low, and never dies because its stack cannot grow.
#include "ground/address_space.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/run_binary.h"

namespace {

constexpr uint64_t KB = 1024, MB = 1024 * KB;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

TEST(AddressSpace, RoomLeavesTheStackReserveAndTheSlack) {
    struct Case {
        const char* what;
        AddressSpace a;
        uint64_t room;
    } cases[] = {
        {"no limit", {UINT64_MAX, 4 * MB, 132 * KB, 8 * MB}, UINT64_MAX},
        {"the stack grows to its reserve",
         {64 * MB, 4 * MB, 132 * KB, 8 * MB},
         64 * MB - 4 * MB - (STACK_RESERVE - 132 * KB) - RUN_SLACK},
        {"a stack beyond the reserve needs no more",
         {64 * MB, 8 * MB, 3 * MB, 8 * MB},
         64 * MB - 8 * MB - RUN_SLACK},
        {"a stack limit below the reserve bounds the growth",
         {64 * MB, 4 * MB, 132 * KB, 1 * MB},
         64 * MB - 4 * MB - (1 * MB - 132 * KB) - RUN_SLACK},
        {"exactly the reserve and the slack",
         {4 * MB + STACK_RESERVE + RUN_SLACK, 4 * MB, 0, 8 * MB},
         0},
        {"less than that", {5 * MB, 4 * MB, 132 * KB, 8 * MB}, 0},
        {"mapped beyond the limit", {3 * MB, 4 * MB, 132 * KB, 8 * MB}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(address_space_room(c.a), c.room) << c.what;
}

TEST(AddressSpace, TheProcessNowHasItsMappingsReadUnderALimit) {
    if (under_asan)
        GTEST_SKIP() << "the sanitizers' shadow memory maps more than any limit the test could set";
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const AddressSpace free_run = address_space_now();
    if (saved.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(free_run.limit, UINT64_MAX);
    }
    // In a child, so that the limit does not bind the test program.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit r = saved;
        r.rlim_cur = RLIM_INFINITY == saved.rlim_max ? rlim_t(1) << 40 : saved.rlim_max;
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(2);
        const AddressSpace a = address_space_now();
        const bool ok =
            a.limit == uint64_t(r.rlim_cur) && a.mapped > 0 && a.stack > 0 && a.mapped < a.limit;
        _exit(ok ? 0 : 1);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0);
}

struct Limited {
    int status;  // -1 when ended by a signal
    int signal;
    std::string out, err;
};

// kalvo on `input` in a child whose address space is limited to kb KB.
Limited run_limited(const std::string& input, unsigned long kb) {
    const std::string base = ::testing::TempDir() + "/kalvo_as_" + std::to_string(getpid());
    const std::string in = base + ".in", out = base + ".out", err = base + ".err";
    std::ofstream(in) << input;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit r;
        getrlimit(RLIMIT_AS, &r);
        r.rlim_cur = rlim_t(kb) * 1024;
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
            _exit(3);
        unsetenv("KALVO_OPTS");
        execl(KALVO_BINARY, KALVO_BINARY, "-r", in.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    Limited l{WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, WIFSIGNALED(ws) ? WTERMSIG(ws) : 0,
              ts::file_contents(out), ts::file_contents(err)};
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return l;
}

// A mate in 4 that fails: the memory table is sized and the search goes
// four moves deep.  Before the table left room for the stack, limits near
// 3600-4300, 14400, 25100 and 46600 KB ended such runs with SIGSEGV.
TEST(AddressSpace, RunsUnderALimitWorkOrSaySoNeverCrash) {
    if (under_asan) GTEST_SKIP() << "the sanitizers' shadow memory does not fit under such limits";
    const std::string job = "L E\nF 4N3/5R2/3BP2P/8/k7/8/N4pR1/3K4 w - -\nz4w\n.\n";
    int worked = 0, refused = 0, not_started = 0;
    for (unsigned long kb :
         {3600ul, 3800ul, 4300ul, 5000ul, 6000ul, 8000ul, 14400ul, 20000ul, 25100ul, 30000ul,
          40000ul, 46600ul, 46650ul, 46700ul, 60000ul, 200000ul}) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        const Limited l = run_limited(job, kb);
        EXPECT_EQ(l.signal, 0);
        if (l.status == 127) {  // too tight to load the program at all
            ++not_started;
            continue;
        }
        if (l.status == 0) {
            EXPECT_NE(l.out.find("No solution in 4 moves."), std::string::npos) << l.out;
            ++worked;
        } else {
            EXPECT_EQ(l.status, 1);
            EXPECT_NE(l.err.find("Configuration error: the address space limit of " +
                                 std::to_string(kb) + " KB leaves too little room"),
                      std::string::npos)
                << l.err;
            EXPECT_EQ(l.out.find("Reading job:"), std::string::npos) << l.out;
            ++refused;
        }
    }
    // The generous limits work, the tight ones are refused.
    EXPECT_GE(worked, 10);
    EXPECT_GE(refused + not_started, 3);
}

}  // namespace
