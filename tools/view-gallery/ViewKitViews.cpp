// Gallery pictures of the view toolkit: mascots in each state, the copy button in both states,
// the menu-bar icon, every symbol, the fonts, the painting helpers and the node menu.

#include "Gallery.h"

#include "Platform/Clipboard.h"
#include "ViewKit/Theme.h"
#include "ViewKit/BrandPimmo.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/MenuBarPimmoIcon.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A clipboard that takes every text, so the copy button shows its feedback.
class FixtureClipboard final : public Clipboard {
public:
    // Returning true reports a successful copy, which the copy button needs in order to show its
    // feedback. The text is kept in `contents` and the desktop's clipboard is left alone.
    bool setPlainText(const std::string& text) override {
        contents = text;
        return true;
    }
    std::string contents;
};

// One static instance, since environments hold its address and the views made from them outlive
// the lambda that built them.
FixtureClipboard& fixtureClipboard() {
    static FixtureClipboard clipboard;
    return clipboard;
}

// Centres the widgets vertically, so views of different heights share a middle line. The layout
// makes the host their parent, and the host itself is returned without one.
QWidget* row(const std::vector<QWidget*>& widgets, int spacing = 16) {
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    return host;
}

// The text goes through PlainText and not QLabel::setText, whose default format guesses whether a
// string is rich text.
QLabel* caption(const QString& text) {
    auto* label = new QLabel;
    PlainText::setLabelText(label, text);
    label->setFont(ViewFonts::font(11, QFont::Medium, FontDesign::rounded));
    ThemeBinding::setColor(label, {QPalette::WindowText}, Theme::secondary());
    return label;
}

// Wraps a view and its caption in a new host that owns both. The view keeps its preferred size,
// because the centre alignment stops the layout from stretching it.
QWidget* captioned(QWidget* view, const QString& text) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    layout->addWidget(caption(text), 0, Qt::AlignHCenter);
    return host;
}

// Static so that the reference handed to the mascots stays valid after the picture's lambda
// returns. The artwork is loaded on the first call and reused.
const PimmoArtwork& missingArtwork() {
    static const PimmoArtwork artwork = PimmoArtwork::load(QString());
    return artwork;
}

// A null `artwork` selects the constructor that finds its own artwork; otherwise the given one is
// passed by reference and must outlive the mascots. The size doubles as the caption, so 16.0 reads
// "16".
QWidget* mascotRow(const PimmoArtwork* artwork) {
    std::vector<QWidget*> views;
    for (double size : {16.0, 24.0, 38.0, 64.0, 128.0}) {
        QWidget* mascot = artwork ? new PimmoMascot(size, *artwork) : new PimmoMascot(size);
        views.push_back(captioned(mascot, QString::number(size)));
    }
    return row(views, 24);
}

BrandPimmo* brand(const Gallery::Context& context, int count = 2) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    auto* view = new BrandPimmo(count, environment);
    // The view is given its preferred size at once because no layout has run yet. Callers ask for
    // `mascotSquare()` straight away, and that needs a real geometry.
    view->resize(view->sizeHint());
    return view;
}

GALLERY_WIDGET("pimmo-mascot", [](const Gallery::Context&) { return mascotRow(nullptr); });
// The same row and sizes as the picture above, so the two can be compared mascot by mascot.
GALLERY_WIDGET("pimmo-mascot-fallback", [](const Gallery::Context&) { return mascotRow(&missingArtwork()); });

// The top-bar mascot: at rest, leaning toward the pointer at each corner, and a pulse just
// after the count rose, a quarter of the way and nearly faded.
GALLERY_WIDGET("brand-pimmo",
               [](const Gallery::Context& context) {
                   std::vector<QWidget*> views;
                   views.push_back(captioned(brand(context), QStringLiteral("rest")));
                   // Offsets from the top left of the mascot's square. They lie evenly around (19,
                   // 19), so the four leans should mirror one another.
                   const std::pair<QPointF, const char*> pointers[] = {{{2, 2}, "top left"},
                                                                       {{36, 2}, "top right"},
                                                                       {{2, 36}, "bottom left"},
                                                                       {{36, 36}, "bottom right"}};
                   for (const auto& [pointer, name] : pointers) {
                       BrandPimmo* view = brand(context);
                       // The pointer position is handed to the view directly, in its own
                       // coordinates, so no real cursor has to move. The offset is added to the
                       // square's corner because the square need not start at the view's origin.
                       view->pointerAt(view->mascotSquare().topLeft() + pointer);
                       views.push_back(captioned(view, QString::fromLatin1(name)));
                   }
                   return row(views, 8);
               },
               {.at = 1.0});

GALLERY_WIDGET(
    "brand-pimmo-pulse",
    [](const Gallery::Context& context) {
        std::vector<QWidget*> views;
        // Each view's pulse starts at a different moment, so one picture shows three stages.
        const std::pair<double, const char*> stages[] = {{0.0, "rise"}, {0.12, "growing"}, {0.3, "fading"}};
        for (const auto& [age, name] : stages) {
            // Starts with a count of 1, so that the later change to 2 is a rise, which is what
            // sets off the pulse.
            BrandPimmo* view = brand(context, 1);
            // The delay is the moment of the picture less the wanted age: age 0.3 raises the count
            // at 0.15 s, age 0.12 at 0.33 s and age 0 at 0.45 s itself. The 0.45 must match `at`
            // below, or the pulses are caught at other ages. `view` is captured by value because
            // the callback runs after this loop pass has ended.
            context.timeline->postAfter(view, 0.45 - age, [view] { view->setSelectedSafeCount(2); });
            views.push_back(captioned(view, QString::fromLatin1(name)));
        }
        return row(views, 8);
    },
    {.at = 0.45});

GALLERY_WIDGET("scanning-pimmo",
               [](const Gallery::Context& context) {
                   ViewEnvironment environment;
                   environment.timeline = context.timeline;
                   std::vector<QWidget*> views;
                   // The captions state the time in words, so they must be changed together with
                   // `at` below.
                   views.push_back(
                       captioned(new ScanningPimmo(30, environment), QStringLiteral("30, 0.6 s in")));
                   views.push_back(
                       captioned(new ScanningPimmo(64, environment), QStringLiteral("64, 0.6 s in")));
                   return row(views, 24);
               },
               {.at = 0.6});

GALLERY_WIDGET("copy-button",
               [](const Gallery::Context& context) {
                   ViewEnvironment environment;
                   // Without a clipboard that accepts the text, the pressed button below would
                   // have no successful copy to show.
                   environment.clipboard = &fixtureClipboard();
                   environment.timeline = context.timeline;
                   auto* idle = new CopyFeedbackButton(QStringLiteral("Copy path"),
                                                       QStringLiteral("/home/pat/Projects"), {}, environment);
                   auto* copied = new CopyFeedbackButton(
                       QStringLiteral("Copy path"), QStringLiteral("/home/pat/Projects"), {}, environment);
                   // click() runs the button's handlers before it returns, so the copy is made
                   // while the picture is being set up and the feedback is then seen 0.5 s in.
                   copied->click();
                   // Holds a tag, an ampersand that Qt would take as a shortcut mark, and a %1
                   // that QString::arg would replace. All of them should appear as typed.
                   auto* literal = new CopyFeedbackButton(QStringLiteral("Copy <b>&%1"), QStringLiteral("x"),
                                                          {}, environment);
                   return row({captioned(idle, QStringLiteral("title")),
                               captioned(copied, QStringLiteral("after a press")),
                               captioned(literal, QStringLiteral("title with markup"))});
               },
               {.at = 0.5});

// The template image as drawn (black, on a light chip, as a menu bar would show it), then
// tinted as the tray shows it.
GALLERY_PAINTING("menubar-icon", QSize(430, 60), [](QPainter& painter, const Gallery::Context&) {
    // The light chip spans x from 0 to 200 and lies under the three untinted icons, which are
    // black and need a light ground.
    painter.fillPath(Painting::roundedRect(QRectF(0, 0, 200, 60), 8), QColor(236, 234, 242));
    // The icons start at x = 8, 50 and 94, each start being the last one plus the side plus 24.
    // The last icon ends at 134, well within the chip.
    double x = 8;
    for (double side : {18.0, 20.0, 40.0}) {
        // Subtracting half the side from 30 centres the icon in the 60 pixel height: a side of 18
        // starts at y = 21, a side of 40 at y = 10.
        MenuBarPimmoIcon::image().paint(&painter, QRect(int(x), int(30 - side / 2), int(side), int(side)));
        x += side + 24;
    }
    // Starts again to the right of the chip. The accent icons stand at 220 and 262, which leaves x
    // at 326 for the ink icon after the loop.
    x = 220;
    for (double side : {18.0, 40.0}) {
        MenuBarPimmoIcon::tinted(Theme::accent())
            .paint(&painter, QRect(int(x), int(30 - side / 2), int(side), int(side)));
        x += side + 24;
    }
    MenuBarPimmoIcon::tinted(Theme::ink()).paint(&painter, QRect(int(x), 10, 40, 40));
});

// Room for 4 columns of 310 and 27 rows of 30, that is 108 symbols. With more names the rows
// computed below exceed 27 and run off the bottom, so the 27 has to grow with the catalog.
GALLERY_PAINTING("symbols", QSize(4 * 310, 27 * 30), [](QPainter& painter, const Gallery::Context&) {
    const QStringList names = SymbolCatalog::names();
    painter.setFont(ViewFonts::font(11, QFont::Normal, FontDesign::monospaced));
    // Rounds up, so a partly filled last column still gets its place: 105 names give 27 rows, as
    // 108 do. With no names this is 0, but then the loop that divides by it does not run.
    const int rows = (names.size() + 3) / 4;
    for (int i = 0; i < names.size(); ++i) {
        // Fills column by column: with 27 rows, index 28 lands in column 1, row 1.
        const QPointF cell((i / rows) * 310.0, (i % rows) * 30.0);
        // Each symbol is drawn twice, larger in ink and then smaller in bold accent, to show both
        // weights side by side.
        SymbolCatalog::paint(painter, QRectF(cell.x(), cell.y() + 3, 22, 22), names[i], Theme::ink());
        SymbolCatalog::paint(painter, QRectF(cell.x() + 28, cell.y() + 5, 18, 18), names[i], Theme::accent(),
                             QFont::Bold);
        painter.setPen(QColor(Theme::secondary()));
        // The text starts at 54 and is 254 wide, so it ends at 308, just inside the 310 pixel
        // column. The name is measured with the painter's current font, which must be the one it
        // is drawn with.
        painter.drawText(QRectF(cell.x() + 54, cell.y(), 254, 28), Qt::AlignVCenter | Qt::AlignLeft,
                         ViewFonts::elidedMiddle(names[i], painter.font(), 254));
    }
});

GALLERY_PAINTING("fonts", QSize(760, 330), [](QPainter& painter, const Gallery::Context&) {
    struct Line {
        FontStyle style;
        const char* label;
    };
    const Line lines[] = {
        {{13, QFont::Normal, FontDesign::standard, false}, "standard 13 regular"},
        {{13, QFont::DemiBold, FontDesign::standard, false}, "standard 13 semibold"},
        {{13, QFont::DemiBold, FontDesign::standard, true}, "standard 13 semibold, monospaced digits"},
        {{12, QFont::Bold, FontDesign::rounded, true}, "rounded 12 bold"},
        {{22, QFont::Bold, FontDesign::rounded, true}, "rounded 22 bold"},
        {{29, QFont::ExtraBold, FontDesign::rounded, true}, "rounded 29 heavy"},
        {{11, QFont::Normal, FontDesign::monospaced, false}, "monospaced 11"},
        {{11, QFont::Medium, FontDesign::monospaced, false}, "monospaced 11 medium"},
    };
    double y = 0;
    for (const Line& line : lines) {
        const QFont font = ViewFonts::font(line.style);
        // Small fonts get at least 24 pixels, and larger ones grow with their size: 13 points give
        // 18.85, raised to 24, while 29 points give 42.05.
        const double height = std::max(24.0, line.style.points * 1.45);
        painter.setPen(QColor(Theme::secondary()));
        painter.setFont(ViewFonts::font(10, QFont::Medium));
        painter.drawText(QRectF(0, y, 250, height), Qt::AlignVCenter, QString::fromLatin1(line.label));
        painter.setPen(QColor(Theme::ink()));
        painter.setFont(font);
        // Narrow 1s next to wide 8s reveal whether the digits share one width. The dot, dash,
        // command sign and arrows show how the font, or its fallback, handles characters beyond
        // plain letters.
        painter.drawText(QRectF(260, y, 500, height), Qt::AlignVCenter,
                         QStringLiteral("111 888 · 4.2 GB — Tavrik ⌘ ← →"));
        y += height + 6;
    }
    // Shrink-to-fit with a floor, then middle elision.
    const QString path = QStringLiteral("/home/pat/Library/Developer/Xcode/DerivedData/Tavrik-abc/Build");
    // Starts at 12 points and may shrink to 0.8 of that, 9.6 points, before the text is shortened.
    // Font and text come back as a pair and must be used together, since the text was fitted for
    // that font.
    const ViewFonts::FittedText fitted =
        ViewFonts::fitted(path, ViewFonts::font(12, QFont::Normal, FontDesign::monospaced), 300, 0.8);
    painter.setFont(fitted.font);
    painter.drawText(QRectF(260, y, 300, 20), Qt::AlignVCenter, fitted.text);
    painter.setPen(QColor(Theme::secondary()));
    painter.setFont(ViewFonts::font(10, QFont::Medium));
    painter.drawText(QRectF(0, y, 250, 20), Qt::AlignVCenter, QStringLiteral("fitted to 300, floor 0.8"));
});

GALLERY_PAINTING("painting", QSize(640, 140), [](QPainter& painter, const Gallery::Context&) {
    const QRectF card(10, 10, 140, 90);
    // The shadow goes first, then the fill and then the border, so the surface covers the part of
    // the shadow that lies beneath it.
    Painting::drawShadow(painter, Painting::roundedRect(card, 12), QColor(0, 0, 0, 60), 10, QPointF(0, 4));
    painter.fillPath(Painting::roundedRect(card, 12), QColor(Theme::surface()));
    Painting::strokeInside(painter, Painting::roundedRect(card, 12), 1, QColor(Theme::border()));

    const QRectF pill(180, 40, 150, 30);
    // The same order as for the card, with no offset given for the shadow and a translucent accent
    // colour in place of black.
    Painting::drawShadow(painter, Painting::capsule(pill), Painting::withOpacity(Theme::accent(), 0.35), 6);
    painter.fillPath(Painting::capsule(pill), QColor(Theme::accentSoft()));
    Painting::strokeInside(painter, Painting::capsule(pill), 1.5, QColor(Theme::accent()));

    const QRectF ring(360, 15, 80, 80);
    // The solid band must come before the dashes: both follow the same ellipse, and the 6 pixel
    // band would hide the 2 pixel dashes if it were drawn last.
    Painting::strokeInside(painter, Painting::ellipse(ring), 6, QColor(Theme::accentSoft()));
    Painting::strokeInside(painter, Painting::ellipse(ring),
                           Painting::dashedPen(Theme::reclaim(), 2, {5, 3}));

    const QRectF tile(470, 15, 150, 80);
    painter.fillPath(Painting::roundedRect(tile, 8), QColor(Theme::categoryFill(DiskCategory::safe)));
    Painting::strokeInside(painter, Painting::roundedRect(tile, 8),
                           Painting::dashedPen(Theme::reclaim(), 2, {5, 3}));
});

GALLERY_WIDGET("node-menu", [](const Gallery::Context&) {
    // Static because the menus are given its address and are still in use after this lambda
    // returns.
    static FixtureClipboard clipboard;
    auto makeNode = [](const char* path, const char* name, bool folder, bool summary) {
        DiskNode node;
        node.path = path;
        node.name = name;
        node.isDirectory = folder;
        node.isSummary = summary;
        // The leading :: is needed because this lambda has the same name as the function it calls
        // and hides it.
        return ::makeNode(node);
    };
    std::vector<QWidget*> menus;
    // Judging by the captions, the first option flag marks a running scan and the second a node on
    // the ring. The file name again carries a tag, an ampersand and a %1, which menu texts must
    // show unchanged.
    const std::tuple<DiskNodePtr, NodeMenuOptions, const char*> cases[] = {
        {makeNode("/home/pat/<b>&%1.txt", "<b>&%1.txt", false, false), {false, true}, "file, ring"},
        {makeNode("/home/pat/Projects", "Projects", true, false), {true, false}, "folder, scanning"},
        {makeNode("/home/pat/__other", "Other", false, true), {false, false}, "grouped remainder"},
    };
    for (const auto& [node, options, name] : cases) {
        auto* menu = new QMenu;
        NodeContextMenu::populate(*menu, node, options, NodeMenuServices{&clipboard, nullptr, {}, {}});
        // A QMenu is a popup window by default. Plain widget flags make it an ordinary child that
        // the row can lay out and the picture can include.
        menu->setWindowFlags(Qt::Widget);
        // The size hint depends on the menu's actions, so it is taken after `populate`.
        menu->setFixedSize(menu->sizeHint());
        menus.push_back(captioned(menu, QString::fromLatin1(name)));
    }
    return row(menus, 24);
});

}  // namespace

namespace {

// Every button style the application draws, each as it looks with the keyboard focus: the focus
// ring around a prominent accent and reclaim fill (drawn in, clear of it), a bordered button, an
// icon tool button, a menu button, a check box with its title and a checked one without (the ring
// around the box), on the window background and on a card. (A borderless push button with
// the ring is pictured where it lives, in the developer cleanup's scope bar.)
class FocusedButtonStyles final : public QWidget {
public:
    // The child controls are never shown. They exist so that paintEvent can take sizes and style
    // options from real widgets, and then paint them all as focused, which Qt allows for only one
    // widget at a time.
    FocusedButtonStyles() {
        setFixedSize(760, 150);
        // Reached by Tab, as the buttons it pictures are.
        setFocusPolicy(Qt::TabFocus);
        const auto pushButton = [this](const QString& title, ControlStyle::Tint tint) {
            auto* button = new PushButton(title, this);
            ControlStyle::setProminent(button, tint);
            // Hidden explicitly, because Qt shows children along with their parent unless they
            // have been hidden by a call. A visible child would be drawn over the painted ones.
            button->hide();
            pushButtons_.push_back(button);
        };
        pushButton(QStringLiteral("Continue"), ControlStyle::Tint::accent);
        pushButton(QStringLiteral("Move selected to Trash"), ControlStyle::Tint::reclaim);
        pushButton(QStringLiteral("Done"), ControlStyle::Tint::none);
        icon_ = new ToolButton(this);
        icon_->setAutoRaise(true);
        icon_->setIcon(SymbolCatalog::qicon(QStringLiteral("magnifyingglass"), Theme::secondary(), Theme::secondary()));
        icon_->setIconSize(QSize(14, 14));
        icon_->hide();
        menu_ = new ToolButton(this);
        menu_->setAutoRaise(true);
        menu_->setText(QStringLiteral("All sizes"));
        // The empty menu is enough: having one makes Qt set the menu feature in the style option,
        // so the style can draw the button as a menu button.
        menu_->setMenu(new QMenu(menu_));
        menu_->setPopupMode(QToolButton::InstantPopup);
        menu_->hide();
        check_ = new CheckBox(this);
        check_->setText(QStringLiteral("Track daily"));
        check_->setChecked(true);
        check_->hide();
        // Gets no text, so the focus ring has the box alone to go around.
        bare_ = new CheckBox(this);
        bare_->setChecked(true);
        bare_->hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Tints the lower half, from y = 75 to 150. The rows start at 24 and 99, which is the same
        // distance from the top of their halves, so the two differ in background alone.
        painter.fillRect(QRectF(0, 75, width(), 75), Painting::withOpacity(Theme::accentSoft().resolved(), 0.35));
        for (const int top : {24, 99}) {
            int x = 16;
            // Returns the next rectangle and moves x on by its width plus a gap of 14: a control
            // 100 wide at x = 16 puts the next at 130. Since it has this side effect, it must be
            // called once per control, in drawing order.
            const auto next = [&](int width) {
                const QRect rect(x, top, width, 28);
                x += width + 14;
                return rect;
            };
            for (PushButton* button : pushButtons_) {
                QStyleOptionButton option = button->option();
                // The focus flags are added to the option alone, and the state the button reported
                // stays. State_KeyboardFocusChange tells the style that focus came from the
                // keyboard, which many styles require before they draw a ring.
                option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
                option.rect = next(button->sizeHint().width());
                style()->drawControl(QStyle::CE_PushButton, &option, &painter, button);
            }
            for (ToolButton* tool : {icon_, menu_}) {
                QStyleOptionToolButton option = tool->option();
                option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
                // The icon button gets a width of 28 to match the row's height, so it is square.
                // The menu button needs its own width for its text.
                option.rect = next(tool == icon_ ? 28 : tool->sizeHint().width());
                style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, tool);
            }
            for (CheckBox* box : {check_, bare_}) {
                QStyleOptionButton option = box->option();
                option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
                option.rect = next(box->sizeHint().width());
                // Replaces the 28 pixel height from `next` with the box's own, so the style lays
                // out the check box at its natural height from the top of the row.
                option.rect.setHeight(box->sizeHint().height());
                style()->drawControl(QStyle::CE_CheckBox, &option, &painter, box);
            }
        }
    }

private:
    // Exists because initStyleOption is protected in QPushButton. `option()` returns a fresh copy
    // that the caller can change without touching the button; the two classes below do the same
    // for their own option types.
    class PushButton final : public QPushButton {
    public:
        using QPushButton::QPushButton;
        QStyleOptionButton option() const {
            QStyleOptionButton made;
            initStyleOption(&made);
            return made;
        }
    };
    class ToolButton final : public QToolButton {
    public:
        using QToolButton::QToolButton;
        QStyleOptionToolButton option() const {
            QStyleOptionToolButton made;
            initStyleOption(&made);
            return made;
        }
    };
    class CheckBox final : public QCheckBox {
    public:
        using QCheckBox::QCheckBox;
        QStyleOptionButton option() const {
            QStyleOptionButton made;
            initStyleOption(&made);
            return made;
        }
    };

    // These are plain pointers because the widget, as Qt parent, deletes its children. The order
    // in the vector is the order in which the buttons are painted.
    std::vector<PushButton*> pushButtons_;
    ToolButton* icon_;
    ToolButton* menu_;
    CheckBox* check_;
    CheckBox* bare_;
};

}  // namespace

// The second argument finds the widget for the keyboard step, which works because the class
// accepts focus by Tab. It searches all widgets of the application for a visible one and returns
// null if there is none. dynamic_cast is used because the class has no Q_OBJECT macro, which
// qobject_cast would need.
GALLERY_WIDGET("focus-ring-button-styles", [](const Gallery::Context&) { return new FocusedButtonStyles; },
               Gallery::keyboard({}, []() -> QWidget* {
                   for (QWidget* widget : QApplication::allWidgets())
                       if (dynamic_cast<FocusedButtonStyles*>(widget) && widget->isVisible()) return widget;
                   return nullptr;
               }));
