#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QSettings>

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

}  // namespace
