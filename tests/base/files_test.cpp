// The file helpers every layer uses: a file written whole or not at all,
// and a folder's names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"

using namespace checker;

namespace {

struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/files-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    EXPECT_TRUE(entriesOf(dir, names));
    return names;
}

}  // namespace

TEST(Files, writeWholeReplacesOrLeavesWhatWasThere) {
    Folder folder;
    const std::string path = folder.path + "/grades.csv";
    ASSERT_TRUE(writeWhole(path, [](std::ostream& out) { out << "old\n"; }));
    ASSERT_TRUE(writeWhole(path, [](std::ostream& out) { out << "new\n"; }));
    EXPECT_EQ(contentOf(path), "new\n");
    // A writer that fails half-way leaves the file as it was, and nothing beside it.
    EXPECT_FALSE(writeWhole(path, [](std::ostream& out) {
        out << "half";
        out.setstate(std::ios::badbit);
    }));
    EXPECT_EQ(contentOf(path), "new\n");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"grades.csv"});
    // A folder that cannot be written to: false, and nothing made.
    EXPECT_FALSE(writeWhole(folder.path + "/none/x", [](std::ostream& out) { out << "x"; }));
}

// A pipe (or a terminal, or /dev/stdout) is written as it is, never replaced.
TEST(Files, writeWholeWritesWhatIsNoRegularFileInPlace) {
    Folder folder;
    const std::string fifo = folder.path + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(writeWhole(fifo, [](std::ostream& out) { out << "through"; }));
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(Files, entriesOfListsInNameOrder) {
    Folder folder;
    for (const char* name : {"b.cpp", ".hidden", "a.h", "c.in"})
        std::ofstream(folder.path + "/" + name) << "x";
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{".hidden", "a.h", "b.cpp", "c.in"}));
    std::vector<std::string> names;
    ASSERT_TRUE(entriesOf(folder.path, names, notHidden));
    EXPECT_EQ(names, (std::vector<std::string>{"a.h", "b.cpp", "c.in"}));
    names.clear();
    ASSERT_TRUE(entriesOf(folder.path, names, notHidden, 2));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_FALSE(entriesOf(folder.path + "/none", names));
}
