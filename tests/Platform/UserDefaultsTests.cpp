/*
 * Checks that dates and plain values survive a trip through user defaults. A timestamp becomes a
 * QVariant through dateValue and comes back through date, which gives nothing for a value that
 * holds no valid date. The file-backed and in-memory stores then go through the same set, read and
 * remove calls.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "Platform/UserDefaults.h"

namespace {

TEST(UserDefaultsTest, DatesAreStoredRoundedUpToTheMillisecond) {
    const Timestamp exact(std::chrono::microseconds(1714566896789000));
    EXPECT_EQ(UserDefaults::date(UserDefaults::dateValue(exact)), exact);
    EXPECT_EQ(UserDefaults::date(UserDefaults::dateValue(exact + std::chrono::microseconds(1))),
              exact + std::chrono::milliseconds(1));
    // Up means later, not away from zero: -1500 microseconds lie between -2 and -1 milliseconds
    // and become -1.
    const Timestamp beforeEpoch(std::chrono::microseconds(-1500));
    EXPECT_EQ(UserDefaults::date(UserDefaults::dateValue(beforeEpoch)), Timestamp(std::chrono::milliseconds(-1)));
}

TEST(UserDefaultsTest, OnlyARealDateCountsAsADate) {
    EXPECT_FALSE(UserDefaults::date(QVariant()));
    EXPECT_FALSE(UserDefaults::date(QVariant(QStringLiteral("2024-05-01T12:00:00Z"))));
    EXPECT_FALSE(UserDefaults::date(QVariant(1714566896)));
    EXPECT_FALSE(UserDefaults::date(QVariant(QDateTime())));
}

TEST(UserDefaultsTest, ASettingsFileKeepsValuesAndTheirTypes) {
    QTemporaryDir folder;
    const QString file = folder.filePath("settings.conf");
    const Timestamp when(std::chrono::milliseconds(1714566896789));
    {
        // The writer is destroyed at the end of this block, before the same file is opened again,
        // so the later checks depend on what it left in the file.
        QSettingsUserDefaults defaults(file);
        defaults.setValue("aDate", UserDefaults::dateValue(when));
        defaults.setValue("aText", QStringLiteral("2024-05-01T12:00:00Z"));
        defaults.setValue("gone", 1);
        defaults.remove("gone");
    }
    QSettingsUserDefaults reopened(file);
    EXPECT_EQ(UserDefaults::date(reopened.value("aDate")), when);
    EXPECT_EQ(reopened.value("aText").toString(), QStringLiteral("2024-05-01T12:00:00Z"));
    EXPECT_FALSE(UserDefaults::date(reopened.value("aText")));
    EXPECT_FALSE(reopened.value("gone").isValid());

    MemoryUserDefaults memory;
    memory.setValue("key", 5);
    EXPECT_EQ(memory.value("key").toInt(), 5);
    memory.remove("key");
    EXPECT_FALSE(memory.value("key").isValid());
}

}  // namespace
