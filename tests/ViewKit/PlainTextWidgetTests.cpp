#include <gtest/gtest.h>

#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>

namespace {

const QString kName = QStringLiteral("<b>&%1 report</b>");

QString toolTipAsShown(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

}  // namespace

TEST(PlainTextWidgets, ANameWithMarkupShowsLiterallyInLabelToolTipMenuAndButton) {
    const QString text = QStringLiteral("Inspect ") + PlainText::fromName(kName);

    QLabel label;
    PlainText::setLabelText(&label, text);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), text);

    QWidget widget;
    PlainText::setToolTip(&widget, kName);
    EXPECT_EQ(toolTipAsShown(widget.toolTip()), kName);

    QMenu menu;
    QAction* action = PlainText::addMenuAction(&menu, text);
    EXPECT_EQ(QKeySequence::mnemonic(action->text()), QKeySequence());  // "&%" is no mnemonic
    QString shown = action->text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_EQ(shown, text);
    EXPECT_EQ(action->iconText(), text);
    EXPECT_EQ(toolTipAsShown(action->toolTip()), text);

    QPushButton button;
    PlainText::setButtonText(&button, kName);
    EXPECT_EQ(QKeySequence::mnemonic(button.text()), QKeySequence());
}

TEST(PlainTextWidgets, ALineBreakInANameStaysOnOneLine) {
    QLabel label;
    PlainText::setLabelText(&label, QStringLiteral("first\nsecond"));
    EXPECT_FALSE(label.text().contains(QLatin1Char('\n')));
    QMenu menu;
    EXPECT_FALSE(PlainText::addMenuAction(&menu, QStringLiteral("a\tb"))->text().contains(QLatin1Char('\t')));
}
