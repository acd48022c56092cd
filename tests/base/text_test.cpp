// What a shell reads back of a quoted word, and of a rerun line's printf:
// each byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/text.h"

using namespace checker;

namespace {

// What `sh -c COMMAND` writes.
std::string shellOutput(const std::string& command) {
    FILE* shell = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t n; shell && (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        text.append(buffer, n);
    if (shell) pclose(shell);
    return text;
}

TEST(Text, shellQuotedReadsBackAsItWas) {
    for (const std::string word :
         {"plain/path-1.0_x+y=z:a,b@c", "", "it's", "''", "a b", "$HOME", "`id`", "\\n", "a\nb",
          "*", "-n", "\"quoted\"", "tab\there", "semi;colon|pipe&", "\xc3\xa9\xff"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(shellOutput("printf '%s' " + shellQuoted(word)), word);
    }
    EXPECT_EQ(shellQuoted("plain/path-1.0"), "plain/path-1.0");
}

}  // namespace
