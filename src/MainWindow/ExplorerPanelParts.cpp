/*
 * Draws and runs the self-painted controls of the explorer card: buttons, match chips, the folder
 * trail, stacked canvas pages, the folder change, the switch and search frames, and the category
 * legend. Data comes in through setters such as setMatches, setTrail and setRows, which keep a
 * copy, rebuild or retarget what changed and ask for a repaint; choices and sizes come largely
 * from ExplorerRules. User actions leave through optional callbacks (onOpen, onGoTo, onClick,
 * onHover), each tested before it is called. The animated parts share one pattern: a value gets a
 * target at the view timeline's current time, the AnimationDriver is refreshed after that, and
 * painting samples the value again. Widths are computed once for layout and again for painting, so
 * the two calculations have to stay in step.
 */
#include "MainWindow/ExplorerPanelParts.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/Theme.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/SearchHighlightedName.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/DressedToolButton.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewTimeline.h"
#include "ViewKit/Painting.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/PointerHover.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

namespace ExplorerParts {

namespace {

QColor colour(const ThemeColor& c, double opacity = 1) { return Painting::withOpacity(c, opacity); }

QString compactSize(int64_t bytes) { return QString::fromStdString(SizeText::string(bytes, true)); }

// The widest a chip's name may be drawn. chipWidth() and the chip's painter both clamp to it, so
// the size text starts where the chip has left room for it.
constexpr double kChipNameWidth = 90;
// Menu items show a path or name at most this wide, shortened in the middle.
constexpr double kMenuTextWidth = 480;

// Measured in the menu's own font, since that is the font the item is drawn in; a font set on the
// menu later would make the shortening wrong.
QString menuText(const QString& text, const QMenu* menu) {
    return ViewFonts::elidedMiddle(text, menu->font(), kMenuTextWidth);
}
// Also the fixed height of the whole row, which is why arrange() can place every control at y = 0.
constexpr int kChipHeight = 24;
// The gap before each chip and before the "more" button. rowWidth() and arrange() both count with
// it, so a line that was judged to fit is laid out at the width that was judged.
constexpr int kRowSpacing = 7;

// The letter spacing is part of the text's width, so the caption has to be measured with this font
// and not with a plain one of the same size.
QFont captionFont() {
    QFont font = ViewFonts::font(9, QFont::Bold, FontDesign::rounded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return font;
}
QFont chipFont() { return ViewFonts::font(10, QFont::Medium); }

}  // namespace

// --- Button

Button::Button(Painter painter, QWidget* parent) : QAbstractButton(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not take the keyboard, so clicking one leaves the
    // focus where it was, for example in the search field.
    setFocusPolicy(Qt::TabFocus);
}

// The whole look of the button, its text and symbol included, lives in this function, so a change
// of look means handing over a new one and repainting.
void Button::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

bool Button::event(QEvent* event) {
    // A shortcut acts at once, as the menu command it stands for would, rather than after the
    // pressed look of an animated click; a disabled button gets no shortcut at all.
    if (event->type() == QEvent::Shortcut) {
        click();
        return true;
    }
    return QAbstractButton::event(event);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the painter function runs, so that a disabled button fades as a whole without the
    // function having to know about it.
    if (!isEnabled()) painter.setOpacity(0.4);
    if (painter_) painter_(painter, *this);
    if (FocusRing::shows(this)) {
        // The painter function may have left another opacity behind, and the ring has to show in
        // full. Without a radius of its own the ring is a capsule: a button 24 high gets a radius
        // of 12.
        painter.setOpacity(1);
        FocusRing::paint(painter, QRectF(rect()), focusRadius_.value_or(height() / 2.0));
    }
}

void Button::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
    // Called last: whatever the callback rebuilds, nothing of this event is still to run on the
    // button.
    if (onHover) onHover(true);
}

void Button::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
    if (onHover) onHover(false);
}

// --- MatchesRow

MatchesRow::MatchesRow(QWidget* parent) : QWidget(parent) {
    // Takes the width it is offered and may be squeezed down to nothing (see minimumSizeHint);
    // arrange() then picks a shorter form for the width it got.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kChipHeight);
    // This button and the compact one are made once and kept, with their menus. arrange() shows at
    // most one of them and fills its menu then.
    more_ = new DressedToolButton(this);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setAutoRaise(true);
    more_->setFont(chipFont());
    more_->setToolTip(QStringLiteral("More matching names"));
    more_->setMenu(new QMenu(more_));
    // The style sheet holds the accent colour as text, so it has to be written again for a new
    // theme; it would not follow by itself.
    ThemeBinding::follow(more_, [this] {
        more_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 0 4px; } "
                                            "QToolButton::menu-indicator { image: none; width: 0; }")
                                 .arg(QColor(Theme::accent()).name()));
    });
    compact_ = new DressedToolButton(this);
    compact_->setPopupMode(QToolButton::InstantPopup);
    compact_->setAutoRaise(true);
    compact_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    compact_->setFont(ViewFonts::font(10, QFont::DemiBold));
    compact_->setToolTip(QStringLiteral("Show matching files and folders"));
    compact_->setMenu(new QMenu(compact_));
    compact_->setIcon(SymbolCatalog::qicon(QStringLiteral("sparkle.magnifyingglass"), Theme::accent(), Theme::secondary()));
    ThemeBinding::follow(compact_, [this] {
        compact_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; } "
                                               "QToolButton::menu-indicator { image: none; width: 0; }")
                                    .arg(QColor(Theme::accent()).name()));
    });
    more_->hide();
    compact_->hide();
}

// Adds up what the chip's painter walks through: 9 margin, 10 symbol, 5 gap, the name, 5 gap, the
// size text, 9 margin. A name 60 wide with a size 30 wide gives 128; a name 200 wide counts as 90
// and gives 158. Rounded up, so that the whole-number chip size does not cut the last letter.
// Change the painter's offsets together with this.
double MatchesRow::chipWidth(const DiskNode& node) const {
    const QFontMetricsF metrics(chipFont());
    const double name = std::min(kChipNameWidth, metrics.horizontalAdvance(PlainText::visibleBytes(node.name)));
    const double size = metrics.horizontalAdvance(compactSize(node.bytes));
    return std::ceil(9 + 10 + 5 + name + 5 + size + 9);
}

// The width the line would need with at most this many chips. With 5 matches and 3 chips that is
// the caption, three times gap and chip, then a gap and the "more" label for the remaining 2, plus
// 12 for the button's padding. With 2 matches, 3 chips and 2 chips give the same width and no
// "more" label. The argument must not exceed what results_ can supply, since that is indexed
// directly.
double MatchesRow::rowWidth(int chips) const {
    const int n = count_;
    double width = QFontMetricsF(captionFont()).horizontalAdvance(QStringLiteral("MATCHES"));
    const int shown = std::min(n, chips);
    for (int i = 0; i < shown; ++i)
        width += kRowSpacing + chipWidth(*results_[static_cast<size_t>(i)]);
    if (n > chips)
        width += kRowSpacing + QFontMetricsF(chipFont()).horizontalAdvance(ExplorerRules::moreLabel(n - chips)) + 12;
    return width;
}

// Takes new results but rebuilds the chips only if something they show has changed, so a repeated
// call does not replace a chip under the pointer. The full number of matches is kept in count_ for
// the labels, while results_ holds only those that a chip or a menu can reach.
void MatchesRow::setMatches(const std::vector<DiskNodePtr>& results, const QString& query, bool visible,
                            const std::string& folder) {
    shown_ = visible;
    const int count = static_cast<int>(results.size());
    // Results beyond this point are neither copied nor compared; a change among them is noticed
    // only when it changes the count.
    const auto reachable = results.begin() + std::min(count, ExplorerRules::kReachableMatches);
    // Worked out before the fields below are overwritten. The query matters because it is
    // highlighted in the names, and the folder because the spoken names are built with it, even
    // when the matches themselves are equal.
    const bool same = count == count_ && query == query_ && folder == folder_ &&
                      std::equal(results.begin(), reachable, results_.begin(), results_.end());
    folder_ = folder;
    if (!same) results_.assign(results.begin(), reachable);
    count_ = count;
    query_ = query;
    if (!same) {
        for (Button* chip : chips_) {
            // deleteLater() keeps the chip alive until control is back in the event loop, so it is
            // hidden now; otherwise it would lie over its successor until then.
            chip->hide();
            chip->deleteLater();  // a chip may be the sender of the click that led here
        }
        chips_.clear();
        // Three is the most that arrange() asks for. All of them are built even when the row is
        // narrow, so that a resize only has to show or hide them.
        const size_t chipCount = std::min<size_t>(3, results_.size());
        for (size_t i = 0; i < chipCount; ++i) {
            const DiskNodePtr node = results_[i];
            // The painter keeps its own node and trimmed query. It therefore does not depend on
            // results_ or query_, which may already hold newer results while an old chip waits to
            // be deleted.
            auto* chip = new Button(
                [node, query = query_.trimmed()](QPainter& painter, const Button& button) {
                    const QRectF box = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(colour(Theme::accentSoft(), 0.55));
                    painter.drawPath(Painting::capsule(box));
                    double x = 9;
                    const double middle = box.center().y();
                    SymbolCatalog::paint(painter, QRectF(x, middle - 5, 10, 10),
                                         QString::fromLatin1(ExplorerRules::matchSymbol(node->category)),
                                         Theme::ink());
                    // The symbol's 10 and the gap of 5, as counted in chipWidth().
                    x += 15;
                    const QFont font = chipFont();
                    const QFontMetricsF metrics(font);
                    // Centres the text by its ascent and descent. With the middle at 12, an ascent
                    // of 10 and a descent of 3 the baseline is 15.5, so the text reaches from 5.5
                    // to 18.5, evenly around 12.
                    const double baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
                    const auto runs = SearchHighlightedName::runs(std::string_view(node->name), query);
                    const double nameWidth =
                        std::min(kChipNameWidth, metrics.horizontalAdvance(PlainText::visibleBytes(node->name)));
                    OrbitMapView::paintHighlightedLine(painter, runs, font, nameWidth, QPointF(x, baseline), Theme::ink());
                    x += nameWidth + 5;
                    painter.setPen(QColor(Theme::secondary()));
                    painter.drawText(QPointF(x, baseline), compactSize(node->bytes));
                },
                this);
            chip->setFixedSize(static_cast<int>(chipWidth(*node)), kChipHeight);
            PlainText::setToolTip(chip, ExplorerRules::matchChipHelp(*node));
            AccessibleNames::setName(chip,
                                     PlainText::spoken(ExplorerRules::matchAccessibility(*node, folder_)));
            connect(chip, &QAbstractButton::clicked, this, [this, node] {
                if (onOpen) onOpen(node);
            });
            // The chip reports its node by id, and with it whether the pointer is coming or going,
            // so the receiver can tell a late leave of one chip from the enter of the next.
            chip->onHover = [this, id = node->id()](bool entering) {
                if (onHover) onHover(id, entering);
            };
            chips_.push_back(chip);
        }
    }
    // Needed even when the chips were kept: the row may have been switched on or off, and
    // arrange() reads shown_ for that.
    setVisible(visible);
    arrange();
    update();
}

// Lists results_ from first up to but not including end, so end must not lie beyond the kept
// matches. A refine above zero adds a closing line about the matches that are not listed. Clearing
// the menu also removes the actions it made before, so their connections do not pile up from one
// arrangement to the next.
void MatchesRow::fillMenu(QMenu* menu, int first, int end, int refine, bool withHelp) {
    menu->clear();
    menu->setToolTipsVisible(withHelp);
    for (int i = first; i < end; ++i) {
        const DiskNodePtr node = results_[static_cast<size_t>(i)];
        QAction* action = PlainText::addMenuAction(menu, menuText(ExplorerRules::matchMenuTitle(*node), menu));
        AccessibleItems::setSpokenName(action, ExplorerRules::matchAccessibility(*node, folder_));
        if (withHelp) action->setToolTip(PlainText::forToolTip(PlainText::visibleBytes(node->path)));
        connect(action, &QAction::triggered, this, [this, node] {
            if (onOpen) onOpen(node);
        });
    }
    if (refine > 0) {
        menu->addSeparator();
        // Disabled, so it reads as a remark and cannot be chosen.
        QAction* text = menu->addAction(ExplorerRules::refineText(refine));
        text->setEnabled(false);
    }
}

// Chooses the form of the line for the current width and places the controls. It runs after new
// matches and after every resize, and it starts from nothing shown, so it does not matter which
// form was there before.
void MatchesRow::arrange() {
    const int n = count_;
    // The candidate widths go from most chips to fewest, each with its "more" button where one is
    // needed; the rules compare them with the row's width.
    const std::array<double, 3> widths{rowWidth(3), rowWidth(2), rowWidth(1)};
    line_ = ExplorerRules::matchLine(n, shown_, false, widths, width());
    if (!shown_) line_ = {};
    for (Button* chip : chips_)
        chip->hide();
    more_->hide();
    compact_->hide();
    if (line_.kind == ExplorerRules::MatchLineKind::row) {
        // Follows rowWidth() step by step: caption, gap, then each chip with its gap. The position
        // is summed as a fraction and cut to a whole unit only when a chip is moved, so the cuts
        // do not add up.
        double x = QFontMetricsF(captionFont()).horizontalAdvance(QStringLiteral("MATCHES")) + kRowSpacing;
        for (int i = 0; i < line_.chips; ++i) {
            Button* chip = chips_[static_cast<size_t>(i)];
            chip->move(static_cast<int>(x), 0);
            chip->show();
            x += chip->width() + kRowSpacing;
        }
        if (line_.moreCount > 0) {
            more_->setText(ExplorerRules::moreLabel(line_.moreCount));
            fillMenu(more_->menu(), line_.menuFirst, line_.menuEnd, line_.refineCount, false);
            // After the text is set, because the button's natural width comes from it; the height
            // is then put back to that of the row.
            more_->adjustSize();
            more_->setFixedHeight(kChipHeight);
            more_->move(static_cast<int>(x), 0);
            more_->show();
        }
    } else if (line_.kind == ExplorerRules::MatchLineKind::compactMenu) {
        compact_->setText(ExplorerRules::compactMenuLabel(n));
        AccessibleNames::setName(compact_, PlainText::spoken(ExplorerRules::compactMenuAccessibility(n)));
        // The compact form gives paths as tool tips, which the "more" menu of the full row does
        // not.
        fillMenu(compact_->menu(), line_.menuFirst, line_.menuEnd, line_.refineCount, true);
        compact_->adjustSize();
        compact_->setFixedHeight(kChipHeight);
        compact_->move(0, 0);
        compact_->show();
    }
}

// Contains the hidden controls too: chips that did not fit and whichever of the two menu buttons
// is not in use. A caller that wants what is on screen has to check visibility itself.
std::vector<QWidget*> MatchesRow::controls() const {
    std::vector<QWidget*> controls(chips_.begin(), chips_.end());
    controls.push_back(more_);
    controls.push_back(compact_);
    return controls;
}

// The preferred width has room for three chips, while the minimum below is zero. The gap between
// them is what lets a layout squeeze the row until arrange() changes its form.
QSize MatchesRow::sizeHint() const { return QSize(static_cast<int>(rowWidth(3)), kChipHeight); }
QSize MatchesRow::minimumSizeHint() const { return QSize(0, kChipHeight); }

void MatchesRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Draws only the caption and the message for no matches; chips and menu buttons are child widgets
// that paint themselves. The compact form needs no caption, as its button stands at x = 0, where
// the caption would be.
void MatchesRow::paintEvent(QPaintEvent*) {
    if (line_.kind == ExplorerRules::MatchLineKind::hidden || line_.kind == ExplorerRules::MatchLineKind::compactMenu)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont caption = captionFont();
    painter.setFont(caption);
    painter.setPen(QColor(Theme::secondary()));
    const QFontMetricsF metrics(caption);
    const double baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(0, baseline), QStringLiteral("MATCHES"));
    if (line_.kind == ExplorerRules::MatchLineKind::noMatches) {
        const QFont font = ViewFonts::font(11);
        painter.setFont(font);
        const QFontMetricsF m(font);
        painter.drawText(QPointF(metrics.horizontalAdvance(QStringLiteral("MATCHES")) + kRowSpacing,
                                 height() / 2.0 + (m.ascent() - m.descent()) / 2),
                         QStringLiteral("No names found in this view"));
    }
}

// --- Trail

namespace {

// The dot and text of a crumb, in a capsule.
void paintCrumb(QPainter& painter, const QRectF& box, const QString& text, std::optional<DiskCategory> category,
                bool current, double padding, bool hovered) {
    // The current folder has its capsule all the time, tinted by its category or by the accent
    // colour when there is none; the other crumbs get one only while the pointer is on them.
    if (current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(category ? colour(Theme::categoryFill(*category), 0.48) : colour(Theme::accentSoft(), 0.48));
        painter.drawPath(Painting::capsule(box));
    } else if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(Theme::background()));
        painter.drawPath(Painting::capsule(box));
    }
    // The dot's size, the padding and the gap of 5 after the dot are counted the same way in
    // crumbWidth(); changed in one place only, names would be shortened without need.
    const double dot = current ? 9 : 7;
    const QPointF centre(box.left() + padding + dot / 2, box.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(category ? QColor(Theme::categoryFill(*category)) : QColor(Theme::accent()));
    painter.drawEllipse(centre, dot / 2, dot / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(category ? colour(Theme::categoryInk(*category), 0.42) : colour(Theme::accent(), 0.42), 1));
    // The radius is half a unit smaller, so the outline, one unit wide, stays inside the dot: for
    // a dot of 9 it covers the radii from 3.5 to 4.5.
    painter.drawEllipse(centre, dot / 2 - 0.5, dot / 2 - 0.5);
    const QFont font = ViewFonts::font(11, current ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(current ? QColor(Theme::ink()) : QColor(Theme::secondary()));
    const double left = box.left() + padding + dot + 5;
    // What the layout has left for the text. When the crumb is squeezed below its natural width
    // this box narrows and the name is shortened in the middle.
    const QRectF textBox(left, box.top(), box.right() - padding - left, box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     ViewFonts::elidedMiddle(PlainText::forLabel(text), font, textBox.width()));
}

// The width at which paintCrumb() shows the whole name. A current crumb with padding 8 and a text
// of 40.2 needs 16 + 9 + 5 + 40.2 = 70.2, which becomes 71 and, with one unit to spare, 72. Its
// text box is then 42 wide, so rounding does not shorten the name.
int crumbWidth(const QString& text, bool current, double padding) {
    const QFont font = ViewFonts::font(11, current ? QFont::DemiBold : QFont::Medium);
    const double dot = current ? 9 : 7;
    return static_cast<int>(std::ceil(2 * padding + dot + 5 + QFontMetricsF(font).horizontalAdvance(
                                                                    PlainText::forLabel(text)))) + 1;
}

// The arrow is a ready-coloured pixmap, so it is made again for a new theme. The label stands as
// high as the trail itself.
QWidget* separator(QWidget* parent) {
    auto* label = new QLabel(parent);
    ThemeBinding::follow(label, [label] {
        label->setPixmap(SymbolCatalog::icon(QStringLiteral("chevron.right"), 9, Theme::secondary(), QFont::DemiBold));
    });
    label->setFixedSize(10, 22);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

Trail::Trail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trail"));
    // setTrail() casts the layout back to this type without a check, so the trail has to keep a
    // QHBoxLayout.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(22);
}

// Rebuilds the whole row of crumbs. A position passed to onGoTo counts the root as 0, so the
// folder at index i of the given list has position i + 1.
void Trail::setTrail(const std::vector<DiskNodePtr>& folders, const QString& rootLabel, const QString& rootPath) {
    // Nothing is rebuilt for an unchanged trail, which keeps the crumbs and an open menu in place.
    // The test for existing crumbs lets the first call build even when its arguments equal the
    // empty starting values.
    if (folders == shown_ && rootLabel == rootLabel_ && rootPath == rootPath_ && !crumbs_.empty()) return;
    shown_ = folders;
    rootLabel_ = rootLabel;
    rootPath_ = rootPath;
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (QWidget* crumb : crumbs_) {
        crumb->hide();
        crumb->deleteLater();  // a crumb may be the sender of the click that led here
    }
    crumbs_.clear();
    // takeAt() hands the layout item to the caller, who has to delete it. That frees only the
    // item, not the widget in it; the widgets are already on their way out above. The closing
    // stretch goes here as well.
    while (row->count() > 0)
        delete row->takeAt(0);
    // The menu button was among the crumbs just given up, so the pointer must not outlive it; it
    // stays null unless the new trail needs the menu.
    earlier_ = nullptr;

    const int n = static_cast<int>(folders.size());
    // Splits the folder indices between those shown as crumbs and those gathered in the menu of
    // earlier folders.
    const ExplorerRules::Trail plan = ExplorerRules::trail(n);
    // Every part goes through here, so crumbs_ holds exactly what has to be removed next time, in
    // order from left to right.
    const auto add = [&](QWidget* widget, int stretch = 0) {
        row->addWidget(widget, stretch);
        crumbs_.push_back(widget);
    };
    const auto crumb = [&](const QString& text, std::optional<DiskCategory> category, bool current,
                           const QString& help, int position) {
        const double padding = current ? 8 : 4;
        auto* button = new Button(
            [text, category, current, padding](QPainter& painter, const Button& self) {
                paintCrumb(painter, QRectF(self.rect()), text, category, current, padding,
                           !current && self.hovered());
            },
            this);
        // The crumb may shrink but not grow. One with a natural width of 140 can be squeezed to
        // 60, while one of 45 has 45 as both limits and is not shortened.
        button->setMaximumWidth(crumbWidth(text, current, padding));
        button->setSizeHint(QSize(crumbWidth(text, current, padding), 22));
        button->setMinimumWidth(std::min(60, crumbWidth(text, current, padding)));
        button->setFixedHeight(22);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The tip is the folder's path: a screen reader reads it as a name, not as words.
        PlainText::setToolTip(button, PlainText::fromName(help));
        // A folder's name is read as it is shown, "a · b" as a name and not as a pause.
        button->setAccessibleName(PlainText::spokenName(text));
        if (current) {
            // Where the map is: nothing to go to, so no stop of the Tab chain.
            button->setCursor(Qt::ArrowCursor);
            button->setFocusPolicy(Qt::NoFocus);
            AccessibleItems::makeStaticText(button);
        } else {
            connect(button, &QAbstractButton::clicked, this, [this, position] {
                if (onGoTo) onGoTo(position);
            });
        }
        add(button);
    };

    // The root has no category, so it is drawn in the accent colour, and its position is 0.
    crumb(rootLabel, std::nullopt, plan.rootIsCurrent, rootPath, 0);
    if (!plan.earlierFolders.empty()) {
        add(separator(this));
        earlier_ = new QToolButton(this);
        earlier_->setAutoRaise(true);
        earlier_->setPopupMode(QToolButton::InstantPopup);
        earlier_->setIcon(SymbolCatalog::qicon(QStringLiteral("ellipsis"), Theme::secondary(), Theme::secondary()));
        earlier_->setFixedSize(20, 20);
        earlier_->setToolTip(QStringLiteral("Earlier folders"));
        earlier_->setAccessibleName(QStringLiteral("Earlier folders"));
        earlier_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        auto* menu = new QMenu(earlier_);
        menu->setToolTipsVisible(true);
        for (int i : plan.earlierFolders) {
            const DiskNodePtr& folder = folders[static_cast<size_t>(i)];
            // Shows the path and not just the name, since folders in a menu have no neighbouring
            // crumbs to tell where they lie.
            QAction* action = PlainText::addMenuAction(menu, menuText(PlainText::visibleBytes(folder->path), menu));
            action->setToolTip(PlainText::forToolTip(PlainText::visibleBytes(folder->path)));
            connect(action, &QAction::triggered, this, [this, i] {
                // Plus one, because position 0 belongs to the root.
                if (onGoTo) onGoTo(i + 1);
            });
        }
        earlier_->setMenu(menu);
        add(earlier_);
    }
    for (int i : plan.visibleFolders) {
        const DiskNodePtr& folder = folders[static_cast<size_t>(i)];
        add(separator(this));
        crumb(PlainText::visibleBytes(folder->name), folder->category, i == n - 1,
              PlainText::visibleBytes(folder->path), i + 1);
    }
    // Takes up the spare width at the end, so the crumbs stay together on the left.
    row->addStretch(1);
}

// --- CanvasPages

CanvasPages::CanvasPages(QWidget* parent) : QStackedWidget(parent) {
    // The minimum size is that of the page shown, so the surrounding layout has to ask again
    // whenever the page changes.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

// The state's number is the index of its slot. The result is null for a state that has not been
// given a page yet, which show() allows for.
QWidget* CanvasPages::page(ExplorerRules::CanvasState state) const { return pages_[static_cast<size_t>(state)]; }

// Puts a page in the slot of a state and takes ownership of it through the stack. The page it
// replaces is deleted once control is back in the event loop, so a control on it may be the one
// that caused the call.
void CanvasPages::setPage(ExplorerRules::CanvasState state, QWidget* page) {
    QWidget*& slot = pages_[static_cast<size_t>(state)];
    // Has to be read before the old page is removed, because removal makes the stack choose
    // another current page. If the replaced page was showing, the new one is brought up in its
    // place.
    const bool wasCurrent = slot && currentWidget() == slot;
    if (slot) {
        removeWidget(slot);
        slot->deleteLater();
    }
    slot = page;
    addWidget(page);
    if (wasCurrent) setCurrentWidget(page);
}

namespace {

// The control of `page` the keyboard goes to when the page comes: the one it last had there, or
// the first that takes it by Tab.
QWidget* keyStopOf(QWidget* page) {
    // A page remembers its last focused control even while it is not shown. Visibility is asked
    // relative to the page, so only what is hidden within it is passed over.
    if (QWidget* last = page->focusWidget(); last && last->isVisibleTo(page) && last->isEnabled())
        return last;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // page, and controls outside the page are skipped. A control with a focus proxy is passed over
    // because it would hand the focus elsewhere.
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy() &&
            next->isVisibleTo(page) && next->isEnabled())
            return next;
    }
    return (page->focusPolicy() & Qt::TabFocus) ? page : nullptr;
}

}  // namespace

// Changes to the page of the given state. It does nothing when that state has no page or its page
// is already the current one, so it can be called on every update.
void CanvasPages::show(ExplorerRules::CanvasState state) {
    QWidget* target = page(state);
    QWidget* leaving = currentWidget();
    if (!target || leaving == target) return;
    // The keyboard on the page that goes moves to the page that comes before the old one hides:
    // left to the toolkit it would fall to the next control below the canvas first, and the
    // scrolling column would jump to show it. Its reason stays the program's: no ring.
    QWidget* focused = QApplication::focusWidget();
    if (leaving && focused && leaving->isAncestorOf(focused)) {
        // Shown first, because a hidden widget does not receive the keyboard until it becomes
        // visible.
        target->show();
        if (QWidget* stop = keyStopOf(target)) stop->setFocus(Qt::OtherFocusReason);
    }
    setCurrentWidget(target);
}

// Follows the page shown and not the largest of all pages, as a plain stack would, so a tall page
// that is out of sight does not keep the card tall. A size set on the page goes before its hint,
// separately for each direction: a set minimum of 0 by 320 with a hint of 200 by 100 gives 200 by
// 320.
QSize CanvasPages::minimumSizeHint() const {
    const QWidget* shown = currentWidget();
    if (!shown) return {};
    const QSize own = shown->minimumSize();
    const QSize hint = shown->minimumSizeHint();
    return QSize(own.width() > 0 ? own.width() : hint.width(), own.height() > 0 ? own.height() : hint.height())
        .expandedTo(QSize(0, 0));  // a page without a hint needs nothing
}

// --- FolderTransition

namespace {

// A page alone on a clear picture, without the window's background: the change lays it on the
// card's surface, where the page itself lies.
QPixmap pictureOf(QWidget& page) {
    // The picture is made in device pixels, so it stays sharp on dense screens: a page of 400 by
    // 300 at a ratio of 2 gives 800 by 600. With the ratio set on the picture, painting into it
    // still counts in the page's own units.
    const double ratio = page.devicePixelRatioF();
    QPixmap picture((QSizeF(page.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    page.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

}  // namespace

FolderTransition::FolderTransition(QWidget* canvas, ViewEnvironment environment)
    : QWidget(canvas), environment_(environment) {
    // The overlay lies on top of the canvas during a change, so the mouse has to pass through it
    // to the new page, which is already live.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("folderTransition"));
    // The driver learns from this whether a change is still running, so start() sets the progress
    // before it refreshes the driver.
    driver_ = new AnimationDriver(this, [this] { return isAnimating(); });
    hide();
}

bool FolderTransition::isAnimating() const {
    return progress_.isAnimating(environment_.viewTimeline().now());
}

// Held between 0 and 1, because opacities, the offset and the scale are computed from it directly.
double FolderTransition::progress() const {
    return std::clamp(progress_.valueAt(environment_.viewTimeline().now()), 0.0, 1.0);
}

// Runs from the starting scale to 1: a start of 0.9 at half progress gives 0.95. A page that only
// slides stays at 1.
double FolderTransition::arrivingScale() const {
    if (!growing_) return 1;
    return scale_ + (1 - scale_) * progress();
}

// The steps apply to a point in reverse order: it is first moved so that the page's centre is the
// origin, then scaled, then moved back with the rest of the offset. With an offset of 40 at
// progress 0.25 the page is 30 from its place. The page's x is taken as 0 and not read from the
// widget, since the paint moves the widget too and the offset would count twice.
QTransform FolderTransition::arrivingTransform() const {
    if (!arriving_) return {};
    // The page where it rests, slid by what is left of the offset and grown about its centre.
    const QRectF page(QPointF(0, arriving_->y()), QSizeF(arriving_->size()));
    const double scale = arrivingScale();
    QTransform transform;
    transform.translate(page.center().x() + offset_ * (1 - progress()), page.center().y());
    transform.scale(scale, scale);
    transform.translate(-page.center().x(), -page.center().y());
    return transform;
}

// Begins a change from the picture of the old page to the new page. The picture has to be taken by
// the caller while the old page still shows. The arriving page may be null; then the old picture
// just fades away.
void FolderTransition::start(const QPixmap& leaving, QWidget* arriving, double insertionOffset,
                             double insertionScale, bool animate) {
    // Ends a change that is still running and puts its page back at x = 0, so that no page is left
    // halfway when folders change quickly. With no animation or no picture this is all that
    // happens.
    finish();
    if (!animate || leaving.isNull()) return;
    leaving_ = leaving;
    arriving_ = arriving;
    offset_ = insertionOffset;
    scale_ = insertionScale;
    growing_ = arriving_ && insertionScale != 1;
    // While the page grows it is drawn from its picture, taken again for every frame: what moves
    // on it (the orbit's opening sweep, its labels) moves during the change too. The picture hides
    // the live page, which then need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent, growing_);
    progress_.jumpTo(0);
    progress_.setTarget(1, Animation::house(0.22), environment_.viewTimeline().now());
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Puts the page at its starting offset at once, so it is not seen at rest before the first
    // frame.
    if (arriving_) arriving_->move(static_cast<int>(offset_), arriving_->y());
    driver_->refresh();
}

// Brings everything to rest and hides the overlay. It may also be called when no change is
// running. The old picture is let go here, since it is as large as the canvas.
void FolderTransition::finish() {
    if (arriving_) arriving_->move(0, arriving_->y());
    arriving_ = nullptr;
    leaving_ = QPixmap();
    growing_ = false;
    hide();
}

void FolderTransition::paintEvent(QPaintEvent*) {
    const double progress = this->progress();
    // Two cases at the end: a growing page is painted once more at full size, because this widget
    // then claims to be opaque and covers the live page. A sliding page needs no last frame, as
    // the live page shows through once the old picture is gone.
    if (progress >= 1) {
        // Out of the paint: moving the page repaints it.
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        // The last frame is the page at rest.
        if (!growing_ || !arriving_) return;
    }
    // A slide moves the live page itself, from here, as each frame is painted; the overlay only
    // adds the fading picture above it.
    if (arriving_) arriving_->move(static_cast<int>(std::lround(offset_ * (1 - progress))), arriving_->y());
    QPainter painter(this);
    if (growing_ && arriving_) {
        // The growing new page as it is now, fading in over the panel's surface.
        painter.fillRect(rect(), QColor(Theme::surface()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.save();
        painter.setOpacity(progress);
        painter.setTransform(arrivingTransform(), true);
        const QPixmap page = pictureOf(*arriving_);
        painter.drawPixmap(QRectF(QPointF(0, arriving_->y()), QSizeF(arriving_->size())), page,
                           QRectF(page.rect()));
        painter.restore();
    }
    // The old page fades as the new one comes: at progress 0.25 it is drawn at 0.75. It is drawn
    // last, so it lies over the new page.
    painter.setOpacity(1 - progress);
    painter.drawPixmap(0, 0, leaving_);
}

// --- SwitchFrame

SwitchFrame::SwitchFrame(QWidget* parent, ViewEnvironment environment) : QWidget(parent), environment_(environment) {
    // The segments are the widgets of this layout, and the index used by select(), setSegment()
    // and segmentRect() is the place in it. Another item added in between would shift them all.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    driver_ = new AnimationDriver(this, [this] { return isTravelling(); });
}

// Moves the highlight to a segment; a negative index means none. It travels only from one segment
// to another: a first selection, a cleared one and reduced motion take effect at once.
void SwitchFrame::select(int index) {
    if (index == selected_) return;
    const double now = environment_.viewTimeline().now();
    const bool travels = selected_ >= 0 && index >= 0 && !environment_.motionPreferences().reduceMotion();
    // Taken before selected_ changes, so the highlight starts from where it is drawn now. A
    // selection that comes midway through a travel therefore turns it around without a jump.
    from_ = highlightAt(now);
    selected_ = index;
    travel_.jumpTo(0);
    travel_.setTarget(1, travels ? Animation::house(0.18) : Animation::none(), now);
    update();
    driver_->refresh();
}

// Sets the width of a segment and its badge, where a badge of 0 or less means none. A segment seen
// for the first time takes its values at once, whatever animated says, so the frame does not
// unfold when it first appears.
void SwitchFrame::setSegment(int index, double width, int badge, bool animated) {
    if (index < 0) return;
    const double now = environment_.viewTimeline().now();
    const bool fresh = static_cast<size_t>(index) >= segments_.size();
    if (fresh) segments_.resize(static_cast<size_t>(index) + 1);
    Segment& segment = segments_[static_cast<size_t>(index)];
    const double appearance = badge > 0 ? 1 : 0;
    if (fresh || !animated) {
        segment.width.jumpTo(width);
        segment.appearance.jumpTo(appearance);
    } else {
        const Animation spring =
            Animation::springy(0.24, 0.83).unlessReduced(environment_.motionPreferences().reduceMotion());
        segment.width.setTarget(width, spring, now);
        segment.appearance.setTarget(appearance, spring, now);
    }
    // The last number is kept when the badge goes, so it can still be drawn while it fades. Going
    // from 5 to 0, badgeShown() answers 5 until the appearance has reached 0, and 0 from then on.
    if (badge > 0) segment.badge = badge;
    applyWidths();
    driver_->refresh();
}

int SwitchFrame::badgeShown(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= segments_.size()) return 0;
    const Segment& segment = segments_[static_cast<size_t>(index)];
    return segment.appearance.valueAt(environment_.viewTimeline().now()) > 0 ? segment.badge : 0;
}

double SwitchFrame::badgeAppearance(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= segments_.size()) return 0;
    return segments_[static_cast<size_t>(index)].appearance.valueAt(environment_.viewTimeline().now());
}

// Gives the segment widgets the widths that the animation has reached, in whole units. A widget
// that already has its width is left alone, so the frame is not laid out again for a change too
// small to show.
void SwitchFrame::applyWidths() {
    const double now = environment_.viewTimeline().now();
    for (size_t i = 0; i < segments_.size(); ++i) {
        QLayoutItem* item = layout()->itemAt(static_cast<int>(i));
        if (!item || !item->widget()) continue;
        const int width = static_cast<int>(std::lround(segments_[i].width.valueAt(now)));
        if (item->widget()->minimumWidth() != width || item->widget()->maximumWidth() != width)
            item->widget()->setFixedWidth(width);
    }
}

// Compares with the final widths and not with those of the moment. An animation can end between
// two frames, with the widgets still a little short; the paint uses this to apply the widths one
// last time.
bool SwitchFrame::widthsSettled() const {
    for (size_t i = 0; i < segments_.size(); ++i) {
        QLayoutItem* item = layout()->itemAt(static_cast<int>(i));
        if (item && item->widget() &&
            item->widget()->minimumWidth() != static_cast<int>(std::lround(segments_[i].width.target())))
            return false;
    }
    return true;
}

void SwitchFrame::setGlyphTurn(double degrees) {
    const double now = environment_.viewTimeline().now();
    // The first turn is where the dot starts; later ones spring it there.
    const Animation spring = Animation::springy(0.32, 0.82).unlessReduced(
        !glyphTurnSet_ || environment_.motionPreferences().reduceMotion());
    // Set only after the animation has been chosen above, since the choice depends on whether this
    // is the first turn.
    glyphTurnSet_ = true;
    glyphTurn_.setTarget(degrees, spring, now);
    driver_->refresh();
}

double SwitchFrame::glyphTurn() const { return glyphTurn_.valueAt(environment_.viewTimeline().now()); }

bool SwitchFrame::isTravelling() const {
    const double now = environment_.viewTimeline().now();
    return travel_.isAnimating(now) || glyphTurn_.isAnimating(now) || std::any_of(segments_.begin(), segments_.end(), [now](const Segment& s) {
               return s.width.isAnimating(now) || s.appearance.isAnimating(now);
           });
}

// The highlight at a given time, on a straight line between from_ and the selected segment: from x
// 3 to x 103 it stands at 43 when 0.4 of the way is done. The target is read from the layout each
// time, so the highlight keeps up with a segment whose width is still changing.
QRectF SwitchFrame::highlightAt(double now) const {
    const QRectF target = segmentRect(selected_);
    if (target.isEmpty() || !travel_.isAnimating(now) || from_.isEmpty()) return target;
    const double t = travel_.valueAt(now);
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(mix(from_.x(), target.x()), mix(from_.y(), target.y()), mix(from_.width(), target.width()),
                  mix(from_.height(), target.height()));
}

// Empty for a negative index, for one past the last item and for an item without a widget; the
// callers take an empty rectangle to mean that there is nothing to highlight.
QRectF SwitchFrame::segmentRect(int index) const {
    QLayoutItem* item = index >= 0 ? layout()->itemAt(index) : nullptr;
    return item && item->widget() ? QRectF(item->widget()->geometry()) : QRectF();
}

void SwitchFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), 8), QColor(Theme::background()));
    // A springing width is laid out after this paint, which the next frame then shows.
    if (isTravelling() || !widthsSettled()) QMetaObject::invokeMethod(this, [this] { applyWidths(); }, Qt::QueuedConnection);
    const QRectF highlight = highlightAt(environment_.viewTimeline().now());
    if (highlight.isEmpty()) return;
    // One unit shorter at the bottom, so that the shadow's shape, which is moved down by one,
    // still ends at the segment's edge.
    const QPainterPath shape = Painting::roundedRect(highlight.adjusted(0, 0, 0, -1), 6);
    Painting::drawShadow(painter, shape.translated(0, 1), colour(Theme::accent(), 0.12), 2);
    painter.fillPath(shape, QColor(Theme::surface()));
}

// --- SearchFrame

SearchFrame::SearchFrame(QWidget* parent, ViewEnvironment environment, std::function<bool()> focused,
                         std::function<bool()> active)
    : QWidget(parent), environment_(environment), focused_(std::move(focused)), active_(std::move(active)) {
    // The frame holds no focus state of its own but asks the two functions it was given. Both are
    // called without a test, so neither may be empty.
    setObjectName(QStringLiteral("searchFrame"));
    driver_ = new AnimationDriver(this, [this] { return isEasing(); });
}

// Has to be called when the field gains or loses the keyboard, as the frame does not notice it by
// itself. It also repaints, which brings in a change of the active state, read only while
// painting.
void SearchFrame::sync() {
    const double now = environment_.viewTimeline().now();
    focus_.setTarget(focused_() ? 1 : 0,
                     Animation::easeOut(0.16).unlessReduced(environment_.motionPreferences().reduceMotion()), now);
    update();
    driver_->refresh();
}

bool SearchFrame::isEasing() const { return focus_.isAnimating(environment_.viewTimeline().now()); }

double SearchFrame::focusAmount() const {
    return std::clamp(focus_.valueAt(environment_.viewTimeline().now()), 0.0, 1.0);
}

void SearchFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
}

// Kept apart from the paint event because SearchField draws the same frame behind its text. An
// active search has the marked outline whether or not it is focused; otherwise the outline blends
// from the border colour to the marked one with the focus.
void SearchFrame::paintFrame(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Painting::roundedRect(QRectF(rect()), 8);
    const double focus = focusAmount();
    painter.fillPath(shape, Painting::blended(QColor(Theme::background()), colour(Theme::accentSoft(), 0.36), focus));
    const QColor marked = colour(Theme::accent(), 0.55);
    Painting::strokeInside(painter, shape, 1,
                           active_() ? marked : Painting::blended(colour(Theme::border(), 0.75), marked, focus));
}

SearchField::SearchField(SearchFrame* frame) : QLineEdit(frame), frame_(frame) {
    SearchFields::drawOnParent(this);
    // Promises that every pixel is covered, so what lies behind is not painted first; paintEvent()
    // keeps the promise by filling the whole field.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SearchField::paintEvent(QPaintEvent* event) {
    {
        // In a block of its own, so this painter has ended before QLineEdit opens another: a
        // widget can have only one active painter at a time.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        // The frame's colours may be partly transparent, so an opaque ground comes first.
        painter.fillRect(rect(), QColor(Theme::surface()));
        // Moves to the frame's coordinates. For a field at (28, 4) the frame's corner lies at
        // (-28, -4), so its fill and outline run on from the parent without a seam.
        painter.translate(-pos());
        frame_->paintFrame(painter);
    }
    QLineEdit::paintEvent(event);
}

// --- CategoryLegend

namespace {
// Columns are counted at the narrowest width and then share what is left, up to the widest; beyond
// that the space at the right stays empty.
constexpr double kMinColumn = 145;
constexpr double kMaxColumn = 190;
constexpr double kGap = 5;
constexpr double kRowHeight = 28;
}  // namespace

// The rows are painted and are not widgets of their own. Pointer, keyboard, tool tips and screen
// readers therefore all work on row numbers and find the places through rowRect(), the same
// function the painting uses. keyRow_ is the keyboard's row and pointerRow_ the one under the
// pointer; the two are independent.
CategoryLegend::CategoryLegend(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    AccessibleItems::install();
    driver_ = new AnimationDriver(this, [this] { return isCounting() || isEasing(); });
    setObjectName(QStringLiteral("legend"));
    // A stop of the Tab chain: a screen reader names it as the keyboard arrives, then its row.
    setAccessibleName(QStringLiteral("Category legend"));
    setMouseTracking(true);
    // Past a menu or a sheet no Leave comes: the preview follows where the pointer is then.
    new PointerHover(this, [this](const std::optional<QPointF>& at) {
        hoverRow(at ? rowAt(at->toPoint()) : std::nullopt);
    });
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

bool CategoryLegend::isCounting() const {
    const double now = environment_.viewTimeline().now();
    return std::any_of(sizes_.begin(), sizes_.end(), [now](const RollingText& size) { return size.isRolling(now); });
}

bool CategoryLegend::isEasing() const {
    const double now = environment_.viewTimeline().now();
    return std::any_of(looks_.begin(), looks_.end(), [now](const RowLook& look) {
        for (const AnimatedValue* value :
             {&look.opacity, &look.fill, &look.border, &look.ring, &look.rotation, &look.bar, &look.share})
            if (value->isAnimating(now)) return true;
        return false;
    });
}

// The share as drawn at this moment, not the one last set; 0 for a row that does not exist.
double CategoryLegend::shownShare(size_t index) const {
    return index < looks_.size() ? looks_[index].share.valueAt(environment_.viewTimeline().now()) : 0;
}

// Takes the new rows and lets what is drawn move from the old values to the new ones. sizes_ and
// looks_ run parallel to rows_, one entry for each row, and are brought to the same length here
// before anything paints.
void CategoryLegend::setRows(std::vector<ExplorerRules::LegendRow> rows) {
    std::vector<ExplorerRules::LegendRow> previous = std::move(rows_);
    rows_ = std::move(rows);
    // Rows keep their place (one per category in a fixed order), so a size counts from the
    // value the same row showed; a changed set of rows starts still.
    const bool sameRows = sizes_.size() == rows_.size() && previous.size() == rows_.size();
    // Only the number of rows is compared, so rows that change places would animate from each
    // other's values; that is why the fixed order matters.
    if (!sameRows) {
        sizes_.clear();
        looks_.clear();
    }
    const double now = environment_.viewTimeline().now();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    const Animation counting = Animation::house(0.22).unlessReduced(reduce);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ExplorerRules::LegendRow& row = rows_[i];
        if (!sameRows) {
            sizes_.emplace_back(row.sizeText);
            // The values are positional and have to come in the order in which RowLook takes them.
            looks_.push_back({AnimatedValue(row.opacity), AnimatedValue(row.fillOpacity),
                              AnimatedValue(row.borderOpacity), AnimatedValue(row.ringOpacity),
                              AnimatedValue(row.ringRotation), AnimatedValue(row.barOpacity),
                              AnimatedValue(row.share)});
            continue;
        }
        sizes_[i].setText(row.sizeText, counting, now);
        // A new focus eases the row over 0.20 s, a hover coming or going over 0.16 s, new bytes
        // over 0.22 s; the share bar always follows its share over 0.22 s.
        const ExplorerRules::LegendRow& before = previous[i];
        // The first difference found decides. A row that is chosen while the pointer also leaves
        // it eases over 0.20 s, not 0.16 s.
        double seconds = 0.22;
        if (before.selected != row.selected)
            seconds = 0.20;
        else if (before.hovered != row.hovered)
            seconds = 0.16;
        const Animation easing = Animation::house(seconds).unlessReduced(reduce);
        RowLook& look = looks_[i];
        look.opacity.setTarget(row.opacity, easing, now);
        look.fill.setTarget(row.fillOpacity, easing, now);
        look.border.setTarget(row.borderOpacity, easing, now);
        look.ring.setTarget(row.ringOpacity, easing, now);
        look.rotation.setTarget(row.ringRotation, easing, now);
        look.bar.setTarget(row.barOpacity, easing, now);
        look.share.setTarget(row.share, counting, now);
    }
    // The keys stay on rows that can be chosen: a row that no longer can hands them on.
    if (keyRow_ && (*keyRow_ >= rows_.size() || !rows_[*keyRow_].enabled)) keyRow_ = firstEnabledRow();
    // With no row that can be chosen the legend drops out of the Tab chain, as the keyboard would
    // have nothing to do there.
    setFocusPolicy(firstEnabledRow() ? Qt::TabFocus : Qt::NoFocus);
    // hoverRow() uses this number as an index into rows_, so it must not point past the end of a
    // shorter list.
    if (pointerRow_ && *pointerRow_ >= rows_.size()) pointerRow_.reset();
    driver_->refresh();
    // The number of rows sets the number of lines, and with it the height that the layout has to
    // allow.
    updateGeometry();
    update();
    AccessibleItems::notifyChanged(this);
}

// Describes the rows to a screen reader, built anew from rows_ on each call. The title serves as
// the key by which activateAccessibleItem() finds the row again and setKeyboardRow() announces it,
// so titles have to differ from one another.
std::vector<AccessibleItem> CategoryLegend::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ExplorerRules::LegendRow& row = rows_[i];
        AccessibleItem item;
        item.key = row.title;
        item.role = QAccessible::Button;
        item.rect = rowRect(i);
        item.label = row.accessibilityLabel;
        item.hint = row.accessibilityHint;
        item.selected = row.selected;
        item.disabled = !row.enabled;
        item.focused = hasFocus() && keyRow_ == i;
        items.push_back(std::move(item));
    }
    return items;
}

// Does what a click on the row would do. An unknown key or a disabled row has no effect.
void CategoryLegend::activateAccessibleItem(const QString& key) {
    for (const ExplorerRules::LegendRow& row : rows_)
        if (row.title == key && row.enabled && onClick) onClick(row.category);
}

// A count of n needs n times 145 and n - 1 gaps of 5, which comes to (width + 5) / 150 rounded
// down. A width of 700 gives 4 and a width of 100 gives 0, raised to 1. The result is at least 1
// even without rows, and other methods divide by it.
int CategoryLegend::columns(int width) const {
    // Adaptive columns: as many as fit at their narrowest, at most one per row.
    const int count = std::max(1, static_cast<int>((width + kGap) / (kMinColumn + kGap)));
    return std::min<int>(count, std::max<int>(1, static_cast<int>(rows_.size())));
}

// Lines are rounded up: 9 rows in 4 columns make (9 + 3) / 4 = 3 lines, which are 3 x 28 and two
// gaps of 5, so 94 high. Without rows the height is 0.
int CategoryLegend::heightForWidth(int width) const {
    const int perRow = columns(width);
    const int lines = (static_cast<int>(rows_.size()) + perRow - 1) / perRow;
    return static_cast<int>(lines * kRowHeight + std::max(0, lines - 1) * kGap);
}

// The real height depends on the width, so the hints use sample widths: 700, with room for four
// columns, and 300 below, with room for two.
QSize CategoryLegend::sizeHint() const { return QSize(static_cast<int>(4 * (kMaxColumn + kGap)), heightForWidth(700)); }
QSize CategoryLegend::minimumSizeHint() const { return QSize(static_cast<int>(kMinColumn), heightForWidth(300)); }

QRectF CategoryLegend::rowRect(size_t index) const {
    const int perRow = columns(width());
    const double columnWidth = std::min(kMaxColumn, (width() - (perRow - 1) * kGap) / perRow);
    const int line = static_cast<int>(index) / perRow;
    const int column = static_cast<int>(index) % perRow;
    return QRectF(column * (columnWidth + kGap), line * (kRowHeight + kGap), columnWidth, kRowHeight);
}

// The gaps between rows and the empty space beside them belong to no row, so the hover ends there
// and a click does nothing.
std::optional<size_t> CategoryLegend::rowAt(const QPoint& point) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rowRect(i).contains(point)) return i;
    return std::nullopt;
}

void CategoryLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = ViewFonts::font(10);
    const QFont sizeFont = ViewFonts::font(9, QFont::DemiBold, FontDesign::rounded, true);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ExplorerRules::LegendRow& row = rows_[i];
        const QRectF box = rowRect(i);
        const double now = environment_.viewTimeline().now();
        const bool eased = i < looks_.size();
        // Picks one of the animated values by its member pointer, or the row's own value while
        // there is no animated one for it.
        const auto shown = [&](AnimatedValue RowLook::*value, double still) {
            return eased ? (looks_[i].*value).valueAt(now) : still;
        };
        const double fillOpacity = shown(&RowLook::fill, row.fillOpacity);
        const double borderOpacity = shown(&RowLook::border, row.borderOpacity);
        const double ringOpacity = shown(&RowLook::ring, row.ringOpacity);
        const double ringRotation = shown(&RowLook::rotation, row.ringRotation);
        const double barOpacity = shown(&RowLook::bar, row.barOpacity);
        const double share = shown(&RowLook::share, row.share);
        // Applies to everything drawn for this row, text included, and is set again for each row.
        painter.setOpacity(shown(&RowLook::opacity, row.opacity));
        const QPainterPath shape = Painting::roundedRect(box, 6);
        if (fillOpacity > 0) painter.fillPath(shape, colour(Theme::categoryFill(row.category), fillOpacity));
        if (borderOpacity > 0)
            Painting::strokeInside(painter, shape, 1, colour(Theme::categoryInk(row.category), borderOpacity));
        // Swatch with its open ring.
        const QPointF centre(box.left() + 8 + 9, box.center().y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Theme::categoryFill(row.category)));
        painter.drawEllipse(centre, 5.5, 5.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour(Theme::categoryInk(row.category), 0.35), 1));
        painter.drawEllipse(centre, 5, 5);
        if (ringOpacity > 0) {
            QPen ring(colour(Theme::categoryInk(row.category), ringOpacity), 1.3);
            ring.setCapStyle(Qt::RoundCap);
            painter.setPen(ring);
            const QRectF ringBox(centre.x() - 8.5, centre.y() - 8.5, 17, 17);
            // The outline from 0.08 to 0.72 of its length, turned by the row's rotation.
            const double start = -(0.08 * 360 + ringRotation);
            // drawArc() counts in sixteenths of a degree and counterclockwise from the right, so
            // both numbers are negative to go clockwise. Without rotation the arc begins 28.8
            // degrees below the right-hand point and runs for 230.4 degrees, which leaves the ring
            // open.
            painter.drawArc(ringBox, static_cast<int>(start * 16), static_cast<int>(-0.64 * 360 * 16));
        }
        // Size at the trailing edge, title in what is left.
        painter.setFont(sizeFont);
        const QFontMetricsF sizeMetrics(sizeFont);
        // Measured from the final text, even while the digits still roll, so the title beside it
        // keeps its place and width.
        const double sizeWidth = sizeMetrics.horizontalAdvance(row.sizeText);
        painter.setPen(row.sizeInInk ? QColor(Theme::categoryInk(row.category)) : QColor(Theme::secondary()));
        const QRectF content = box.adjusted(8, 0, -8, -2);
        const QRectF sizeBox(content.right() - sizeWidth, content.top(), sizeWidth, content.height());
        if (i < sizes_.size())
            sizes_[i].paint(painter, sizeBox, Qt::AlignRight | Qt::AlignVCenter, environment_.viewTimeline().now());
        else
            painter.drawText(sizeBox, Qt::AlignRight | Qt::AlignVCenter, row.sizeText);
        // The swatch takes 18, with its centre 9 from the left, and 6 is the gap. In a row 171.25
        // wide with a size 40 wide this leaves 89.25 for the title.
        const double titleLeft = content.left() + 18 + 6;
        const double titleWidth = content.right() - sizeWidth - 2 - titleLeft;
        // Fitting can give back a different font as well as a shortened text, so both are taken
        // from the result.
        const ViewFonts::FittedText fitted = ViewFonts::fitted(row.title, titleFont, titleWidth, 0.75);
        painter.setFont(fitted.font);
        // On the row's category tint as far as it shows.
        painter.setPen(Theme::secondary().asSmallTextOnTint(Theme::categoryFill(row.category).withOpacity(fillOpacity)));
        painter.drawText(QRectF(titleLeft, content.top(), titleWidth, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, fitted.text);
        // Share bar along the bottom.
        const ExplorerRules::ShareBar bar = ExplorerRules::shareBar(box.width(), share);
        // Two units high and one above the row's lower edge; the content rectangle ends higher up
        // by 2 to make room for it.
        const QRectF track(box.left() + 8, box.bottom() - 3, bar.track, 2);
        painter.setPen(Qt::NoPen);
        painter.fillPath(Painting::capsule(track), colour(Theme::border(), 0.75));
        if (bar.fill > 0)
            painter.fillPath(Painting::capsule(QRectF(track.left(), track.top(), bar.fill, 2)),
                             colour(Theme::categoryInk(row.category), barOpacity));
    }
    // Back to full before the focus ring, which would otherwise be drawn as faint as the last row.
    painter.setOpacity(1);
    if (keyRow_ && *keyRow_ < rows_.size() && rows_[*keyRow_].enabled && FocusRing::shows(this))
        FocusRing::paint(painter, rowRect(*keyRow_), 6);
}

std::optional<size_t> CategoryLegend::firstEnabledRow() const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].enabled) return i;
    return std::nullopt;
}

// Finds the row a key leads to and passes over disabled ones. With row 2 disabled, Right from row
// 1 lands on 2 and goes on to 3. The result is the starting row when no enabled row lies that way,
// and null when the key leads nowhere.
std::optional<size_t> CategoryLegend::keyStep(std::optional<size_t> from, int key,
                                              Qt::KeyboardModifiers modifiers) const {
    const int count = static_cast<int>(rows_.size());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const auto step = [&](std::optional<int> at, int stepKey) {
        return KeyboardRules::gridStep(at, count, columns(width()), stepKey, modifiers, rightToLeft);
    };
    std::optional<int> next = step(from ? std::optional<int>(static_cast<int>(*from)) : std::nullopt, key);
    // Home and End go on towards the other end; the other keys go on the way they point.
    const int onwards = key == Qt::Key_Home ? (rightToLeft ? Qt::Key_Left : Qt::Key_Right)
                        : key == Qt::Key_End ? (rightToLeft ? Qt::Key_Right : Qt::Key_Left)
                                             : key;
    while (next && !rows_[static_cast<size_t>(*next)].enabled) {
        const std::optional<int> further = step(next, onwards);
        // No further step, or one that stays where it is, means the end of the grid is reached on
        // a disabled row. Returning the start leaves the keyboard where it was and ends the loop.
        if (!further || *further == *next) return from;
        next = further;
    }
    if (!next) return std::nullopt;
    return static_cast<size_t>(*next);
}

// Expects a valid index, which is used here without a check. The row's title is the key under
// which accessibleItems() lists it, so the announcement reaches the right item.
void CategoryLegend::setKeyboardRow(size_t row) {
    keyRow_ = row;
    update();
    AccessibleItems::notifyFocus(this, rows_[row].title, -1);
}

void CategoryLegend::keyPressEvent(QKeyEvent* event) {
    if (rows_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (KeyboardRules::pressesFocused(event->key(), event->modifiers())) {
        // The key counts as handled even when there is no row to choose, so it does not go on to
        // the window.
        if (keyRow_ && rows_[*keyRow_].enabled && onClick) onClick(rows_[*keyRow_].category);
        return;
    }
    // Asks only whether this is a key that moves through a grid; the row it leads to from 0 is not
    // used. Other keys go to the base class, which leaves them to the parent widget.
    const bool moves = KeyboardRules::gridStep(0, static_cast<int>(rows_.size()), columns(width()), event->key(),
                                               event->modifiers(), false)
                           .has_value();
    if (!moves) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const std::optional<size_t> next = keyStep(keyRow_, event->key(), event->modifiers())) setKeyboardRow(*next);
}

void CategoryLegend::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Only the first arrival picks a row. Later the keyboard comes back to the row it left, which
    // setRows() has kept on one that can be chosen.
    if (!keyRow_) {
        if (const std::optional<size_t> first = firstEnabledRow()) setKeyboardRow(*first);
    }
    update();
    AccessibleItems::notifyFocusEntered(this);
}

void CategoryLegend::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// The one place where the pointer's row changes, whether by a move, a leave or PointerHover. The
// old row is reported as left before the new one as entered, so a receiver that follows both ends
// up with the new one. Repeated calls for the same row report nothing.
void CategoryLegend::hoverRow(std::optional<size_t> row) {
    if (row == pointerRow_) return;
    const std::optional<size_t> left = pointerRow_;
    pointerRow_ = row;
    if (left && onHover) onHover(rows_[*left].category, false, rows_[*left].bytes);
    if (row && onHover) onHover(rows_[*row].category, true, rows_[*row].bytes);
    // Disabled rows still report the hover, but the arrow cursor shows that they cannot be
    // clicked.
    setCursor(row && rows_[*row].enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CategoryLegend::mouseMoveEvent(QMouseEvent* event) { hoverRow(rowAt(event->position().toPoint())); }

void CategoryLegend::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<size_t> row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row && rows_[*row].enabled && onClick) onClick(rows_[*row].category);
}

void CategoryLegend::leaveEvent(QEvent*) { hoverRow(std::nullopt); }

bool CategoryLegend::event(QEvent* event) {
    // Return chooses the keys' row, before any shortcut of the window.
    if (ButtonKeys::claimReturn(event)) return true;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<size_t> row = rowAt(help->pos())) {
            // The row's rectangle is passed along so that the tip goes away once the pointer
            // leaves that row, although it is still over the same widget.
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(rows_[*row].toolTip), this,
                               rowRect(*row).toRect());
        } else {
            QToolTip::hideText();
        }
        // Handled here in both cases, so the base class does not show a tip for the legend as a
        // whole.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace ExplorerParts
