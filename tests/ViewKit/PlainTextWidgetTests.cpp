/*
 * Checks that text from outside, chiefly file names, is shown literally by the helpers and widgets
 * that put it on screen. Each test pushes a name or sentence through PlainText, a sheet widget or
 * an alert, then reads back what the widget holds and compares it with what a reader should see.
 * The early tests use fixed strings for markup, mnemonics, line breaks and tool tip wrapping. The
 * later two run over the shared list of hostile names and leave the judgement to the support
 * predicates. A tool tip may be stored as HTML, so it is turned back into visible text before it
 * is compared.
 */
#include <gtest/gtest.h>

#include "Support/HostileNames.h"
#include "Support/ReadingOrder.h"
#include "Platform/DisplayText.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// One name with three hazards: tags that rich text would render, an "&" that menus and buttons
// would take as a mnemonic, and a "%1" that QString::arg would fill in.
const QString kName = QStringLiteral("<b>&%1 report</b>");

// Makes the same guess Qt makes for a tool tip, rich or plain, so the result is what the reader
// sees. An escaped "&lt;b&gt;" comes back as "<b>", while real tags would vanish and fail the
// comparison.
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
    // The format matters as well as the text: under QLabel's default AutoText the same string
    // could be guessed to be rich text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), text);

    QWidget widget;
    PlainText::setToolTip(&widget, kName);
    EXPECT_EQ(toolTipAsShown(widget.toolTip()), kName);

    QMenu menu;
    QAction* action = PlainText::addMenuAction(&menu, text);
    EXPECT_EQ(QKeySequence::mnemonic(action->text()), QKeySequence());  // "&%" is no mnemonic
    // In a menu "&&" draws a single "&", so undoing the doubling gives the visible text: "&&%1"
    // reads as "&%1".
    QString shown = action->text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_EQ(shown, text);
    // Left unset, Qt derives the icon text and tool tip from the action's text and strips mnemonic
    // marks on the way, so both are checked apart from the text.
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
    // Qt's menus treat what follows a tab as the shortcut column, so a tab left in a name would
    // split it in two.
    EXPECT_FALSE(PlainText::addMenuAction(&menu, QStringLiteral("a\tb"))->text().contains(QLatin1Char('\t')));
}

TEST(PlainTextWidgets, ShortToolTipLinesStayWholeAndLongOnesWrap) {
    // Counts lines as laid out at the given width. Summing over blocks counts a break correctly
    // whether it starts a new block or only a new line within one.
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
    // The run of 120 letters has no space to wrap at, so the spaces near the end give the line its
    // places to break.
    const QString longLine = QStringLiteral("/home/pat/") + QString(120, QLatin1Char('a')) + QStringLiteral(" b c d e");
    EXPECT_EQ(linesAt(shortLine, 60), 1);                              // kept on one line however narrow
    EXPECT_EQ(linesAt(shortLine + QStringLiteral("\nsecond"), 60), 2);  // its own break still holds
    EXPECT_GT(linesAt(longLine, 200), 1);                             // a long one wraps at its spaces
}

// A name from disk placed into the texts of labels, one-line texts, paragraphs, tool tips, menu
// items, buttons, alerts and path cards shows its controls drawn: the words around it keep their
// order. A whole text that arrives with a name in it unset apart (a message from the Trash, a
// history entry) shows every control it holds as well.
TEST(PlainTextWidgets, HostileNamesShowTheirControlsWhereverTheyAreShown) {
    using tavrik::test::HostileName;
    using tavrik::test::actsOnNothing;
    using tavrik::test::readsInOrder;
    using tavrik::test::showsName;
    for (const HostileName& name : tavrik::test::hostileNames()) {
        SCOPED_TRACE(name.label);
        // The known words on both sides of the name reveal whether its controls reach beyond it.
        const QString text = QStringLiteral("Move ") + PlainText::fromBytes(name.bytes) + QStringLiteral(" to Trash");

        QLabel label;
        PlainText::setLabelText(&label, text);
        EXPECT_TRUE(showsName(label.text(), name));
        EXPECT_TRUE(readsInOrder(label.text()));
        // U+2069 closes a directional isolate. Finding it right before " to Trash" shows that the
        // name's isolate ends with the name and the words after it stand outside.
        EXPECT_TRUE(label.text().endsWith(QStringLiteral("\u2069 to Trash")));

        QWidget widget;
        PlainText::setToolTip(&widget, text);
        EXPECT_TRUE(showsName(toolTipAsShown(widget.toolTip()), name));
        QMenu menu;
        EXPECT_TRUE(showsName(PlainText::addMenuAction(&menu, text)->text(), name));
        QPushButton button;
        PlainText::setButtonText(&button, text);
        EXPECT_TRUE(showsName(button.text(), name));

        TextLine line(text, {12}, Theme::ink());
        EXPECT_TRUE(showsName(line.text(), name));
        EXPECT_TRUE(readsInOrder(line.text()));
        EXPECT_TRUE(showsName(line.accessibleText(), name));
        Paragraph paragraph(text, {12}, Theme::ink());
        EXPECT_TRUE(showsName(paragraph.text(), name));
        WrappedLines wrapped(text, {12}, Theme::ink(), 2);
        EXPECT_TRUE(showsName(wrapped.text(), name));

        // Made without a parent, so the unique_ptr is the alert's only owner.
        std::unique_ptr<QMessageBox> alert(AlertBoxes::make(
            nullptr, AlertSymbol::Kind::warning, QStringLiteral("Move Error"),
            QStringLiteral("Couldn\u2019t move ") + PlainText::fromBytes(name.bytes), text));
        EXPECT_TRUE(showsName(alert->text(), name));
        EXPECT_TRUE(showsName(alert->informativeText(), name));
        EXPECT_TRUE(readsInOrder(alert->informativeText()));
        // The detail can also be set after the alert is made, so this second way into the
        // informative text is checked too.
        AlertBoxes::setDetail(alert.get(), text);
        EXPECT_TRUE(showsName(alert->informativeText(), name));

        // A sentence written around a raw name (a Trash's message) acts on nothing either.
        const QString raw = QStringLiteral("Moved ") + DisplayText::fromBytes(name.bytes) + QStringLiteral(" away");
        // Here the name is not set apart, so no U+2069 is expected before " away"; the test asks
        // only that no control acts and that the order holds.
        PlainText::setLabelText(&label, raw);
        EXPECT_TRUE(actsOnNothing(label.text()));
        EXPECT_TRUE(readsInOrder(label.text()));
        EXPECT_TRUE(label.text().endsWith(QStringLiteral(" away")));
        Paragraph message(raw, {12}, Theme::ink());
        EXPECT_TRUE(actsOnNothing(message.text()));
        AlertBoxes::setDetail(alert.get(), raw);
        EXPECT_TRUE(actsOnNothing(alert->informativeText()));
    }
}

TEST(PathCardList, HostileNamesShowTheirControlsInPathsAndCopyAsTheirBytes) {
    using tavrik::test::HostileName;
    // Declared before the list, which is built on its view, so that it is destroyed after the
    // list.
    ViewTestEnvironment env;
    PathCardList list(PathCardList::confirmationStyle(), env.view());
    list.resize(900, 600);
    std::vector<PathCard> cards;
    for (const HostileName& name : tavrik::test::hostileNames()) {
        PathCard card;
        card.path = "/home/ada/Downloads/" + name.bytes;
        card.title = SheetParts::name(name.bytes);
        cards.push_back(card);
    }
    list.setCards(cards);
    list.show();
    // Rendering the list once makes it lay out and paint its cards before their lines and heights
    // are read.
    list.grab();
    for (size_t i = 0; i < cards.size(); ++i) {
        // Cards were added in the order of hostileNames(), so one index serves both.
        const HostileName& name = tavrik::test::hostileNames()[i];
        SCOPED_TRACE(name.label);
        // A long path may take several lines. Joining them with nothing between shows that
        // wrapping neither dropped nor added a character in the folder prefix or the name.
        const QString path = list.pathLines(static_cast<int>(i)).join(QString());
        EXPECT_TRUE(tavrik::test::showsName(path, name));
        EXPECT_TRUE(path.startsWith(QStringLiteral("/home/ada/Downloads/")));
        EXPECT_TRUE(tavrik::test::readsInOrder(path));
        EXPECT_TRUE(tavrik::test::showsName(list.cards()[i].title, name));
        // The height reported for a card must match the one its layout came to, also when drawn
        // controls change the text.
        EXPECT_EQ(list.cardHeight(static_cast<int>(i)), list.laidOutHeight(static_cast<int>(i)));
    }
}
