#include <gtest/gtest.h>

#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <memory>

namespace {

QStyleOptionSlider verticalBar(int minimum, int maximum, int pageStep, int position, int length) {
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, 14, length);
    bar.orientation = Qt::Vertical;
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.pageStep = pageStep;
    bar.sliderPosition = position;
    bar.sliderValue = position;
    bar.state = QStyle::State_Enabled;
    return bar;
}

}  // namespace

TEST(ControlStyle, ScrollBarIsAllTrackAndThumb) {
    ControlStyle style;
    struct Case {
        int maximum, pageStep, position, length;
        int thumbTop, thumbLength;
    };
    const int minimumThumb = style.pixelMetric(QStyle::PM_ScrollBarSliderMin);
    const Case cases[] = {
        {100, 100, 0, 200, 0, 100},      // half the content visible, at the top
        {100, 100, 100, 200, 100, 100},  // at the bottom the thumb ends with the bar
        {100, 100, 50, 200, 50, 100},
        {1'000'000, 10, 1'000'000, 200, 200 - minimumThumb, minimumThumb},  // never thinner than the minimum
    };
    for (const Case& c : cases) {
        const QStyleOptionSlider bar = verticalBar(0, c.maximum, c.pageStep, c.position, c.length);
        const auto part = [&](QStyle::SubControl sub) { return style.subControlRect(QStyle::CC_ScrollBar, &bar, sub); };
        SCOPED_TRACE(c.position);
        EXPECT_TRUE(part(QStyle::SC_ScrollBarAddLine).isEmpty());
        EXPECT_TRUE(part(QStyle::SC_ScrollBarSubLine).isEmpty());
        EXPECT_EQ(part(QStyle::SC_ScrollBarGroove), bar.rect);
        const QRect thumb = part(QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(thumb.top(), c.thumbTop);
        EXPECT_EQ(thumb.height(), c.thumbLength);
        // The pages and the thumb tile the track.
        EXPECT_EQ(part(QStyle::SC_ScrollBarSubPage).height() + thumb.height() +
                      part(QStyle::SC_ScrollBarAddPage).height(),
                  c.length);
    }
    // The bar's ends are track, not arrow buttons.
    const QStyleOptionSlider bar = verticalBar(0, 100, 100, 0, 200);
    EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(7, 198)), QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(7, 2)), QStyle::SC_ScrollBarSlider);
}

TEST(ControlStyle, DraggingTheThumbToTheEndReachesTheEnd) {
    ControlStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    bar.resize(14, 200);
    bar.show();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(7, 50));
    QTest::mouseMove(&bar, QPoint(7, 160));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(7, 160));
    EXPECT_EQ(bar.value(), 100);
}

TEST(ControlStyle, MenuButtonMakesRoomForItsChevron) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ControlStyle style;
    QMenu menu;
    menu.addAction(QStringLiteral("Home"));
    QToolButton plainLook;
    QToolButton ownLook;
    for (QToolButton* button : {&plainLook, &ownLook}) {
        button->setText(QStringLiteral("Locations"));
        button->setMenu(&menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    plainLook.setStyle(fusion.get());
    ownLook.setStyle(&style);
    EXPECT_GT(ownLook.sizeHint().width(), plainLook.sizeHint().width());

    // A button a style sheet dresses keeps the sheet's indicator and size.
    QToolButton sheeted;
    sheeted.setText(QStringLiteral("Locations"));
    sheeted.setMenu(&menu);
    sheeted.setPopupMode(QToolButton::InstantPopup);
    sheeted.setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    sheeted.setStyle(&style);
    EXPECT_LE(sheeted.sizeHint().width(), ownLook.sizeHint().width());
}

// The application starts in the dark appearance (the desktop's palette is dark before anything
// of Tavrik reads it): a tool tip is ink on the surface colour, as in the light appearance.
TEST(ControlStyle, ToolTipsAreInkOnTheSurfaceInTheAppearanceTheApplicationStartsIn) {
    const QPalette original = QApplication::palette();
    QApplication::setPalette(AppearancePalette::make(Appearance::dark));
    ControlStyle::install();
    ASSERT_EQ(Theme::appearance(), Appearance::dark);
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    QToolTip::showText(widget.mapToGlobal(QPoint(20, 20)), QStringLiteral("/home/pat/Movies · 14 GB"), &widget);
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->palette().color(QPalette::Active, tip->foregroundRole()), Theme::ink().resolved(Appearance::dark));
    EXPECT_EQ(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText),
              Theme::ink().resolved(Appearance::dark));
    QToolTip::hideText();
    QApplication::setPalette(original);
}

namespace {

// `draw` with `option` into a transparent picture of the option's size, at density 1.
template <typename Draw>
QImage drawn(const QSize& size, Draw draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

bool isRing(const QImage& image, QPoint point) {
    const QColor pixel = image.pixelColor(point);
    const QColor ring = FocusRing::colour();
    return pixel.alpha() > 200 && std::abs(pixel.red() - ring.red()) < 24 && std::abs(pixel.green() - ring.green()) < 24 &&
           std::abs(pixel.blue() - ring.blue()) < 24;
}

}  // namespace

// A check box without a title, checked (its box filled with the accent), looks other with the
// keyboard focus than without: the ring stands around the box with a gap between them, so the
// ring does not merge into the box.
TEST(ControlStyle, AFocusedCheckedBoxWithoutATitleShowsTheRingClearOfItsBox) {
    ControlStyle style;
    QCheckBox box;
    box.setStyle(&style);
    box.setChecked(true);
    const QSize size = box.sizeHint();
    QStyleOptionButton option;
    option.initFrom(&box);
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled | QStyle::State_On;
    const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    ASSERT_GE(indicator.left(), 4) << "room for the ring around the box";
    ASSERT_GE(indicator.top(), 4);
    ASSERT_LE(indicator.right(), size.width() - 5);
    ASSERT_LE(indicator.bottom(), size.height() - 5);
    const QImage plain = drawn(size, [&](QPainter& painter) { style.drawControl(QStyle::CE_CheckBox, &option, &painter, &box); });
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    const QImage focused = drawn(size, [&](QPainter& painter) { style.drawControl(QStyle::CE_CheckBox, &option, &painter, &box); });
    EXPECT_NE(plain, focused);
    // Left of the box's middle: the ring 3 to 4 points out, the gap 1 to 2 points out.
    const int middle = indicator.center().y();
    EXPECT_TRUE(isRing(focused, QPoint(indicator.left() - 4, middle)));
    EXPECT_FALSE(isRing(plain, QPoint(indicator.left() - 4, middle)));
    EXPECT_LT(focused.pixelColor(indicator.left() - 2, middle).alpha(), 40) << "the gap shows what lies beneath";
    EXPECT_TRUE(isRing(focused, QPoint(indicator.center().x(), indicator.bottom() + 4)));
}

// A filled button (the accent, the reclaim colour) draws its fill in while it holds the ring, so
// the 2-point ring stands on its own with a gap of what lies beneath between it and the fill; a
// bordered button keeps its size under the ring.
TEST(ControlStyle, AFocusedFilledButtonDrawsItsFillInClearOfTheRing) {
    ControlStyle style;
    for (const ControlStyle::Tint tint : {ControlStyle::Tint::accent, ControlStyle::Tint::reclaim}) {
        QPushButton button(QStringLiteral("Continue"));
        button.setStyle(&style);
        ControlStyle::setProminent(&button, tint);
        const QSize size(120, 30);
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.rect = QRect(QPoint(0, 0), size);
        option.state = QStyle::State_Enabled;
        const QImage plain =
            drawn(size, [&](QPainter& painter) { style.drawControl(QStyle::CE_PushButton, &option, &painter, &button); });
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        const QImage focused =
            drawn(size, [&](QPainter& painter) { style.drawControl(QStyle::CE_PushButton, &option, &painter, &button); });
        const int y = size.height() / 2;
        SCOPED_TRACE(tint == ControlStyle::Tint::accent ? "accent" : "reclaim");
        EXPECT_GT(plain.pixelColor(3, y).alpha(), 200) << "at rest the fill reaches the edge";
        EXPECT_TRUE(isRing(focused, QPoint(1, y)));
        EXPECT_LT(focused.pixelColor(3, y).alpha(), 40) << "a gap between the ring and the fill";
        EXPECT_GT(focused.pixelColor(7, y).alpha(), 200) << "then the fill";
        EXPECT_FALSE(isRing(focused, QPoint(3, y)));
    }
}

// The menu bar's title the keyboard is on (a lone Alt) is drawn highlighted before its menu opens.
TEST(ControlStyle, TheMenuBarsTitleTheKeyboardIsOnIsHighlighted) {
    ControlStyle style;
    QMenuBar bar;
    bar.setStyle(&style);
    QStyleOptionMenuItem item;
    item.initFrom(&bar);
    item.rect = QRect(0, 0, 60, 24);
    item.text = QStringLiteral("&File");
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.state = QStyle::State_Enabled;
    const QImage plain = drawn(item.rect.size(), [&](QPainter& painter) { style.drawControl(QStyle::CE_MenuBarItem, &item, &painter, &bar); });
    item.state |= QStyle::State_Selected;
    const QImage selected = drawn(item.rect.size(), [&](QPainter& painter) { style.drawControl(QStyle::CE_MenuBarItem, &item, &painter, &bar); });
    EXPECT_NE(plain.pixelColor(4, 12), selected.pixelColor(4, 12)) << "a highlight behind the title";
    EXPECT_EQ(plain.pixelColor(0, 0), selected.pixelColor(0, 0)) << "inside the item's own place";
}

// Where a scroll area shows both bars, the square between their ends is left to what lies under
// the area, as the slim bars' tracks are: no panel of the toolkit's own there, in any appearance.
TEST(ControlStyle, TheCornerBetweenTwoScrollBarsShowsWhatLiesUnder) {
    ControlStyle style;
    const QColor under(255, 0, 255);
    QWidget page;
    page.setStyle(&style);
    QPalette pagePalette = page.palette();
    pagePalette.setColor(QPalette::Window, under);
    page.setPalette(pagePalette);
    page.setAutoFillBackground(true);
    page.resize(240, 160);
    auto* editor = new QPlainTextEdit(&page);
    editor->setStyle(&style);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A clear page under the text, and a window colour of its own a panel would be filled with.
    QPalette editorPalette = editor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    editorPalette.setColor(QPalette::Window, QColor(0, 160, 0));
    editor->setPalette(editorPalette);
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("frame %1 ").arg(i).repeated(12);
    editor->setPlainText(lines.join(QLatin1Char('\n')));
    editor->setGeometry(10, 10, 220, 140);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(editor->verticalScrollBar()->isVisible());
    ASSERT_TRUE(editor->horizontalScrollBar()->isVisible());

    const QImage picture = page.grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QRect corner(editor->verticalScrollBar()->mapTo(&page, QPoint(0, 0)).x(),
                       editor->horizontalScrollBar()->mapTo(&page, QPoint(0, 0)).y(),
                       editor->verticalScrollBar()->width(), editor->horizontalScrollBar()->height());
    ASSERT_FALSE(corner.isEmpty());
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x) {
            const QColor seen = picture.pixelColor(int(x * scale), int(y * scale));
            ASSERT_EQ(seen.rgb(), under.rgb()) << "at " << x - corner.left() << "," << y - corner.top()
                                               << " of the corner: " << seen.name().toStdString();
        }
    }
}
