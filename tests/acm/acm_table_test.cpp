// Sizing and allocation of the table, the per-job preparation and the
// wipe on a change of job type.  The allocation happens once per process,
// so those cases run in a child process.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../support/search_setup.h"
#include "acm_fixture.h"

namespace {

using at::board_of;
using at::child_output;

// The counts follow from 40 bytes to a node: 1 MB is 1048576 / 40 = 26214.4, cut to 26214. Size -1
// selects the default of 42 MB, while -7 yields no nodes. 163839 MB is the largest size whose
// count still fits into 32 bits, as 163840 MB would make exactly 2^32 nodes.
TEST(AcmSize, RequestedNodesAndPseudoPrimes) {
    EXPECT_EQ(acm_requested_nodes(1), 26214u);
    EXPECT_EQ(acm_requested_nodes(-1), 1101004u);
    EXPECT_EQ(acm_requested_nodes(42), 1101004u);
    EXPECT_EQ(acm_requested_nodes(0), 0u);
    EXPECT_EQ(acm_requested_nodes(-7), 0u) << "a negative size asks for nothing";
    EXPECT_EQ(acm_requested_nodes(163839), 4294941081u);
    EXPECT_EQ(acm_requested_nodes(1L << 40), 0xFFFFFFFFu) << "saturates instead of wrapping";

    // p is the size acm_pseudo_prime gives for r and is never above it: 1010 steps down to 1009,
    // and 1009 stays. 1008 gives 1 although 997 is prime, while 0 and 2 come back as they are. The
    // last result, 4294967293, is 9241 * 464773, so a result need not be a true prime.
    struct Case {
        uint32_t r, p;
    } cases[] = {
        {26214, 26209},
        {1101004, 1100977},
        {1010, 1009},
        {1009, 1009},
        {1008, 1},
        {7, 1},
        {2, 2},
        {0, 0},
        {0xFFFFFFFFu, 4294967293u},
    };
    for (const Case& c : cases) EXPECT_EQ(acm_pseudo_prime(c.r), c.p) << c.r;
}

// One job's preparation of the run's memory as the driver does it, then
// acm_init_job; the flags are the context's.
void start_job(ts::TestRun& run, int jobtype, long mb, int debug) {
    // The options go in first, because acm_prepare_job takes the debug level from them.
    opt.mem_mb = mb;
    opt.special_debug = debug;
    job_set_type(jobtype);
    // Set afresh for each job, since acm_init_job clears the flags when it gets no table. A job
    // after a failed one would otherwise start with flags 0 and not try to allocate again.
    run.ctx.acm_flags = ACM_USE | ACM_TRUST;
    acm_prepare_job(run.memory);
    acm_init_job(run.memory, run.ctx.acm_flags, jobtype);
}

TEST(AcmAllocation, MessagesAtDebugLevelOne) {
    struct Case {
        long mb;
        const char* out;
    } cases[] = {
        {1,
         "ACM: 1 MB requested\nACM: 26214 nodes requested\nACM: try allo 26209 nodes\n"
         "ACM: did allo 26209 nodes (1.0MB)\nn=26209 flags=3\n"},
        {-1,
         "ACM: 42 MB requested\nACM: 1101004 nodes requested\nACM: try allo 1100977 nodes\n"
         "ACM: did allo 1100977 nodes (42.0MB)\nn=1100977 flags=3\n"},
    };
    for (const Case& c : cases) {
        std::string out = child_output([&] {
            ts::TestRun run;
            AcmMemory& mem = run.memory;
            start_job(run, JT_MATE, c.mb, 1);
            // flags=3 is ACM_USE and ACM_TRUST together, both still set after a successful
            // allocation.
            std::printf("n=%lu flags=%d\n", (unsigned long)mem.tab.n, run.ctx.acm_flags);
        });
        EXPECT_EQ(out, c.out) << c.mb;
    }
}

TEST(AcmAllocation, SilentBelowDebugLevelOne) {
    std::string out = child_output([] {
        ts::TestRun run;
        AcmMemory& mem = run.memory;
        start_job(run, JT_MATE, 1, 0);
        // The count must be the same 26209 as at level one, so the silence cannot come from a
        // skipped allocation.
        std::printf("n=%lu\n", (unsigned long)mem.tab.n);
    });
    EXPECT_EQ(out, "n=26209\n");
}

TEST(AcmAllocation, HalvesOnFailureDownToTheFloor) {
    std::string out = child_output([] {
        ts::TestRun run;
        AcmMemory& mem = run.memory;
        // The cap of 20000 nodes lies between the first try and the second. Half of 26209 is
        // 13104, which acm_pseudo_prime lowers to 13103, and that fits.
        mem.alloc_cap = 20000 * sizeof(AcmNode);
        start_job(run, JT_MATE, 1, 1);
        std::printf("n=%lu\n", (unsigned long)mem.tab.n);
    });
    EXPECT_EQ(out,
              "ACM: 1 MB requested\nACM: 26214 nodes requested\nACM: try allo 26209 nodes\n"
              "ACM: try allo 13103 nodes\nACM: did allo 13103 nodes (0.5MB)\nn=13103\n");
}

// A limit is taken only from a plain decimal number that fits into 64 bits. The word max, trailing
// letters, a sign, a number of 30 digits, an empty text and a null pointer each give 0.
TEST(AcmAllocation, CgroupLimitText) {
    struct Case {
        const char* text;
        uint64_t bytes;
    } cases[] = {
        {"1073741824\n", 1073741824u},
        {"9223372036854771712\n", 9223372036854771712u},  // version 1: no limit set
        {"max\n", 0},
        {"", 0},
        {"\n", 0},
        {"12ab\n", 0},
        {"-5\n", 0},
        {"123456789012345678901234567890\n", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(acm_cgroup_limit_parse(c.text), c.bytes) << c.text;
}

// A request far beyond the machine, which an overcommitting system would
// grant, is refused like a failed allocation and halved until the table
// fits into half the physical memory.
TEST(AcmAllocation, RequestBeyondTheMachineIsHalvedUntilItFits) {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    const uint64_t half_machine = uint64_t(pages) * uint64_t(page) / 2;
    AcmMemory probe;
    // The limit may lie below half the machine, but it must leave room for the smallest table.
    EXPECT_LE(acm_memory_limit(probe), half_machine);
    EXPECT_GT(acm_memory_limit(probe), uint64_t(ACM_MIN_NODES) * sizeof(AcmNode));
    std::string out = child_output([] {
        ts::TestRun run;
        AcmMemory& mem = run.memory;
        // The request saturates at 0xFFFFFFFF nodes, so the first try is for 4294967293 nodes,
        // about 172 * 10^9 bytes.
        start_job(run, JT_MATE, 100000000, 1);
        std::printf("n=%lu\n", (unsigned long)mem.tab.n);
    });
    int tries = 0;
    // Each search starts one past the last hit, so a try line is counted once.
    for (size_t p = out.find("try allo"); p != std::string::npos; p = out.find("try allo", p + 1))
        ++tries;
    EXPECT_GE(tries, 2) << out;
    // The child prints its own line after all messages, so the last "n=" is the one to read.
    const size_t n_at = out.rfind("n=");
    ASSERT_NE(n_at, std::string::npos) << out;
    const uint64_t n = std::strtoull(out.c_str() + n_at + 2, nullptr, 10);
    EXPECT_GE(n, ACM_MIN_NODES) << out;
    EXPECT_LE(n * sizeof(AcmNode), half_machine) << out;
    // The size granted is the one reported.
    EXPECT_NE(out.find("ACM: did allo " + std::to_string(n) + " nodes"), std::string::npos) << out;
}

// With a cap of 0 each try fails, and the next size is half the one just tried, lowered by
// acm_pseudo_prime: 26209, 13103, 6551, 3271, 1627. Half of 1627 is 813, which is not tried any
// more, so the job goes on with n=0 and its flags cleared.
TEST(AcmAllocation, NoMemoryRunsTheJobWithoutAndTheNextJobRetries) {
    std::string out = child_output([] {
        ts::TestRun run;
        AcmMemory& mem = run.memory;
        mem.alloc_cap = 0;
        start_job(run, JT_MATE, 1, 1);
        std::printf("n=%lu flags=%d\n", (unsigned long)mem.tab.n, run.ctx.acm_flags);
        // Lifting the cap is enough for the second job: a failed attempt does not count as the one
        // allocation of the process.
        mem.alloc_cap = UINT64_MAX;
        start_job(run, JT_MATE, 1, 0);
        std::printf("n=%lu flags=%d\n", (unsigned long)mem.tab.n, run.ctx.acm_flags);
    });
    EXPECT_EQ(out,
              "ACM: 1 MB requested\nACM: 26214 nodes requested\nACM: try allo 26209 nodes\n"
              "ACM: try allo 13103 nodes\nACM: try allo 6551 nodes\nACM: try allo 3271 nodes\n"
              "ACM: try allo 1627 nodes\nn=0 flags=0\n"
              // The debug level stays at the largest seen: 1.
              "ACM: 1 MB requested\nACM: 26214 nodes requested\nACM: try allo 26209 nodes\n"
              "ACM: did allo 26209 nodes (1.0MB)\nn=26209 flags=3\n");
}

TEST(AcmAllocation, AJobWithoutTheMemoryNeitherAllocatesNorClears) {
    std::string out = child_output([] {
        ts::TestRun run;
        AcmMemory& mem = run.memory;
        opt.special_debug = 1;
        run.ctx.acm_flags = 0;
        // Flags of 0 switch the memory off for this job, so the table stays without nodes.
        acm_init_job(mem, run.ctx.acm_flags, job.jobtype);
        std::printf("n=%lu\n", (unsigned long)mem.tab.n);
        start_job(run, JT_MATE, 1, 0);
        job_set_type(JT_SELFMATE);
        run.ctx.acm_flags = 0;
        // A selfmate job after a mate job would wipe the table if it used the memory. As it does
        // not, the type change goes unrecorded and prev_jobtype keeps the 0 of the mate job.
        acm_init_job(mem, run.ctx.acm_flags, job.jobtype);
        std::printf("prev=%d\n", mem.tab.prev_jobtype);
    });
    EXPECT_EQ(out.substr(0, 4), "n=0\n");
    EXPECT_EQ(out.find("clearing"), std::string::npos) << out;
    EXPECT_NE(out.find("prev=0\n"), std::string::npos) << out;
}

class AcmJobs : public at::AcmTest {};

TEST_F(AcmJobs, SameTypeKeepsNodesOtherTypeWipesThem) {
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    // At level 1 a wipe prints its messages, so an empty capture shows that none took place.
    mem.tab.debug = 1;
    ts::StdoutCapture cap;
    acm_init_job(mem, run.ctx.acm_flags, job.jobtype);
    // acm_search returns the node with a reference held, hence the release after each use. The
    // verdict noted here is what has to outlive the next calls of acm_init_job.
    AcmNode* n = acm_search(mem, b);
    acm_note(mem, n, Verdict::solved_in(2), 3);
    acm_release(mem, n);

    acm_init_job(mem, run.ctx.acm_flags, job.jobtype);  // the defender analysis of the same job
    job_set_type(JT_MATE);
    acm_init_job(mem, run.ctx.acm_flags, job.jobtype);  // the next mate job
    AcmNode* again = acm_search(mem, b);
    EXPECT_EQ(again, n);
    EXPECT_EQ(acm_verdict(*again), Verdict::solved_in(2));
    acm_release(mem, again);
    EXPECT_EQ(cap.take(), "") << "no wipe within one job type";

    job_set_type(JT_SELFMATE);
    ts::StdoutCapture cap2;
    acm_init_job(mem, run.ctx.acm_flags, job.jobtype);
    EXPECT_EQ(cap2.take(), "ACM: clearing...\nACM: clearing ready...\n");
    // The wipe must reach every node, since a hash left behind could match a look-up of the new
    // job type.
    for (uint32_t i = 0; i < mem.tab.n; ++i) ASSERT_EQ(mem.tab.nodes[i].hash, 0u) << i;
    AcmNode* fresh_node = acm_search(mem, b);
    EXPECT_EQ(fresh_node->info, 0);
    // Only the second look-up was a hit; the first and the one after the wipe each created the
    // node. The count also shows that acm_init_job lets the counters run on, unlike
    // acm_prepare_job.
    EXPECT_EQ(mem.stats.found_search, 1u);
}

TEST_F(AcmJobs, PreparationRaisesTheDebugLevelAndRestartsTheCounters) {
    Board b;
    board_of(b, "4k3/8/8/8/8/8/8/R3K3 w - -");
    // Makes searches and created differ from zero, without which the zero checks after the restart
    // would prove nothing.
    acm_release(mem, acm_search(mem, b));
    mem.stats.ppp_threshold = 9;
    opt.special_debug = 2;
    acm_prepare_job(mem);
    EXPECT_EQ(mem.tab.debug, 2);
    EXPECT_EQ(mem.stats.searches, 0u);
    EXPECT_EQ(mem.stats.created, 0u);
    EXPECT_EQ(mem.stats.ppp_threshold, ACM_PPP_START);
    opt.special_debug = 1;
    acm_prepare_job(mem);
    EXPECT_EQ(mem.tab.debug, 2) << "the level never drops";
}

}  // namespace
