#include "MainWindow/StatusViews/MapNoticeTexts.h"
#include "MainWindow/StatusViews/ScanProgressTexts.h"

#include "ViewKit/PlainText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace ScanProgressTexts;

class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

using ScanProgressTextsTest = EnglishLocale;
using MapNoticeTextsTest = EnglishLocale;

QString name(const char* text) {
    return PlainText::fromName(QString::fromUtf8(text));
}

TEST_F(ScanProgressTextsTest, PillTextsByFolder) {
    struct Case {
        std::optional<std::string> folder;
        QString status;
        QString help;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Scanning folders\u2026"), QStringLiteral("Scanning folders")},
        {"/Volumes/Data/Projects/", "Scanning " + name("Projects") + "\u2026", name("/Volumes/Data/Projects/")},
        {"/", "Scanning " + name("/") + "\u2026", name("/")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pillStatusLine(c.folder), c.status);
        EXPECT_EQ(pillHelp(c.folder), c.help);
    }
    EXPECT_EQ(pillAccessibility(std::nullopt, 0, 0), "Scanning folders, 0 folders and 0 files measured");
    // Visible counts are grouped and always plural; spoken counts are plain digits.
    EXPECT_EQ(pillCountsLine(1, 1), "1 folders \u00B7 1 files");
    EXPECT_EQ(pillCountsLine(12345, 7), "12,345 folders \u00B7 7 files");
    EXPECT_EQ(pillAccessibility(std::string("/a"), 12345, 7), "Scanning " + name("a") + ", 12345 folders and 7 files measured");
}

TEST_F(ScanProgressTextsTest, ElapsedMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{0.9, "0:00"}, Case{7, "0:07"}, Case{59.9, "0:59"}, Case{60, "1:00"},
                          Case{754, "12:34"}, Case{3675, "61:15"}, Case{4503, "75:03"}, Case{-5, "0:00"}}) {
        EXPECT_EQ(elapsedText(elapsedSeconds(1000, 1000 + c.seconds)), c.text) << c.seconds;
    }
}

TEST_F(ScanProgressTextsTest, OverlayLinesUseTheSingularForOne) {
    EXPECT_EQ(overlayMeasuringLine(name("node_modules")), "Measuring " + name("node_modules") + "\u2026");
    EXPECT_EQ(overlayFoldersLine(0), std::nullopt);
    EXPECT_EQ(overlayFoldersLine(1), "1 folder visited");
    EXPECT_EQ(overlayFoldersLine(2), "2 folders visited");
    EXPECT_EQ(overlayFilesLine(0), "0 files scanned");
    EXPECT_EQ(overlayFilesLine(1), "1 file scanned");
    EXPECT_EQ(overlayFilesLine(12345), "12,345 files scanned");
}

TEST_F(MapNoticeTextsTest, NoticeTable) {
    struct Case {
        bool needsRefresh;
        int64_t unreadable;
        const char* title;
        const char* detail;
        bool badge;
        NoticeTone tone;
    };
    const char* counts = "12,345 folders \u00B7 1 files visited";
    for (const Case& c : {
             Case{true, 3, "Map changed", "Scan again for current sizes", true, NoticeTone::review},
             Case{true, 0, "Map changed", "Scan again for current sizes", true, NoticeTone::review},
             Case{false, 1, "Map ready with gaps", counts, true, NoticeTone::review},
             Case{false, 0, "Map ready", counts, false, NoticeTone::reclaim},
             Case{false, -2, "Map ready", counts, false, NoticeTone::reclaim},
         }) {
        const CompletionNoticeTexts texts = completionNoticeTexts(12345, 1, c.unreadable, c.needsRefresh);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.detail, c.detail);
        EXPECT_EQ(texts.badge, c.badge);
        EXPECT_EQ(texts.tone, c.tone);
    }
}

}  // namespace
