/*
 * Checks the pure rules behind the crash report sheet by calling them directly, with no window,
 * manager or server. Each test passes plain values to the free functions of CrashReportSheetRules
 * and compares the returned text, count or flag. The two larger tests run through tables of rows
 * that share no state, so rows can be added or reordered freely. Their limits are counted in
 * characters as a reader sees them, not in QString code units.
 */
#include <gtest/gtest.h>

#include "Support/CrashReportSheetRules.h"

#include <QString>

using namespace CrashReportSheetRules;

TEST(CrashReportSheetRules, SendNeedsEightyCharactersAfterTrimming) {
    // One short of the limit, so whatever a row adds to it decides the result. With the accented e
    // it makes 80 characters; 78 letters and that e make 79 characters but 80 code units, which a
    // check on QString::size() would wrongly accept.
    const QString a79(79, QLatin1Char('a'));
    const QString e = QStringLiteral(u"e\u0301");  // one character of two code points
    struct Row {
        const char* name;
        QString text;
        // Overrides the length: the last row has 158 characters and still cannot be sent.
        bool sending;
        bool enabled;
    };
    const Row rows[] = {
        {"80 characters", a79 + QLatin1Char('b'), false, true},
        {"79 characters", a79, false, false},
        {"a combining accent counts once", a79 + e, false, true},
        {"... and is not two", QString(78, QLatin1Char('a')) + e, false, false},
        {"blanks and line breaks at the ends do not count", QStringLiteral(" \n\t") + a79 + QStringLiteral("\n \n"),
         false, false},
        {"blanks inside count", QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(39, QLatin1Char('a')),
         false, true},
        {"an emoji with a skin tone is one", a79 + QStringLiteral(u"\U0001F44D\U0001F3FD"), false, true},
        {"empty", QString(), false, false},
        {"while sending", a79 + a79, true, false},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed name tells which row failed.
    for (const Row& row : rows) EXPECT_EQ(canSend(row.text, row.sending), row.enabled) << row.name;
    EXPECT_EQ(trimmedCharacterCount(QStringLiteral("  ab\u0301c  ")), 3);
}

TEST(CrashReportSheetRules, ButtonsAndTitleFollowTheSubmission) {
    EXPECT_EQ(sendTitle(false), QStringLiteral("Send report"));
    EXPECT_EQ(sendTitle(true), QStringLiteral(u"Sending\u2026"));
    EXPECT_TRUE(canPutAside(false));
    EXPECT_FALSE(canPutAside(true));
}

// The report's own date and time in the user's conventions, not the time it is looked at.
TEST(CrashReportSheetRules, DateTextIsTheReportsAbbreviatedDateAndShortTime) {
    const Timestamp when = Timestamp(std::chrono::seconds(1'736'091'660));  // 2025-01-05 15:41:00 UTC
    const QString english = dateText(when, QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC"));
    EXPECT_TRUE(english.startsWith(QStringLiteral("Jan 5, 2025"))) << english.toStdString();
    // Only fragments are compared, because the blank before PM and the joining punctuation come
    // from Qt's locale data and may differ between Qt versions.
    EXPECT_TRUE(english.contains(QStringLiteral("3:41"))) << english.toStdString();
    // Berlin is one hour ahead of UTC in January, so 15:41 must read 16:41; this shows that the
    // zone argument is applied.
    const QString german = dateText(when, QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Europe/Berlin"));
    EXPECT_TRUE(german.contains(QStringLiteral("16:41"))) << german.toStdString();
    EXPECT_TRUE(german.contains(QStringLiteral("2025"))) << german.toStdString();
}

// A failed send's message takes a few lines whatever it holds; the service's own words are said
// to be its answer and cannot turn the sentence around them.
TEST(CrashReportSheetRules, ErrorTextIsAFewLinesAndNamesTheServicesAnswer) {
    const QChar ellipsis(0x2026);
    // U+2068 opens a directional isolate and U+2069 closes it, which also ends an override such as
    // U+202E left open inside.
    const auto isolated = [](const QString& text) {
        return QStringLiteral("The report service answered: ") + QChar(0x2068) + text + QChar(0x2069);
    };
    const QString words239 = QStringLiteral("abcdefghi ").repeated(24).trimmed();  // 239 characters
    const QString thumbs = QStringLiteral(u"\U0001F44D\U0001F3FD");  // one character of four code units
    struct Row {
        const char* name;
        QString message;
        bool fromService;
        QString shown;
    };
    // The cut counts characters first and then drops a trailing blank: 239 characters plus " abc"
    // make 243, the 240th is the blank, so 239 and the ellipsis remain. With 238 letters and three
    // thumbs there are 241 characters, so two thumbs stay whole.
    const Row rows[] = {
        {"a message of the application stays as it is", QStringLiteral("The request timed out."), false,
         QStringLiteral("The request timed out.")},
        {"the service's answer is said to be that", QStringLiteral("Too late."), true,
         isolated(QStringLiteral("Too late."))},
        {"an empty answer", QString(), true,
         QStringLiteral("The report service refused the report without saying why.")},
        {"its direction marks stay inside the isolate", QStringLiteral(u"\u202Eevil"), true,
         isolated(QStringLiteral(u"\u202Eevil"))},
        {"line breaks and runs of blanks become one blank", QStringLiteral(u"\n  one\r\n\n\ttwo  \u2028three \n"),
         false, QStringLiteral("one two three")},
        {"239 characters are whole", words239, false, words239},
        {"240 characters are whole", words239 + QLatin1Char('x'), false, words239 + QLatin1Char('x')},
        {"more are cut after 240, without a blank before the cut", words239 + QStringLiteral(" abc"), false,
         words239 + ellipsis},
        {"a character of several code points is never cut in two",
         words239.left(238) + thumbs + thumbs + thumbs, false, words239.left(238) + thumbs + thumbs + ellipsis},
    };
    for (const Row& row : rows) EXPECT_EQ(errorText(row.message, row.fromService), row.shown) << row.name;
}
