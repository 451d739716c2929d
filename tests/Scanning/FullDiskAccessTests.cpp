#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Scanning/FullDiskAccess.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

TEST(FullDiskAccess, ProbeStates) {
    TempDir empty;
    EXPECT_EQ(FullDiskAccess::check(empty.path()), FullDiskAccessState::unavailable);

    TempDir mail;
    mail.mkdirs("Library/Mail");
    EXPECT_EQ(FullDiskAccess::check(mail.path()), FullDiskAccessState::verified);

    TempDir fifo;
    fifo.mkdirs("Library/Application Support/com.apple.TCC");
    ASSERT_EQ(::mkfifo((fifo / "Library/Application Support/com.apple.TCC/TCC.db").c_str(), 0644), 0);
    EXPECT_EQ(FullDiskAccess::check(fifo.path()), FullDiskAccessState::notVerified);

    TempDir locked;
    locked.writeFile("Library/Messages/chat.db", "x");
    ::chmod((locked / "Library/Messages/chat.db").c_str(), 0);
    locked.mkdirs("Library/Safari");
    ::chmod((locked / "Library/Safari").c_str(), 0);
    const std::string home = locked.path();
    EXPECT_EQ(tavrik::test::runUnprivileged(
                  [&] { return FullDiskAccess::check(home) == FullDiskAccessState::notVerified ? 0 : 1; }),
              0);
}
