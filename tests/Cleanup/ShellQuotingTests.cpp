#include <gtest/gtest.h>
#include <unistd.h>

#include "Cleanup/ShellQuoting.h"
#include "Cleanup/ShellRun.h"
#include "Support/TempDir.h"

using tavrik::test::runShell;
using tavrik::test::TempDir;

TEST(ShellQuoting, WritesEachSingleQuoteAsCloseEscapeReopen) {
    EXPECT_EQ(shellQuoted(""), "''");
    EXPECT_EQ(shellQuoted("/a b/c"), "'/a b/c'");
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
    EXPECT_EQ(shellQuoted("''"), "''\\'''\\'''");
}

// The shell must hand back exactly the bytes it was given, and run none of them.
TEST(ShellQuoting, ShellReadsHostileTextAsData) {
    TempDir dir;
    const std::string cases[] = {
        "it's $(touch PWNED) x",
        "`touch PWNED`",
        "$HOME ${HOME} $((1+1)) ; touch PWNED & | > PWNED",
        "line one\nline two\n",
        std::string("caf\xe9 \xff\xfe bytes"),
        "'",
        "\\'\\",
        "*?[a]~ !#",
    };
    for (const auto& text : cases) {
        auto result = runShell({"-c", "printf '%s' " + shellQuoted(text)}, dir.path());
        EXPECT_EQ(result.status, 0) << text;
        EXPECT_EQ(result.out, text);
    }
    EXPECT_NE(::access((dir / "PWNED").c_str(), F_OK), 0);
}
