#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTimeZone>

#include "Platform/Settings.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::TempDir;

// What a value becomes after the settings file was written and read again.
QVariant throughTheFile(const TempDir& dir, const QVariant& value) {
    const QString file = QFile::decodeName((dir / "Tavrik.conf").c_str());
    {
        QSettings writer(file, QSettings::IniFormat);
        writer.setValue("key", value);
    }
    return QSettings(file, QSettings::IniFormat).value("key");
}

TEST(SettingsPath, PathsSurviveTheSettingsFileByteForByte) {
    TempDir dir;
    const std::string paths[] = {
        "/home/ann/Projects",
        "/home/ann/\xc3\xa9t\xc3\xa9 \xe2\x80\x94 photos",  // UTF-8
        "/home/ann/\xe9t\xe9",                              // Latin-1 bytes
        "/home/ann/\xff\xfe",
        "/home/ann/\xef\xbb\xbfmarked",  // a byte-order mark inside the name
        "/home/ann/@ByteArray(x)",
        "/home/ann/a, b; \"c\" \\d",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(SettingsPath::path(throughTheFile(dir, SettingsPath::value(path))), path) << path;
    }
    EXPECT_EQ(SettingsPath::value("/home/ann/Projects").typeId(), QMetaType::QString) << "readable as text";
    EXPECT_EQ(SettingsPath::path(QVariant(42)), std::nullopt);
}

TEST(SettingsPath, ListsSurviveTheSettingsFile) {
    TempDir dir;
    using Paths = std::vector<std::string>;
    const Paths lists[] = {
        {"/a", "/b, c"}, {"/a", "/b\xff", "/\xe9"}, {"/only\xff"}, {"/only"}, {},
    };
    for (const Paths& paths : lists) {
        const QVariant stored = throughTheFile(dir, SettingsPath::listValue(paths));
        // An empty list reads back as nothing at all.
        EXPECT_EQ(SettingsPath::list(stored).value_or(Paths{}), paths);
    }
    EXPECT_EQ(SettingsPath::list(QVariantList{QString("/a"), 7}), std::nullopt);
    EXPECT_EQ(SettingsPath::list(QVariant(7)), std::nullopt);
}

TEST(QSettingsStore, AcceptsOnlyARegularFileOrNothing) {
    TempDir dir;
    const std::string regular = dir.writeFile("regular.conf", "[General]\n");
    const std::string fifo = dir / "fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, bool> cases[] = {
        {dir / "missing.conf", true},
        {dir / "missing/Tavrik.conf", true},
        {regular, true},
        {dir.symlink(regular, "to-regular.conf"), true},
        {fifo, false},
        {dir.symlink(fifo, "to-fifo.conf"), false},
        {dir.mkdirs("folder.conf"), false},
        {"/dev/null", false},
    };
    for (const auto& [path, accepted] : cases) {
        EXPECT_EQ(QSettingsStore::acceptsFile(path), accepted) << path;
    }
}

// Every kind of value the application stores, as the toolkit writes it, passes the check of the
// file and reads back; a stored stream of any other type, or one whose lengths run past it, is
// refused before the toolkit parses it (a polygon declaring 825 million points made the first
// read of any setting run for minutes, adding points it could not read).
TEST(QSettingsStore, RefusesAFileHoldingAValueOfAKindItNeverWrites) {
    TempDir dir;
    const std::string written = dir / "written.conf";
    {
        QSettings writer(QFile::decodeName(written.c_str()), QSettings::IniFormat);
        writer.setValue("flag", true);
        writer.setValue("count", 7);
        writer.setValue("path", SettingsPath::value("/home/a,b;c=d\"e\\f"));
        writer.setValue("bytes", SettingsPath::value("/home/bad\xff\x01"));
        writer.setValue("unicode", SettingsPath::value("/home/\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9"));
        writer.setValue("paths", SettingsPath::listValue({"/a", "/b\xff", "/c"}));
        writer.setValue("text", QString("@Variant(not a value)"));
        writer.setValue("utc", QDateTime::fromMSecsSinceEpoch(1'765'432'109'876, QTimeZone::utc()));
        writer.setValue("local", QDateTime::fromMSecsSinceEpoch(44'000));
        writer.setValue("offset", QDateTime::fromMSecsSinceEpoch(1'765'432'109'876, QTimeZone(3600)));
        writer.setValue("zone", QDateTime::fromMSecsSinceEpoch(0, QTimeZone("Europe/Kyiv")));
        writer.setValue("group/inner", QDateTime::fromMSecsSinceEpoch(1, QTimeZone::utc()));
    }
    EXPECT_TRUE(QSettingsStore::acceptsFile(written));
    EXPECT_EQ(QSettings(QFile::decodeName(written.c_str()), QSettings::IniFormat).value("utc").toDateTime(),
              QDateTime::fromMSecsSinceEpoch(1'765'432'109'876, QTimeZone::utc()));

    const std::pair<const char*, const char*> refused[] = {
        {"a polygon declaring 825 million points", "x=@Variant(\\0\\0\\0V\\0\\x31\\x30\\0\\0)"},
        {"the same inside a date item", "x=@DateTime(\\0\\0\\0V\\0\\xff\\xff\\xff\\xff)"},
        {"a list declaring two billion values", "x=@Variant(\\0\\0\\0\\t\\0\\x7f\\xff\\xff\\xff)"},
        {"a quoted stream among list items", "x=/a, \"@Variant(\\0\\0\\0\\t\\0\\0\\0\\0\\x1)\""},
        {"a stream spelled with escapes", "x=\\x40Variant(\\0\\0\\0\\t\\0\\0\\0\\0\\x1)"},
        {"a date whose zone name runs past the item",
         "x=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8d]\\x1?\\xf\\x34\\x3\\0\\0\\x10\\0)"},
        {"a date with bytes after it", "x=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8d]\\x1?\\xf\\x34\\x1\\x1)"},
        {"a value continued on the next line", "x=@Variant(\\\n\\0)"},
        {"a date item holding raw UTF-8",
         "x=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8d]\\x1?\\xf\xc3\xa9\\x1)"},
    };
    for (const auto& [name, line] : refused) {
        const std::string file = dir.writeFile("crafted.conf", std::string("[General]\n") + line + "\n");
        EXPECT_FALSE(QSettingsStore::acceptsFile(file)) << name;
    }
}

}  // namespace
