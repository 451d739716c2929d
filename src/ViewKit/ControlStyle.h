#pragma once
// The look of the standard controls, in the Theme's colours: push and tool buttons as rounded
// panels (a button marked prominent, ProminentButton, filled with its tint, and the default
// button with the accent), a menu button's chevron centred at its right end, check boxes as
// rounded squares filled with the accent when on, slim scroll bars with a capsule thumb and no
// arrow buttons (nor a panel in the corner where two meet), tool tips on the surface colour, the one keyboard focus ring (FocusRing) on
// every push button, tool button and check box, filled, bordered or flat (a filled button draws
// in clear of it, a check box keeps room for it around its box), the menu bar's title the keyboard
// is on highlighted as the pointer would, and the buttons of
// dialogs and message boxes without the toolkit's stock icons (a message box's own symbol is the
// application's). Everything else, and every metric of the controls' contents, is Fusion's.
// Colours are resolved while drawing, so the controls follow the appearance without being
// polished again. GUI thread only.

#include <QProxyStyle>

#include "ViewKit/Theme.h"

class QPushButton;

class ControlStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The fill of a prominent push button: the accent, or the tone of reclaiming space.
    enum class Tint { none, accent, reclaim };

    ControlStyle();

    // Installs a new ControlStyle as the application style (the application takes ownership) and
    // keeps tool tips in the Theme's colours.
    static void install();
    // Gives `button` the filled look in `tint` (ProminentButton::mark) without making it the
    // default, for an action that stands out but must not answer the Return key (none: the plain
    // look again).
    static void setProminent(QPushButton* button, Tint tint);
    // The fill of a bordered (not prominent) button at rest, under the pointer and pressed: what
    // its title is read against.
    static ThemeColor buttonFill(bool hovered = false, bool pressed = false);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    static void tintToolTips();
};
