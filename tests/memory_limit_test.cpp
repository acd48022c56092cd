/*
 * Checks how a memory limit is worked out from limit text, from cgroup files and from the
 * process's own address-space limit. The text cases run through a table. The cgroup cases write
 * files under a fresh temporary root and pass its v2 and v1 folders to cgroupLimit. The last case
 * lowers the limit in a forked child, which reports back through its exit status.
 */
#include "memory_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::uint64_t none = UINT64_MAX;

TEST(MemoryLimit, parseLimit) {
    struct Case {
        const char* text;
        std::uint64_t limit;
    };
    // Zero is a limit of its own, while text that is no plain number or exceeds 64 bits counts as
    // none.
    const Case cases[] = {
        {"157286400\n", 157286400},
        {"0", 0},
        {"max\n", none},
        {"", none},
        {"12 MB", none},
        {"-1", none},
        {"99999999999999999999999", none},
        {"9223372036854771712\n", 9223372036854771712ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLimit(c.text), c.limit) << c.text;
}

// A cgroup tree of fixture files: each case writes some and reads the limit.
class CgroupTree : public ::testing::Test {
   protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place.
        char dir[] = "/tmp/cgroup_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
    // `path` starts with a slash, as it is appended straight to root_. A second write to the same
    // path replaces the text.
    void write(const std::string& path, const std::string& text) {
        std::system(("mkdir -p '" + root_ + path.substr(0, path.rfind('/')) + "'").c_str());
        std::ofstream(root_ + path) << text;
    }
    std::uint64_t limit(const std::string& selfCgroup) {
        return cgroupLimit(selfCgroup, root_ + "/v2", root_ + "/v1/memory");
    }
    std::string root_;
};

TEST_F(CgroupTree, version2ReadsTheGroupAndTheGroupsAbove) {
    write("/v2/course/student/memory.max", "max\n");
    write("/v2/course/memory.max", "157286400\n");
    EXPECT_EQ(limit("0::/course/student\n"), 157286400u);
    write("/v2/course/student/memory.max", "104857600\n");
    EXPECT_EQ(limit("0::/course/student\n"), 104857600u);
}

TEST_F(CgroupTree, version1ReadsTheMemoryController) {
    write("/v1/memory/job/memory.limit_in_bytes", "52428800\n");
    // Both lines name /job, so only the controller field tells which one counts.
    EXPECT_EQ(limit("12:cpu,cpuacct:/job\n7:memory:/job\n"), 52428800u);
    EXPECT_EQ(limit("12:cpu,cpuacct:/job\n"), none);
}

TEST_F(CgroupTree, noLimitWithoutFilesOrWithGarbage) {
    EXPECT_EQ(limit("0::/nowhere\n"), none);
    EXPECT_EQ(limit(""), none);
    EXPECT_EQ(limit("garbage without colons\n"), none);
    write("/v2/box/memory.max", "lots\n");
    EXPECT_EQ(limit("0::/box\n"), none);
    // The root of a container's own group namespace holds its limit.
    write("/v2/memory.max", "209715200\n");
    EXPECT_EQ(limit("0::/\n"), 209715200u);
}

TEST(MemoryLimit, heedsTheAddressSpaceLimit) {
#ifdef SANITIZED
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    // A limit on this process would bind the test runner too: a child sets it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small = {256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &small);
        // At most, not equal: a lower limit may apply too. _exit keeps the child from running the
        // test runner's exit handlers.
        _exit(memoryLimit() <= (256u << 20) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
