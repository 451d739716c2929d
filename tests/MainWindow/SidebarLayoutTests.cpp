// The recommendations sidebar laid out in its real fonts with long names and paths: every row
// takes the list's width, shortens its texts (a path in the middle) and keeps its size and
// chevron in view; Tab through the rows scrolls the list up or down only, and a row reached by
// Tab from outside the list is brought into view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "MainWindow/Details/SidebarSections.h"
#include "MainWindow/RecommendationPanel.h"
#include "ViewKit/PlainText.h"
#include "Support/KeyboardAccess.h"

#include <memory>
#include <string>

namespace {

// Both texts are meant to be wider than the rows at the tested widths. The path's "/home/" start
// and ".mov" ending are matched again in the row test, so change them together.
constexpr const char* kLongTitle = "Derived data of the Client-Projects-Archive-2019-2024 build";
constexpr const char* kLongPath =
    "/home/ada/Videos/Holidays/2024-summer-trip-to-the-mountains/raw-footage/holiday-footage-part-1.mov";

Recommendation recommendation(const std::string& id, const std::string& title, RecommendationKind kind) {
    Recommendation r;
    r.id = id;
    r.title = title;
    r.subtitle = "~/.cache/" + id + "/and/a/subtitle/long/enough/to/be/shortened/as/well";
    r.bytes = 1'800'000'000;
    r.kind = kind;
    r.paths = {"/home/ada/" + id};
    return r;
}

// Six safe items, one review item and two files make the list taller than its view in a 560 pixel
// window, which the Tab tests depend on. Only the first safe item has the long title, so long and
// short rows are laid out together.
RecommendationPanelInputs longNames() {
    RecommendationPanelInputs in;
    in.scanGeneration = 1;
    for (int i = 0; i < 6; ++i)
        in.safe.push_back(recommendation("safe" + std::to_string(i), i == 0 ? kLongTitle : "npm cache",
                                         RecommendationKind::safe));
    in.review = {recommendation("review", kLongTitle, RecommendationKind::review)};
    // The sum of the six safe items, 6 × 1'800'000'000; it is not computed, so it has to follow
    // the loop's count and the size in recommendation().
    in.safeBytes = 10'800'000'000;
    in.reviewBytes = 1'800'000'000;
    in.largestFiles = {{kLongPath, 4'200'000'000}, {"/home/ada/small.iso", 900'000'000}};
    in.preview = RecommendationPanelRules::previewButton(0, 0, false, true, false);
    return in;
}

// The sidebar in a window of its own, `width` wide and `height` tall, showing `inputs`.
struct Sidebar {
    // Returns only after the window is exposed and active, because key presses and focus need an
    // active window, and after pending layout events have run. The checks are EXPECT because a
    // fatal assertion cannot be used in a constructor.
    Sidebar(int width, int height, const RecommendationPanelInputs& inputs) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new RecommendationPanel;
        layout->addWidget(panel);
        panel->setInputs(inputs);
        // A fixed size keeps long texts from widening the window, so content that is too wide has
        // to show up inside the list.
        window.setFixedSize(width, height);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QApplication::processEvents();
    }

    QScrollArea* list() const { return panel->list(); }
    // `widget`'s place in the list's viewport.
    QRect inViewport(const QWidget* widget) const {
        return {widget->mapTo(list()->viewport(), QPoint(0, 0)), widget->size()};
    }
    // Hidden rows are skipped, since their geometry need not be current. Rows merely scrolled out
    // of view still count as visible here.
    std::vector<HoverRow*> rows() const {
        std::vector<HoverRow*> shown;
        for (HoverRow* row : list()->widget()->findChildren<HoverRow*>())
            if (row->isVisible()) shown.push_back(row);
        return shown;
    }

    QWidget window;
    // Owned by the window, which becomes its parent through the layout.
    RecommendationPanel* panel = nullptr;
};

}  // namespace

TEST(SidebarLayout, EveryRowTakesTheListsWidthShortensItsTextsAndShowsItsSizeAndChevron) {
    // The same checks at two widths, since texts that fit at 390 may need shortening at 320.
    for (const int width : {390, 320}) {
        SCOPED_TRACE(width);
        Sidebar sidebar(width, 640, longNames());
        QScrollArea* list = sidebar.list();
        // A maximum of 0 means there is nowhere to scroll sideways.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list's content is wider than the list";
        const int shown = list->viewport()->width();
        ASSERT_FALSE(sidebar.rows().empty());
        for (HoverRow* row : sidebar.rows()) {
            const QRect place = sidebar.inViewport(row);
            EXPECT_GE(place.left(), 0) << row->objectName().toStdString();
            // QRect::right() is left + width - 1, so a row filling a 300 pixel viewport ends at
            // 299.
            EXPECT_LE(place.right(), shown - 1) << row->objectName().toStdString() << " reaches past the list";
            // Everything in the row (title, size, chevron or arrow) lies inside it.
            for (QWidget* part : row->findChildren<QWidget*>()) {
                // Asked relative to the row, so only parts hidden within the row itself are
                // skipped.
                if (!part->isVisibleTo(row)) continue;
                const QRect inRow(part->mapTo(row, QPoint(0, 0)), part->size());
                EXPECT_TRUE(row->rect().contains(inRow))
                    << part->metaObject()->className() << " of " << row->objectName().toStdString();
            }
            for (TextLine* line : row->findChildren<TextLine*>()) {
                if (!line->isVisibleTo(row) || line->text().isEmpty()) continue;
                // A size is never cut; a name or path is shortened, never clipped.
                if (line->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
                    // The fixed width policy is what tells a size from a name or path here; its
                    // shown text must equal the full text.
                    EXPECT_EQ(line->shownText(), line->text());
                }
                // Measures the text after shortening: if it were still wider than its line, the
                // end would be cut off without an ellipsis.
                EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->width())
                    << line->text().toStdString();
            }
        }
        // The long path keeps its start and its file name, with "…" between.
        bool pathShortened = false;
        // The flag stays false when no line carries the path, so a missing row fails as well as a
        // badly shortened one.
        for (TextLine* line : list->widget()->findChildren<TextLine*>()) {
            // Direction isolates are invisible characters that would make the comparison fail, so
            // they are stripped from the full and the shown text.
            if (PlainText::withoutIsolates(line->text()) != QString::fromUtf8(kLongPath)) continue;
            const QString shown = PlainText::withoutIsolates(line->shownText());
            pathShortened = shown.startsWith(QStringLiteral("/home/")) && shown.endsWith(QStringLiteral(".mov")) &&
                            shown.contains(QChar(0x2026));
        }
        EXPECT_TRUE(pathShortened);
    }
}

TEST(SidebarLayout, TabThroughTheRowsMovesTheListUpAndDownOnly) {
    Sidebar sidebar(390, 560, longNames());
    QScrollArea* list = sidebar.list();
    // The last tool tile comes just before the list in the Tab order, so the next Tab enters the
    // list.
    sidebar.panel->toolTiles().back()->setFocus(Qt::TabFocusReason);
    int reached = 0;
    for (int press = 0; press < 30; ++press) {
        tavrik::test::press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // Focus may leave the list within the 30 presses; those stops are not checked or counted.
        if (!focus || !list->widget()->isAncestorOf(focus)) continue;
        ++reached;
        EXPECT_EQ(list->horizontalScrollBar()->value(), 0) << "Tab onto " << focus->objectName().toStdString();
        const QRect place = sidebar.inViewport(focus);
        // Positions are relative to the viewport, so a negative top means that the widget starts
        // above the visible part.
        EXPECT_GE(place.top(), 0) << focus->objectName().toStdString() << " above the list's view";
        EXPECT_LE(place.bottom(), list->viewport()->height() - 1)
            << focus->objectName().toStdString() << " below the list's view";
    }
    // Without this count the loop would pass even if Tab never reached a row.
    EXPECT_GT(reached, 10);
}

TEST(SidebarLayout, TabFromAboveOntoAHeaderScrolledOutOfViewBringsItIntoView) {
    Sidebar sidebar(390, 560, longNames());
    QScrollArea* list = sidebar.list();
    // If the list could not scroll, the header would be in view from the start and the test would
    // prove nothing.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    // Scrolling to the very end moves the first header above the view before Tab reaches it.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    sidebar.panel->toolTiles().back()->setFocus(Qt::TabFocusReason);

    tavrik::test::press(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(list->widget()->isAncestorOf(focus)) << "Tab after the tool tiles goes to the list";
    // The first stop in the list is a section header, the one that was just scrolled away.
    EXPECT_EQ(focus->objectName(), QStringLiteral("header"));
    const QRect place = sidebar.inViewport(focus);
    EXPECT_GE(place.top(), 0);
    EXPECT_LE(place.bottom(), list->viewport()->height() - 1);
}
