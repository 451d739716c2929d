#include <gtest/gtest.h>

#include "ViewKit/PlainText.h"

#include <QTextDocument>

namespace {

const QString kFsi = QString(PlainText::kFirstStrongIsolate);
const QString kPdi = QString(PlainText::kPopDirectionalIsolate);

}  // namespace

TEST(PlainText, NamesKeepMarkupAmpersandsAndArgumentsAsTheyAre) {
    const QString name = QStringLiteral("<b>&%1 x</b>");
    EXPECT_EQ(PlainText::fromName(name), kFsi + name + kPdi);
    EXPECT_EQ(PlainText::forLabel(name), name);
    EXPECT_EQ(PlainText::forMenu(name), QStringLiteral("<b>&&%1 x</b>"));
    EXPECT_EQ(PlainText::forMenu(QStringLiteral("a && b")), QStringLiteral("a &&&& b"));

    // Qt takes the tool tip as rich text, and that rich text reads back as the name.
    const QString toolTip = PlainText::forToolTip(name);
    EXPECT_TRUE(Qt::mightBeRichText(toolTip));
    QTextDocument document;
    document.setHtml(toolTip);
    EXPECT_EQ(document.toPlainText(), name);
    EXPECT_EQ(PlainText::forToolTip(QString()), QString());

    // A tip keeps its own line breaks and shows every other control, also one outside a name's
    // isolates, so no override turns the words around.
    document.setHtml(PlainText::forToolTip(QStringLiteral("Needs attention\nnothing\u202Eexe.jpg\u001B")));
    EXPECT_EQ(document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')),
              QStringLiteral("Needs attention\nnothing\u2039RLO\u203Aexe.jpg\u241B"));
}

TEST(PlainText, ControlCharactersBecomeVisibleAndDirectionStaysInsideTheName) {
    const QString name = QStringLiteral("a\nb\tc") + QChar(0x7F) + QChar(0x85) + QChar(0x0);
    EXPECT_EQ(PlainText::withVisibleControls(name), QStringLiteral("a\u240Ab\u2409c\u2421\uFFFD\u2400"));
    EXPECT_EQ(PlainText::forLabel(name).count(QLatin1Char('\n')), 0);
    EXPECT_EQ(PlainText::forMenu(QStringLiteral("x\ty")), QStringLiteral("x\u2409y"));  // no shortcut column

    // A right-to-left override in a name is shown, not applied, and the name ends with its isolate.
    const QString spoof = QStringLiteral("invoice\u202Efdp.exe");
    const QString text = QStringLiteral("Inspect ") + PlainText::fromName(spoof) + QStringLiteral(" now");
    EXPECT_TRUE(text.endsWith(kPdi + QStringLiteral(" now")));
    EXPECT_TRUE(text.contains(kFsi + QStringLiteral("invoice\u2039RLO\u203Afdp.exe") + kPdi));
    EXPECT_EQ(PlainText::visibleName(spoof), QStringLiteral("invoice\u2039RLO\u203Afdp.exe"));
    // The whole text of a label keeps the isolate that sets the name apart.
    EXPECT_EQ(PlainText::forLabel(text), text);
    EXPECT_EQ(PlainText::forLabel(QStringLiteral("Move ") + spoof), QStringLiteral("Move invoice\u2039RLO\u203Afdp.exe"));

    // Bytes that are not UTF-8 show as replacement characters rather than vanishing.
    EXPECT_EQ(PlainText::fromBytes("caf\xE9"), kFsi + QStringLiteral("caf\uFFFD") + kPdi);
}

// What a screen reader is given: the app's own words lose their isolates, a "·" between figures
// and a trailing "…"; a name is read as it is, so that "report…" is not "report" and the path
// ".../a · b/copy.bin" is not the other path ".../a, b/copy.bin".
TEST(PlainText, SpokenTextRewritesOnlyTheAppsOwnWords) {
    const auto name = [](const char* text) { return PlainText::fromName(QString::fromUtf8(text)); };
    const struct {
        QString shown;
        QString spoken;
    } cases[] = {
        {QStringLiteral("1 selected \u00B7 3 MB"), QStringLiteral("1 selected, 3 MB")},
        {QStringLiteral("Opening saved map\u2026"), QStringLiteral("Opening saved map")},
        {QStringLiteral("Copying\u2026\nStep 2"), QStringLiteral("Copying\nStep 2")},
        {name("report\u2026"), QStringLiteral("report\u2026")},
        {name("a \u00B7 b"), QStringLiteral("a \u00B7 b")},
        {name("/home/pat/hostile/a \u00B7 b/copy.bin") + QStringLiteral(" \u00B7 4 KB"),
         QStringLiteral("/home/pat/hostile/a \u00B7 b/copy.bin, 4 KB")},
        {QStringLiteral("Measuring ") + name("report\u2026") + QStringLiteral("\u2026"),
         QStringLiteral("Measuring report\u2026")},
        {QStringLiteral("Moved ") + name("x") + QStringLiteral(" \u00B7 ") + name("y \u00B7 z"),
         QStringLiteral("Moved x, y \u00B7 z")},
        // Direction controls inside a name are read as the app shows them.
        {name("evil\u202Egpj.exe"), QStringLiteral("evil\u2039RLO\u203Agpj.exe")},
        // A stray isolate of the app's own text goes; an unclosed one leaves the rest as words.
        {kFsi + QStringLiteral("a \u00B7 b"), QStringLiteral("a, b")},
        // Controls never reach speech as they are: inside a name set apart without being shown,
        // nor in the words around it, whose own line breaks stay.
        {QStringLiteral("Can\u2019t map ") + kFsi + QStringLiteral("nothing\u202Eexe.jpg\nx\u001B") + kPdi +
             QStringLiteral(".\nScan again\u001B"),
         QStringLiteral("Can\u2019t map nothing\u2039RLO\u203Aexe.jpg\u240Ax\u241B.\nScan again\u241B")},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainText::spoken(c.shown), c.spoken) << c.shown.toStdString();
    EXPECT_EQ(PlainText::spokenName(QStringLiteral("report\u2026")), QStringLiteral("report\u2026"));
    EXPECT_EQ(PlainText::spokenName(QStringLiteral("a \u00B7 b")), QStringLiteral("a \u00B7 b"));
    EXPECT_EQ(PlainText::spokenName(QStringLiteral("x\u202Ey")), QStringLiteral("x\u2039RLO\u203Ay"));
}
