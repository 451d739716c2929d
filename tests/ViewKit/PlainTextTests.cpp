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
