#include <gtest/gtest.h>

#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/Theme.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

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
