#include <gtest/gtest.h>

#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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

TEST(PlainTextWidgets, ShortToolTipLinesStayWholeAndLongOnesWrap) {
    const auto linesAt = [](const QString& text, double width) {
        QTextDocument document;
        document.setHtml(PlainText::forToolTip(text));
        document.setTextWidth(width);
        document.documentLayout()->documentSize();  // lays the text out
        int lines = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    };
    const QString shortLine = QStringLiteral("fpcsrc · 0.2 GB · 22% of this view");
    const QString longLine = QStringLiteral("/home/pat/") + QString(120, QLatin1Char('a')) + QStringLiteral(" b c d e");
    EXPECT_EQ(linesAt(shortLine, 60), 1);                              // kept on one line however narrow
    EXPECT_EQ(linesAt(shortLine + QStringLiteral("\nsecond"), 60), 2);  // its own break still holds
    EXPECT_GT(linesAt(longLine, 200), 1);                             // a long one wraps at its spaces
}
