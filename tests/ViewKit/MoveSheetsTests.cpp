// The shared move sheets: whole paths that wrap and are never shortened, a list that paints only
// the cards in view, reveal buttons only on items that stayed, selecting and copying paths as
// their own bytes, and the frame's default button as a dialog sees it.

#include <gtest/gtest.h>

#include "ViewKit/MoveSheets.h"
#include "ViewKit/SheetHost.h"
#include "ViewTestEnvironment.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Long enough to need several lines at the widths used below, and plain ASCII, so any wrapping
// comes from its length alone.
const std::string kLong =
    "/home/pat/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/node_modules/.cache/x.bin";
// Markup, a line break, a direction override and a byte that is not UTF-8.
const std::string kHostile = "/tmp/<b>bold</b> & %1 \xE2\x80\xAEtxt\nline \xFF.zip";

std::vector<PathCard> cards(int count) {
    std::vector<PathCard> list;
    for (int i = 0; i < count; ++i) {
        PathCard card;
        card.path = "/home/pat/Music/album " + std::to_string(i) + "/track.flac";
        card.trailing = QStringLiteral("12 MB");
        list.push_back(card);
    }
    return list;
}

QPointF centre(const QRectF& rect) {
    return rect.center();
}

}  // namespace

TEST(PathCardList, PathsWrapWholeAndOnlyTheCardsInViewArePainted) {
    ViewTestEnvironment env;
    PathCardList list(PathCardList::confirmationStyle(), env.view());
    list.resize(300, 400);
    // With this many cards, painting the whole list would show plainly in the painted count. Card
    // 0 keeps a short path so that card 1 has something to be taller than.
    std::vector<PathCard> many = cards(5000);
    many[1].path = kLong;
    list.setCards(many);
    list.show();
    // Grabbing the widget renders it at once, so the painted count can be read without waiting for
    // the event loop.
    list.grab();

    const QStringList lines = list.pathLines(1);
    EXPECT_GT(lines.size(), 1) << "a long path wraps";
    // Joining the lines with nothing between them must give back the path, so wrapping may not add
    // a hyphen or an ellipsis, nor swallow a character at a break.
    EXPECT_EQ(lines.join(QString()), QString::fromStdString(kLong)) << "whole, never shortened";
    EXPECT_GT(list.cardRect(1).height(), list.cardRect(0).height());
    EXPECT_GT(list.lastPaintedCount(), 0);
    EXPECT_LT(list.lastPaintedCount(), 20);

    // At the far end the count must stay small too, so the cards above the view are skipped as
    // well as those below. The last card's bottom edge then meets the viewport's, which fails if
    // the scroll range and the card heights disagree.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    list.grab();
    EXPECT_LT(list.lastPaintedCount(), 20);
    EXPECT_NEAR(list.cardRect(4999).bottom(), list.viewport()->height(), 1) << "the last card ends the list";
}

TEST(PathCardList, EveryCardIsAsTallAsItsLaidOutPartsAndALineLimitCutsOnlyWhatIsShown) {
    ViewTestEnvironment env;
    // The cards differ in what can affect height: plain and wrapping ASCII, accents, other
    // scripts, bytes that are not UTF-8, a title, a detail line, and an outcome with trailing
    // text. Each one's cardHeight() must equal the height found by really laying it out.
    std::vector<PathCard> list(8);
    list[0].path = "/home/pat/a/node_modules";  // plain ASCII on one line: no layout needed
    list[1].path = kLong;                       // plain ASCII, wraps
    list[2].path = "/home/pat/M\xC3\xBAsica/caf\xC3\xA9";
    list[6].path = "/home/pat/\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82/e\xCC\x81/.venv";  // Cyrillic, a combining accent
    list[7].path = "/home/pat/\xE5\x86\x99\xE7\x9C\x9F/\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA/target";  // CJK, Hebrew
    list[3].path = kHostile;
    list[3].title = QStringLiteral("x.zip");
    list[4].path = "/home/pat/b";
    list[4].detail = QStringLiteral("Files inside this folder changed or could not be read. Scan again.");
    list[5] = PathCard::outcome(kLong, false, QStringLiteral("Moved to Trash"));
    list[5].trailing = QStringLiteral("1.5 GB");
    // Both path line settings are tried at a narrow and a wide width, because the height has to
    // agree whether or not a path wraps or is cut.
    for (const int lines : {0, 2}) {
        PathCardList::Style style = PathCardList::confirmationStyle();
        style.pathLines = lines;
        for (const int width : {260, 520}) {
            PathCardList cards(style, env.view());
            cards.resize(width, 900);
            cards.setCards(list);
            cards.show();
            for (int i = 0; i < static_cast<int>(list.size()); ++i)
                EXPECT_EQ(cards.cardHeight(i), cards.laidOutHeight(i)) << "card " << i << " at " << width;
            // The checks on cutting need a limit and a path too long for it, so they run only for
            // the limit of 2 at width 260.
            if (lines == 0 || width != 260) continue;
            // Cut to two lines, the last ending in "…"; a double-click still copies all of it.
            const QStringList shown = cards.pathLines(1);
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
            EXPECT_EQ(cards.pathLines(0).join(QString()), QStringLiteral("/home/pat/a/node_modules"));
            // Selection works on the path itself and not on the two visible lines, so the copy has
            // to equal the full string.
            cards.selectPath(1);
            cards.copySelection();
            ASSERT_FALSE(env.clipboard.texts.empty());
            EXPECT_EQ(env.clipboard.texts.back(), kLong);
        }
    }
}

TEST(PathCardList, OnlyItemsThatStayedCanBeRevealed) {
    ViewTestEnvironment env;
    PathCardList list(PathCardList::reportStyle(), env.view());
    list.resize(500, 400);
    // The second argument says whether the item was moved away. Only the middle card passes false,
    // so only it may offer a reveal button; an empty rectangle means there is none.
    list.setCards({PathCard::outcome("/gone/a", true, QStringLiteral("Moved to Trash")),
                   PathCard::outcome("/gone/b", false, QStringLiteral("It changed. Scan again."), QStringLiteral("b")),
                   PathCard::outcome("/gone/c", true, QStringLiteral("Moved to Trash"))});
    list.show();
    EXPECT_TRUE(list.revealRect(0).isEmpty());
    EXPECT_FALSE(list.revealRect(1).isEmpty());
    EXPECT_TRUE(list.revealRect(2).isEmpty());

    QSignalSpy revealed(&list, &PathCardList::revealed);
    // The card rectangles are in viewport coordinates, so the click goes to the viewport and not
    // to the list widget.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(list.revealRect(1)).toPoint());
    ASSERT_EQ(revealed.count(), 1);
    // The signal carries the path as a byte string, not as display text.
    EXPECT_EQ(revealed.front().front().value<std::string>(), "/gone/b");
    // Nothing is there any more: the nearest existing folder opens instead.
    EXPECT_EQ(env.fileManager.openedFolders, std::vector<std::string>{"/"});

    int buttons = 0;
    for (const AccessibleItem& item : list.accessibleItems()) {
        if (item.role != QAccessible::Button) continue;
        ++buttons;
        // The label names the item by the card's title, "b", rather than by its full path.
        EXPECT_EQ(item.label, "Show b in the file manager");
    }
    EXPECT_EQ(buttons, 1);
}

TEST(PathCardList, PathsAreSelectedAndCopiedAsTheirOwnBytes) {
    ViewTestEnvironment env;
    PathCardList list(PathCardList::confirmationStyle(), env.view());
    list.resize(500, 300);
    PathCard hostile;
    hostile.path = kHostile;
    PathCard plain;
    plain.path = "/home/pat/notes.txt";
    list.setCards({hostile, plain});
    list.show();

    // A double-click selects the whole path; copying gives its bytes, not the text shown for them.
    const QRectF first = list.cardRect(0);
    // The point lies 60 to the right of and 14 below the card's corner, which has to fall on the
    // path's text and not on the card's margin.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       QPoint(static_cast<int>(first.left() + 60), static_cast<int>(first.top() + 14)));
    EXPECT_EQ(list.selectedCard(), 0);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(env.clipboard.texts.size(), 1u);
    // The path holds a byte that is not valid UTF-8. A round trip through display text would
    // replace it, so equality shows that the copy came from the stored bytes.
    EXPECT_EQ(env.clipboard.texts.back(), kHostile);

    // A drag over part of a path copies that part.
    const QRectF second = list.cardRect(1);
    const double y = second.top() + 14;
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(static_cast<int>(second.left() + 38), int(y)));
    QTest::mouseMove(list.viewport(), QPoint(static_cast<int>(second.left() + 90), int(y)));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(static_cast<int>(second.left() + 90), int(y)));
    const QString part = list.selectedText();
    EXPECT_FALSE(part.isEmpty());
    EXPECT_TRUE(QString("/home/pat/notes.txt").contains(part)) << part.toStdString();
    // The whole path is 19 characters long, so a shorter selection proves that the drag took only
    // a part.
    EXPECT_LT(part.size(), 19);
    list.copySelection();
    EXPECT_EQ(env.clipboard.texts.back(), part.toStdString());

    // Copying by card index gives the whole path even though a partial selection is still in
    // place.
    list.copyPath(1);
    EXPECT_EQ(env.clipboard.texts.back(), "/home/pat/notes.txt");
}

TEST(MoveSheetFrame, ReturnPressesOnlyTheChosenDefaultInsideTheSheetDialog) {
    ViewTestEnvironment env;
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetHost host(&window);
    struct Case {
        const char* name;
        bool moveIsDefault;
        int expectedMoves;
    };
    // Both passes send the same key to the same buttons and differ only in whether a default was
    // named, so the result depends on that choice alone.
    for (const Case& c : {Case{"no default", false, 0}, Case{"move is the default", true, 1}}) {
        auto* sheet = new MoveSheetFrame(QSize(630, 550), 16, "Review", "1 copy", env.view());
        QPushButton* cancel = SheetParts::button("Cancel");
        QPushButton* move = SheetParts::button("Move 1 file to Trash");
        sheet->addButtonRow({cancel, nullptr, move}, c.moveIsDefault ? move : nullptr);
        int moves = 0;
        int cancels = 0;
        // The counters are captured by reference and last for one pass of the loop, so the buttons
        // must not be clicked after that pass ends.
        QObject::connect(move, &QPushButton::clicked, [&] { ++moves; });
        QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
        host.present("move", sheet, {});
        QDialog* dialog = host.sheet("move");
        ASSERT_NE(dialog, nullptr);
        cancel->setFocus();  // a focused auto-default button would take Return
        // The key goes to the dialog and not to the focused button, so it is QDialog's own
        // handling of its default button that answers.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_EQ(moves, c.expectedMoves) << c.name;
        EXPECT_EQ(cancels, 0) << c.name;
        EXPECT_EQ(sheet->title(), "Review");
        // The sheet is dismissed in each pass so that the next one can present its own under the
        // same name.
        host.dismiss("move");
    }
}
