/*
 * Builds a fixed-width panel of header, status text, tool shortcuts, scrolling list and footer,
 * and redraws it from one set of inputs. Data comes in through setInputs, which stores the inputs,
 * replaces the list when the scan generation differs, and then refreshes header, list and footer
 * in that order. What the user does goes out as signals; the panel does not edit its stored inputs
 * in reply, so the owner has to pass new ones. The footer's fade and the list's jumps read the
 * environment's view timeline and are advanced by stepFooter and stepScroll.
 */
#include "MainWindow/RecommendationPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusChain.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/Theme.h"
#include "MainWindow/Details/SidebarSections.h"
#include "ViewKit/RepeatingMotion.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewTimeline.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

using RecommendationPanelRules::Section;

namespace {

// How long the footer's changes ease.
constexpr double kFooterSeconds = 0.18;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Sets three text roles together, because labels draw with WindowText and buttons with ButtonText,
// and this helper serves both.
void setTextColour(QWidget* widget, const ThemeColor& colour) {
    ThemeBinding::setColor(widget, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}, colour);
}

// Plain text format keeps a title that happens to contain markup characters from being read as
// rich text. The label is returned without a parent, so the caller has to put it into a layout or
// otherwise own it; without a colour it keeps the palette's text colour.
QLabel* textLabel(double points, int weight, std::optional<ThemeColor> colour = std::nullopt,
                  FontDesign design = FontDesign::standard) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(ViewFonts::font(points, weight, design));
    if (colour) setTextColour(label, *colour);
    return label;
}

// The header's menus: a symbol on a soft rounded square, opening its menu at once.
class IconBadgeButton final : public QToolButton {
public:
    IconBadgeButton(const QString& symbol, QWidget* parent = nullptr) : QToolButton(parent), symbol_(symbol) {
        setFixedSize(27, 27);
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base class's painting is not called, so the style draws neither a frame nor a menu
    // arrow. For the same reason the disabled look and the focus ring have to be drawn here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 7),
                         Painting::withOpacity(Theme::accentSoft(), 0.55));
        // A symbol of 12 with 7.5 on either side fills the fixed 27, which centres it; a change of
        // the button's size needs a change here too.
        SymbolCatalog::paint(painter, QRectF(7.5, 7.5, 12, 12), symbol_, Theme::accent(), QFont::Medium);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 7);
    }

private:
    QString symbol_;
};

// The preview button: symbol and title on a soft capsule with a faint accent border.
class CapsuleButton final : public QAbstractButton {
public:
    explicit CapsuleButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setFont(ViewFonts::font(11, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(27);
    }
    // The width depends on the title through sizeHint, so the layout has to be told as well as the
    // paint. The opacity given here applies only while the button is enabled.
    void setContent(const QString& title, const QString& symbol, double opacity) {
        symbol_ = symbol;
        opacity_ = opacity;
        PlainText::setButtonText(this, title);
        updateGeometry();
        update();
    }
    // Left margin 10, symbol 13, gap 5, title, right margin 10: a title 60 wide gives 98. The
    // paint code uses the same figures, with the text starting at 28 (10 + 13 + 5) and losing 38
    // of the width (28 + 10), so both have to change together.
    QSize sizeHint() const override {
        return {10 + 13 + 5 + fontMetrics().horizontalAdvance(text()) + 10, 27};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Disabled also while a sheet holds the window: faded as the window's other controls are.
        painter.setOpacity(isEnabled() ? opacity_ : RecommendationPanelRules::kPreviewDisabledOpacity);
        const QPainterPath shape = Painting::capsule(QRectF(rect()));
        painter.fillPath(shape, Painting::withOpacity(Theme::accentSoft(), 0.72));
        Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::accent(), 0.2));
        SymbolCatalog::paint(painter, QRectF(10, (height() - 13) / 2.0, 13, 13), symbol_, Theme::accent(),
                             QFont::DemiBold);
        painter.setPen(QColor(Theme::accent()));
        painter.setFont(font());
        painter.drawText(QRectF(28, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (FocusRing::shows(this)) FocusRing::paint(painter, shape);
    }

private:
    QString symbol_;
    double opacity_ = 1;
};

// A storage tool shortcut: symbol and title centred on a soft rounded tile 35 points high.
class ToolTile final : public QAbstractButton {
public:
    ToolTile(const RecommendationPanelRules::ToolEntry& entry, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(qs(entry.symbol)) {
        PlainText::setButtonText(this, qs(entry.title));
        PlainText::setToolTip(this, qs(entry.help));
        setFont(ViewFonts::font(10, QFont::DemiBold));
        setFixedHeight(35);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    // Room for the whole title: the row gives each tile what its title needs and shares the rest
    // out evenly, so that a long title is not shrunk while a short one has room to spare.
    QSize sizeHint() const override {
        // A title 48.3 wide gives 6 + 11 + 5 + 48.3 = 70.3, rounded up to 71, plus 1 = 72.
        // Painting at that width then has 72 - 22 = 50 of room, so the title fits at its full
        // size.
        return {static_cast<int>(std::ceil(kInset + kIcon + kGap + QFontMetricsF(font()).horizontalAdvance(text()))) + 1,
                35};
    }
    // Far below what a title needs, so that the row can squeeze its tiles when space is short
    // instead of widening the panel. The paint code then shrinks the title and in the end cuts it.
    QSize minimumSizeHint() const override { return {30, 35}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 9), Painting::withOpacity(Theme::accentSoft(), 0.38));
        const double icon = kIcon;
        const double gap = kGap;
        // Never negative, even for a tile narrower than its inset, symbol and gap. At the least
        // width of 30 the title has 30 - 22 = 8 left.
        const double room = std::max(0.0, width() - kInset - icon - gap);
        ViewFonts::FittedText title = ViewFonts::fitted(text(), font(), room, 0.85);
        // At the smallest size a title that still does not fit is cut at its end.
        if (title.text != text())
            title.text = ViewFonts::elided(text(), title.font, room, Qt::ElideRight);
        // Capped at the room, so that symbol and title together stay inside the tile. With a tile
        // 72 wide and a title 40 wide, left is (72 - 56) / 2 = 8; with a title that fills its
        // room, left comes to 3, half of the inset.
        const double textWidth = std::min(room, QFontMetricsF(title.font).horizontalAdvance(title.text));
        const double left = (width() - (icon + gap + textWidth)) / 2;
        SymbolCatalog::paint(painter, QRectF(left, (height() - icon) / 2, icon, icon), symbol_, Theme::accent(),
                             QFont::DemiBold);
        painter.setFont(title.font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(left + icon + gap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title.text);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 9);
    }

private:
    static constexpr double kInset = 6;  // both sides together
    static constexpr double kIcon = 11;
    static constexpr double kGap = 5;
    QString symbol_;
};

// How far the footer buttons' fade has come: 0 at the change, 1 at rest.
using FooterProgress = std::function<double()>;

// A count chip of the footer: symbol and text in one colour on a capsule of it at 10 %. Its
// number rolls when it changes with the footer's animation; the capsule takes the new text's
// width at once.
class Chip final : public QWidget {
public:
    // The timeline is kept by reference and has to outlive the chip. It gives the time both when
    // the text is set and when it is painted, so that the roll is measured on one clock.
    Chip(const QString& symbol, ThemeColor colour, ViewTimeline& timeline, QWidget* parent = nullptr)
        : QWidget(parent), symbol_(symbol), colour_(colour), timeline_(timeline) {
        setFont(ViewFonts::font(10, QFont::Medium));
        setFixedHeight(23);
    }
    void setText(const QString& text, const Animation& animation) {
        text_.setText(text, animation, timeline_.now());
        // Fixed to the new text's width rather than left to the layout, so the chip is neither
        // stretched nor squeezed by the row of totals. It must come after the text is set, because
        // sizeHint measures that text.
        setFixedWidth(sizeHint().width());
        update();
    }
    const QString& text() const { return text_.text(); }
    bool isRolling() const { return text_.isRolling(timeline_.now()); }
    // Margin 7, symbol 12 and gap 4 put the text at 23, the offset that the paint code uses; a
    // further 7 closes the capsule. A text 50.2 wide is rounded up to 51 and gives 23 + 51 + 7 =
    // 81.
    QSize sizeHint() const override {
        return {7 + 12 + 4 + static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_.text()))) + 7,
                23};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = colour_;
        painter.fillPath(Painting::capsule(QRectF(rect())), Painting::withOpacity(colour, 0.1));
        SymbolCatalog::paint(painter, QRectF(7, 5.5, 12, 12), symbol_, colour, QFont::Medium);
        // The text colour is worked out for the tint that lies behind it, so the 0.1 here has to
        // stay equal to the opacity of the capsule's fill above.
        painter.setPen(colour_.asSmallTextOnTint(colour_.withOpacity(0.1)).resolved());
        painter.setFont(font());
        // A rolling number stays inside the capsule; a longer outgoing text may run under its end.
        painter.setClipRect(QRectF(rect()).adjusted(0, 2, 0, -2));
        text_.paint(painter, QRectF(23, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, timeline_.now());
    }

private:
    QString symbol_;
    ThemeColor colour_;
    ViewTimeline& timeline_;
    RollingText text_;
};

// The selected footprint: one line whose number rolls when it changes with the footer's
// animation.
class RollingLabel final : public QWidget {
public:
    explicit RollingLabel(ViewTimeline& timeline, QWidget* parent = nullptr) : QWidget(parent), timeline_(timeline) {
        setFont(ViewFonts::font(13, QFont::Bold, FontDesign::rounded));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text, const Animation& animation) {
        text_.setText(text, animation, timeline_.now());
        // Unlike a chip, this label sets no fixed width, so the layout has to ask for the size
        // hint again when the number becomes longer or shorter.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_.text(); }
    bool isRolling() const { return text_.isRolling(timeline_.now()); }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_.text()))) + 1,
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // Room for a wider outgoing text while it rolls away.
        text_.paint(painter, QRectF(0, 0, width() * 2.0, height()), Qt::AlignLeft | Qt::AlignVCenter,
                    timeline_.now());
    }

private:
    ViewTimeline& timeline_;
    RollingText text_;
};

// A footer button that fades from its previous look to its new one while the footer animates:
// a picture of the button as it was lies over the new one and fades out.
class FadingButton : public QPushButton {
public:
    // The progress is a function rather than a value, so each paint reads the fade as it stands at
    // that moment and the buttons that share it stay in step.
    explicit FadingButton(FooterProgress progress) : progress_(std::move(progress)) {}

    // Takes the picture of the button as it looks now, before a change.
    void holdLook() { from_ = grab(); }
    void dropLook() { from_ = QPixmap(); }
    bool isFading() const { return !from_.isNull(); }
    // Runs for each button at every footer step. At the end of the fade it lets go of the picture,
    // which frees its pixels; before that, the repaint is what makes the picture fainter.
    void follow() {
        if (progress_() >= 1) dropLook();
        update();
    }

protected:
    // The button's own look without the fading picture. A subclass that draws itself overrides
    // this and not paintEvent, or it would lose the fade that paintEvent lays on top.
    virtual void paintButton(QPaintEvent* event) { QPushButton::paintEvent(event); }
    void paintEvent(QPaintEvent* event) override {
        paintButton(event);
        const double p = progress_();
        if (from_.isNull() || p >= 1) return;
        QPainter painter(this);
        // At a progress of 0.25 the old picture still covers the new look at 0.75. The clamp keeps
        // the opacity valid should the easing curve give a value below 0.
        painter.setOpacity(1 - std::clamp(p, 0.0, 1.0));
        // The picture may hold several pixels per point on a dense screen, so its size is taken in
        // points. It is centred because a new title can change the button's width: a picture 90
        // wide on a button now 100 wide starts at 5.
        const QSizeF size = from_.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), from_);
    }

private:
    FooterProgress progress_;
    QPixmap from_;
};

// The Clean button's activity indicator: eight spokes in the prominent content colour turning in
// steps, one turn every 0.8 s, shown only while a cleanup runs. It takes frames only while
// shown, and stands still under reduce motion.
class ActivitySpinner final : public QWidget {
public:
    static constexpr double kTurnSeconds = 0.8;
    static constexpr int kSpokes = 8;

    ActivitySpinner(ViewEnvironment environment, QWidget* parent)
        : QWidget(parent), motion_(new RepeatingMotion(this, environment)) {
        // The spinner lies over the Clean button's symbol; without this, the pointer over it would
        // not reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isSpinning() const { return motion_->isTicking(); }
    // The spoke that leads now, 0 to 7.
    int leadingSpoke() const { return static_cast<int>(motion_->fraction(kTurnSeconds) * kSpokes) % kSpokes; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double outer = std::min(width(), height()) / 2.0;
        // Half a turn gives 0.5 * 8 = spoke 4, and each spoke leads for 0.8 / 8 = 0.1 s. The
        // remainder in leadingSpoke turns a fraction of exactly 1 into spoke 0 instead of a ninth
        // spoke.
        const int lead = leadingSpoke();
        // The line grows with the spinner: an outer radius of 7 gives 7 * 0.26 = 1.82. The floor
        // of 1.5 keeps the spokes visible at small sizes.
        const QPen pen(ProminentButton::contentColour(), std::max(1.5, outer * 0.26), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        for (int i = 0; i < kSpokes; ++i) {
            // The leading spoke is brightest, the ones behind it fade.
            const int behind = (lead - i + kSpokes) % kSpokes;
            // With spoke 2 leading, spoke 1 is 1 behind and gets about 0.89, while spoke 3 is (2 -
            // 3 + 8) % 8 = 7 behind and gets 0.25, the faintest. Adding kSpokes before the
            // remainder matters, since in C++ the remainder of a negative number is not positive.
            painter.setOpacity(1.0 - 0.75 * behind / (kSpokes - 1));
            // Taking off 90 degrees puts spoke 0 at the top. As y grows downwards, higher numbers
            // go clockwise: spoke 2 is at 0 degrees, on the right.
            const double angle = (i * 360.0 / kSpokes - 90) * M_PI / 180;
            const QPointF direction(std::cos(angle), std::sin(angle));
            // The outer end stops half a pen width short, because the round cap adds that much;
            // the spoke then ends on the outer radius and is not clipped by the widget.
            painter.drawLine(centre + direction * outer * 0.45, centre + direction * (outer - pen.widthF() / 2));
        }
    }

private:
    RepeatingMotion* motion_;
};

// The Clean button: symbol (or, while cleaning, the activity indicator) and title centred on the
// reclaim colour in the prominent content colour, faded while disabled.
class CleanButton final : public FadingButton {
public:
    CleanButton(ViewEnvironment environment, FooterProgress progress)
        : FadingButton(std::move(progress)), spinner_(new ActivitySpinner(environment, this)) {
        setFont(ViewFonts::font(13, QFont::DemiBold));
        setFixedHeight(32);
        // The title's width is ignored, so a long item name during a cleanup cannot widen the
        // panel's content. The button takes the width of its row, and layoutContent cuts the title
        // to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        spinner_->hide();
    }
    // The title is set before the spinner is placed, because the place is computed from the width
    // of the current title. The spinner is placed even while hidden, so it is in position when it
    // is next shown.
    void setContent(const QString& symbol, bool showsActivity, const QString& title) {
        symbol_ = symbol;
        PlainText::setButtonText(this, title);
        spinner_->setVisible(showsActivity);
        placeSpinner();
        update();
    }
    ActivitySpinner* spinner() const { return spinner_; }

protected:
    // Symbol and title are centred, so a new width moves the symbol's place, and the spinner,
    // being a child widget, has to be moved along with it.
    void resizeEvent(QResizeEvent* event) override {
        FadingButton::resizeEvent(event);
        placeSpinner();
    }
    void paintButton(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        // With the ring the fill draws in, clear of it.
        const bool ringed = FocusRing::shows(this);
        // The corner radius shrinks along with the inset, so that the smaller fill keeps in line
        // with the ring, which is painted on the full rectangle with radius 7.
        const double in = ringed ? FocusRing::kInset : 0;
        // Hover is passed on only while the button is enabled, so a disabled button does not light
        // up under the pointer.
        ProminentButton::paintFill(painter, QRectF(rect()).adjusted(in, in, -in, -in), 7 - in / 2, Theme::reclaim(),
                                   isEnabled() && underMouse(), isDown());
        const Content content = layoutContent();
        const QColor ink = ProminentButton::contentColour();
        // While the spinner is shown it paints itself in this same rectangle, so the symbol is
        // left out. isHidden asks only about the spinner's own setting; isVisible would also be
        // false while the panel itself is not on screen.
        if (spinner_->isHidden()) SymbolCatalog::paint(painter, content.icon, symbol_, ink, QFont::DemiBold);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(content.text, Qt::AlignVCenter | Qt::AlignLeft, content.title);
        if (ringed) {
            // The button's content may be faded; the ring is drawn at full strength.
            painter.setOpacity(1);
            FocusRing::paint(painter, QRectF(rect()), 7);
        }
    }

private:
    struct Content {
        QRectF icon;
        QRectF text;
        QString title;
    };
    // One line, cut at the end when the current item's title is long.
    Content layoutContent() const {
        const double icon = 14;
        const double gap = 7;
        // The 24 is a margin of 12 at each end. A button 200 wide leaves 200 - 24 - 14 - 7 = 155
        // for the title; with a title 60 wide, the symbol starts at (200 - 81) / 2 = 59.5 and the
        // text at 80.5.
        const double room = std::max(0.0, width() - 24 - icon - gap);
        const QString title = ViewFonts::elided(text(), font(), static_cast<int>(room), Qt::ElideRight);
        const double textWidth = std::min(room, QFontMetricsF(font()).horizontalAdvance(title));
        const double left = (width() - (icon + gap + textWidth)) / 2;
        return {QRectF(left, (height() - icon) / 2, icon, icon),
                QRectF(left + icon + gap, 0, textWidth + 1, height()), title};
    }
    // Shares layoutContent with the paint code, so the spinner lies where the symbol was. Widget
    // geometry is whole numbers, so the rectangle is rounded outwards: a symbol from 59.5 to 73.5
    // becomes a spinner from 59 to 74.
    void placeSpinner() { spinner_->setGeometry(layoutContent().icon.toAlignedRect()); }

    QString symbol_;
    ActivitySpinner* spinner_;
};

// The status card's frame: a soft rounded rectangle.
class CardFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 10), Painting::withOpacity(Theme::accentSoft(), 0.35));
    }
};

// The footer's top line.
class Divider final : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(Theme::border())); }
};

// --- The sidebar groups in their slots

class RecommendationGroup final : public RecommendationGroupSlot {
public:
    // Puts the sidebar's recommendation section behind the slot interface that the panel works
    // with. Its signals are passed on unchanged, and its inputs go straight through.
    RecommendationGroup(ViewEnvironment environment, QWidget* parent)
        : RecommendationGroupSlot(parent), section_(new RecommendationSection(environment)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(section_);
        connect(section_, &RecommendationSection::selectedIDsChanged, this,
                &RecommendationGroupSlot::selectedIDsChanged);
        connect(section_, &RecommendationSection::expandedChanged, this, &RecommendationGroupSlot::expandedChanged);
        connect(section_, &RecommendationSection::inspectRequested, this, &RecommendationGroupSlot::inspectRequested);
        connect(section_, &RecommendationSection::hoverChanged, this, &RecommendationGroupSlot::hoverChanged);
    }
    void setInputs(const QString& title, int64_t bytes, RecommendationKind kind,
                   const std::vector<Recommendation>& items, const std::set<std::string>& selectedIDs,
                   bool isExpanded) override {
        section_->setInputs(title, bytes, kind, items, selectedIDs, isExpanded);
        // An empty group draws nothing and takes no room.
        setVisible(!items.empty());
    }

private:
    RecommendationSection* section_;
};

// The same kind of adapter for the large files. Unlike RecommendationGroup it does not hide itself
// when it has no items; refreshList does that from outside.
class LargestFilesGroup final : public LargestFilesSlot {
public:
    LargestFilesGroup(ViewEnvironment environment, QWidget* parent)
        : LargestFilesSlot(parent), section_(new LargeFileSection(environment.fileManagerToUse(), environment)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(section_);
        connect(section_, &LargeFileSection::expandedChanged, this, &LargestFilesSlot::expandedChanged);
        connect(section_, &LargeFileSection::hoverChanged, this, &LargestFilesSlot::hoverChanged);
    }
    void setInputs(const std::vector<LargeFile>& files, bool isPartial, bool isExpanded) override {
        section_->setInputs(files, isPartial, isExpanded);
    }

private:
    LargeFileSection* section_;
};

}  // namespace

// Each factory keeps its own copy of the environment, so it can be called long after this function
// returns. The panel calls them again for every new list, and each call has to give a fresh widget
// that belongs to the parent passed in.
RecommendationPanelSections RecommendationPanelSections::standard(ViewEnvironment environment) {
    return {[environment](QWidget* parent) -> RecommendationGroupSlot* {
                return new RecommendationGroup(environment, parent);
            },
            [environment](QWidget* parent) -> LargestFilesSlot* { return new LargestFilesGroup(environment, parent); }};
}

RecommendationPanel::RecommendationPanel(RecommendationPanelSections sections, ViewEnvironment environment,
                                         QWidget* parent)
    : QWidget(parent), sections_(std::move(sections)), environment_(environment) {
    // One missing factory replaces both, so a half-filled set is not mixed with the standard one.
    // rebuildList calls them without a check, and calling an empty std::function throws.
    if (!sections_.recommendationGroup || !sections_.largestFiles) sections_ = RecommendationPanelSections::standard(environment_);
    setFixedWidth(static_cast<int>(RecommendationPanelRules::kPanelWidth));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(18, 18, 18, 18);
    // The rows carry their own margins instead, so that a hidden row leaves no gap behind.
    layout_->setSpacing(0);

    layout_->addWidget(buildHeader());

    heading_ = textLabel(12, QFont::Normal, Theme::secondary());
    heading_->setText(QStringLiteral("Choose safe items to clean in Tavrik"));
    heading_->setContentsMargins(0, 3, 0, 0);
    layout_->addWidget(heading_);
    status_ = textLabel(10, QFont::Normal, Theme::secondary());
    status_->setWordWrap(true);
    layout_->addWidget(status_);

    tileRow_ = new QWidget;
    auto* tiles = new QHBoxLayout(tileRow_);
    tiles->setContentsMargins(0, 0, 0, 10);
    tiles->setSpacing(6);
    // The tiles are made once, here; afterwards refreshHeader only enables or disables them,
    // matching entries to tiles by position. toolTiles therefore has to give the same tools in the
    // same order whether or not a scan runs.
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolTiles(false)) {
        auto* tile = new ToolTile(entry);
        // The tool is copied into the handler, because entry refers to a temporary list that is
        // gone once the loop ends.
        connect(tile, &QAbstractButton::clicked, this, [this, tool = entry.tool] { emit toolChosen(tool); });
        tiles->addWidget(tile);
        tiles_.push_back(tile);
    }
    layout_->addWidget(tileRow_);

    // The list goes here (index 4), replaced per scan generation.
    reviewNote_ = textLabel(10, QFont::Normal, Theme::secondary());
    reviewNote_->setText(QString::fromUtf8(RecommendationPanelRules::kReviewNote));
    reviewNote_->setWordWrap(true);
    reviewNote_->setContentsMargins(0, 8, 0, 0);
    layout_->addWidget(reviewNote_);

    layout_->addWidget(buildFooter());
    scrollDriver_ = new AnimationDriver(this, [this] { return stepScroll(); });
    // Has to come last, since the refreshes touch widgets from every part built above. The list's
    // generation is still empty here, so this first call also builds the list.
    setInputs(inputs_);
}

RecommendationPanel::~RecommendationPanel() = default;

QWidget* RecommendationPanel::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* title = textLabel(17, QFont::Bold);
    title->setText(QStringLiteral("Recommendations"));
    row->addWidget(title);
    row->addStretch(1);

    jumpButton_ = new IconBadgeButton(QStringLiteral("list.bullet"));
    jumpButton_->setToolTip(QStringLiteral("Jump to a section"));
    jumpButton_->setAccessibleName(QStringLiteral("Jump to recommendations section"));
    // The button does not take ownership of a menu set on it, so the menu is made its child in
    // order to be deleted with it.
    jumpMenu_ = new QMenu(jumpButton_);
    jumpButton_->setMenu(jumpMenu_);
    row->addWidget(jumpButton_);

    toolsButton_ = new IconBadgeButton(QStringLiteral("square.grid.2x2"));
    toolsButton_->setToolTip(QStringLiteral("Open Duplicate Finder, AI Storage, or Dev Cleanup"));
    toolsButton_->setAccessibleName(QStringLiteral("Open storage tools"));
    toolsMenu_ = new QMenu(toolsButton_);
    toolsButton_->setMenu(toolsMenu_);
    row->addWidget(toolsButton_);

    auto* preview = new CapsuleButton;
    connect(preview, &QAbstractButton::clicked, this, &RecommendationPanel::previewPressed);
    // Kept under its base type; refreshHeader casts it back to CapsuleButton, which holds only as
    // long as the button is created here.
    preview_ = preview;
    row->addWidget(preview_);
    return header;
}

QWidget* RecommendationPanel::buildFooter() {
    auto* footer = new QWidget;
    // The four footer buttons get this same function, so they fade together on the one value of
    // footerFade_.
    const FooterProgress progress = [this] { return footerProgress(); };
    // The selection buttons animate what they change; Copy animates only its feedback (below).
    const auto animatedAction = [this](void (RecommendationPanel::*signal)()) {
        // The counter is above zero only while the signal is being delivered. If the owner answers
        // within that call by passing new inputs, refreshFooter sees the counter and eases the
        // change; inputs that come after the signal has returned show at once. A counter rather
        // than a flag stays right if one press leads to another before the first has returned.
        return [this, signal] {
            ++footerAction_;
            emit(this->*signal)();
            --footerAction_;
        };
    };
    auto* outer = new QVBoxLayout(footer);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new Divider);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 13, 0, 0);
    rows->setSpacing(10);
    outer->addLayout(rows);

    // Totals
    auto* totals = new QHBoxLayout;
    totals->setSpacing(6);
    // Number and caption share a container, so that the tooltip and the accessible name set on it
    // cover them as one thing.
    footprintBlock_ = new QWidget;
    auto* footprint = new QVBoxLayout(footprintBlock_);
    footprint->setContentsMargins(0, 0, 0, 0);
    footprint->setSpacing(1);
    footprint_ = new RollingLabel(environment_.viewTimeline());
    footprint->addWidget(footprint_);
    QLabel* caption = textLabel(10, QFont::Normal, Theme::secondary());
    caption->setText(QString::fromUtf8(RecommendationPanelRules::kFootprintCaption));
    footprint->addWidget(caption);
    footprintBlock_->setToolTip(QString::fromUtf8(RecommendationPanelRules::kFootprintTooltip));
    totals->addWidget(footprintBlock_);
    totals->addSpacing(4);
    totals->addStretch(1);
    safeChip_ = new Chip(QStringLiteral("checkmark.circle.fill"), Theme::reclaim(), environment_.viewTimeline());
    reviewChip_ = new Chip(QStringLiteral("eye.circle.fill"), Theme::review(), environment_.viewTimeline());
    totals->addWidget(safeChip_);
    totals->addWidget(reviewChip_);
    rows->addLayout(totals);

    // Buttons
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    selectSafe_ = new FadingButton(progress);
    selectSafe_->setFont(ViewFonts::font(12, QFont::Medium));
    selectSafe_->setCursor(Qt::PointingHandCursor);
    connect(selectSafe_, &QPushButton::clicked, this, animatedAction(&RecommendationPanel::selectSafePressed));
    buttons->addWidget(selectSafe_);
    clearAll_ = new FadingButton(progress);
    clearAll_->setText(QStringLiteral("Clear all"));
    clearAll_->setFlat(true);
    clearAll_->setFont(ViewFonts::font(11, QFont::Medium));
    setTextColour(clearAll_, Theme::secondary());
    // Dimmed while disabled, like the bordered buttons beside it.
    ThemeBinding::setColor(clearAll_, {QPalette::ButtonText}, Theme::secondary().withOpacity(0.45),
                           ThemeBinding::Groups::disabled);
    clearAll_->setToolTip(QString::fromUtf8(RecommendationPanelRules::kClearAllTooltip));
    clearAll_->setCursor(Qt::PointingHandCursor);
    connect(clearAll_, &QPushButton::clicked, this, animatedAction(&RecommendationPanel::clearAllPressed));
    buttons->addWidget(clearAll_);
    buttons->addStretch(1);
    copy_ = new FadingButton(progress);
    copy_->setFont(ViewFonts::font(12, QFont::Medium));
    copy_->setIconSize(QSize(13, 13));
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this, &RecommendationPanel::copyPressed);
    buttons->addWidget(copy_);
    rows->addLayout(buttons);

    // Clean
    clean_ = new CleanButton(environment_, progress);
    connect(clean_, &QPushButton::clicked, this, &RecommendationPanel::cleanPressed);
    rows->addWidget(clean_);
    // Made after the four buttons, the footprint and the chips, because stepFooter reads them all.
    footerDriver_ = new AnimationDriver(footer, [this] { return stepFooter(); });
    return footer;
}

void RecommendationPanel::setInputs(const RecommendationPanelInputs& inputs) {
    inputs_ = inputs;
    // Within one generation the list's widgets are kept, and with them the scroll position. The
    // rebuild has to come before refreshList, which writes into the groups that it creates.
    if (listGeneration_ != inputs_.scanGeneration) rebuildList();
    refreshHeader();
    refreshList();
    refreshFooter();
}

void RecommendationPanel::refreshHeader() {
    const bool scanning = inputs_.card.isScanning;
    // Clearing the menu deletes its old actions along with their connections, so repeated
    // refreshes do not pile up entries or send a choice twice.
    jumpMenu_->clear();
    const std::vector<RecommendationPanelRules::JumpItem> items = RecommendationPanelRules::jumpMenu(
        static_cast<int64_t>(inputs_.safe.size()), static_cast<int64_t>(inputs_.review.size()),
        static_cast<int64_t>(inputs_.largestFiles.size()));
    for (const RecommendationPanelRules::JumpItem& item : items) {
        QAction* action = PlainText::addMenuAction(jumpMenu_, qs(item.title));
        // The section is copied, because the items live only until this function returns while the
        // action can be triggered much later.
        connect(action, &QAction::triggered, this, [this, section = item.section] { emit sectionJumpChosen(section); });
    }
    // Without entries the button would open an empty menu.
    jumpButton_->setEnabled(!items.empty());

    toolsMenu_->clear();
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolsMenu(scanning)) {
        QAction* action = PlainText::addMenuAction(toolsMenu_, qs(entry.title));
        action->setIcon(SymbolCatalog::qicon(qs(entry.symbol), Theme::accent(), Theme::secondary()));
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, tool = entry.tool] { emit toolChosen(tool); });
    }
    // The menu is filled whether or not the button shows, so it is ready when the panel turns
    // compact.
    toolsButton_->setVisible(inputs_.compact);

    const RecommendationPanelRules::PreviewButton& preview = inputs_.preview;
    static_cast<CapsuleButton*>(preview_)->setContent(qs(preview.title), qs(preview.symbol), preview.opacity);
    PlainText::setToolTip(preview_, qs(preview.help));
    preview_->setEnabled(preview.enabled);

    const RecommendationPanelRules::PanelStatus status =
        RecommendationPanelRules::panelStatus(inputs_.compact, inputs_.isShowingCachedScan, inputs_.mapNeedsRefresh);
    heading_->setVisible(status.heading.has_value());
    status_->setText(qs(status.text));
    status_->setContentsMargins(0, inputs_.compact ? 3 : 4, 0, inputs_.compact ? 8 : 9);
    tileRow_->setVisible(status.showsToolTiles);
    const std::vector<RecommendationPanelRules::ToolEntry> tiles = RecommendationPanelRules::toolTiles(scanning);
    // Bounded by both lists, so a difference in their lengths cannot reach past the end of either.
    for (size_t i = 0; i < tiles.size() && i < tiles_.size(); ++i) tiles_[i]->setEnabled(tiles[i].enabled);

    // The rule for the note compares ids alone, so the review items are reduced to theirs before
    // it is asked.
    std::vector<std::string> reviewIDs;
    for (const Recommendation& item : inputs_.review) reviewIDs.push_back(item.id);
    reviewNote_->setVisible(RecommendationPanelRules::showsReviewNote(reviewIDs, inputs_.selectedIDs));
}

// Makes a complete new list and puts it where the old one was. The widgets start without content;
// setInputs calls refreshList afterwards to fill them.
void RecommendationPanel::rebuildList() {
    listGeneration_ = inputs_.scanGeneration;
    // A new scan starts at the top, and a jump still under way is given up. With scrolling_ off,
    // stepScroll returns before it looks at scrollAnchor_, which may still refer to a group of the
    // list being replaced.
    listScroll_.jumpTo(0);
    scrolling_ = false;
    auto* list = new QScrollArea;
    // The keyboard reaches the rows; the list follows the focus and is no stop of its own.
    list->setFocusPolicy(Qt::NoFocus);
    FocusChain::keepInView(list);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // In a short panel (the window at its least height with both banners up and the review note
    // shown) the list gives up its room first, all of it if need be, so that the rows around it
    // and the Clean button stay whole; the scroll bar's own least height would otherwise push
    // them out of the card.
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The card shows through the list (painting nothing rather than through a style sheet, which
    // would keep what is inside from following a change of appearance).
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 6, 0);
    stack->setSpacing(0);

    safeGroup_ = sections_.recommendationGroup(content);
    reviewGroup_ = sections_.recommendationGroup(content);
    filesGroup_ = sections_.largestFiles(content);
    // The two recommendation groups send the same signals, so the section is fixed into the
    // expanded handler to tell them apart. Selection, inspection and hover need no section and go
    // straight on.
    const auto connectGroup = [this](RecommendationGroupSlot* group, Section section) {
        connect(group, &RecommendationGroupSlot::selectedIDsChanged, this, &RecommendationPanel::selectedIDsChanged);
        connect(group, &RecommendationGroupSlot::expandedChanged, this,
                [this, section](bool expanded) { emit sectionExpandedChanged(section, expanded); });
        connect(group, &RecommendationGroupSlot::inspectRequested, this, &RecommendationPanel::inspectRequested);
        connect(group, &RecommendationGroupSlot::hoverChanged, this, &RecommendationPanel::recommendationHovered);
    };
    connectGroup(safeGroup_, Section::safe);
    connectGroup(reviewGroup_, Section::review);
    connect(filesGroup_, &LargestFilesSlot::expandedChanged, this,
            [this](bool expanded) { emit sectionExpandedChanged(Section::largestFiles, expanded); });
    connect(filesGroup_, &LargestFilesSlot::hoverChanged, this, &RecommendationPanel::largeFileHovered);

    // The status card.
    card_ = new CardFrame;
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(14, 14, 14, 14);
    cardRow->setSpacing(10);
    // Both mascots are made here, and refreshList shows at most one of them, chosen by the kind of
    // status card.
    scanningMascot_ = new ScanningPimmo(42, environment_);
    restingMascot_ = new PimmoMascot(46);
    cardRow->addWidget(scanningMascot_, 0, Qt::AlignVCenter);
    cardRow->addWidget(restingMascot_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    cardTitle_ = textLabel(12, QFont::DemiBold);
    cardSubtitle_ = textLabel(11, QFont::Normal, Theme::secondary());
    cardSubtitle_->setWordWrap(true);
    texts->addWidget(cardTitle_);
    texts->addWidget(cardSubtitle_);
    cardScanAgain_ = new QPushButton(QStringLiteral("Scan again"));
    cardScanAgain_->setFlat(true);
    cardScanAgain_->setFont(ViewFonts::font(11, QFont::DemiBold));
    cardScanAgain_->setIcon(SymbolCatalog::qicon(QStringLiteral("arrow.clockwise"), Theme::accent(), Theme::secondary(),
                                                 QFont::DemiBold));
    cardScanAgain_->setIconSize(QSize(12, 12));
    cardScanAgain_->setStyleSheet(QStringLiteral("text-align: left; padding: 0;"));
    cardScanAgain_->setCursor(Qt::PointingHandCursor);
    setTextColour(cardScanAgain_, Theme::accent());
    connect(cardScanAgain_, &QPushButton::clicked, this, &RecommendationPanel::scanAgainPressed);
    texts->addSpacing(4);
    texts->addWidget(cardScanAgain_, 0, Qt::AlignLeft);
    cardRow->addLayout(texts, 1);

    stack->addWidget(safeGroup_);
    stack->addWidget(reviewGroup_);
    stack->addWidget(card_);
    stack->addWidget(filesGroup_);
    // Takes up the spare height, so that a few short groups stay at the top instead of spreading
    // out over the list.
    stack->addStretch(1);
    list->setWidget(content);
    content->setAutoFillBackground(false);  // the scroll area turns it on

    // The new list takes over the old one's place in the layout. The old one is deleted only
    // later, because the rebuild may have been set off by a signal from one of its own widgets,
    // such as Scan again, which must survive until its handler returns; until then it is hidden.
    if (list_) {
        layout_->replaceWidget(list_, list);
        list_->deleteLater();
        list_->hide();
    } else {
        // Header, heading, status and tile row hold places 0 to 3, so 4 puts the list before the
        // review note and the footer. A row added above it in the constructor changes this number.
        // The stretch of 1 gives the list the height that the other rows leave.
        layout_->insertWidget(4, list, 1);
    }
    list->show();  // at once, not on the layout's next turn
    list_ = list;
}

void RecommendationPanel::refreshList() {
    safeGroup_->setInputs(QStringLiteral("Safe to remove"), inputs_.safeBytes, RecommendationKind::safe, inputs_.safe,
                          inputs_.selectedIDs, inputs_.safeExpanded);
    reviewGroup_->setInputs(QStringLiteral("Review first"), inputs_.reviewBytes, RecommendationKind::review,
                            inputs_.review, inputs_.selectedIDs, inputs_.reviewExpanded);
    // The slot is not asked to hide itself, so an empty group of files is hidden here.
    filesGroup_->setVisible(!inputs_.largestFiles.empty());
    filesGroup_->setInputs(inputs_.largestFiles, inputs_.largestFilesPartial, inputs_.largestFilesExpanded);

    const RecommendationPanelRules::StatusCard card = RecommendationPanelRules::statusCard(inputs_.card);
    // The card's texts are set below even when it is hidden; only its visibility decides whether
    // they are seen.
    card_->setVisible(card.kind != RecommendationPanelRules::StatusCardKind::none);
    scanningMascot_->setVisible(card.kind == RecommendationPanelRules::StatusCardKind::scanning);
    restingMascot_->setVisible(card.kind == RecommendationPanelRules::StatusCardKind::empty);
    cardTitle_->setText(qs(card.title));
    cardSubtitle_->setText(qs(card.subtitle));
    cardScanAgain_->setVisible(card.showsScanAgain);
    // The list's rows, made as they are needed, come after the tool tiles and before the footer.
    FocusChain::follow(tiles_.back(), FocusChain::inTreeOrder(list_->widget()));
}

// Works in a fixed order: decide whether the change is eased, note and picture the buttons as they
// are, apply the new content, then drop pictures that no longer apply. The pictures have to be
// taken before the first button is changed, or they would already show the new look.
void RecommendationPanel::refreshFooter() {
    const RecommendationPanelRules::Footer f = RecommendationPanelRules::footer(inputs_.footer);
    // The selection buttons' changes and the copy feedback coming and going ease with the house
    // curve over 0.18 s; other changes (a selection made in the list, a scan, a cleanup's
    // progress) show at once, as does everything under reduce motion.
    const bool copyFeedback = inputs_.footer.copied != shownCopied_;
    // Remembered at once, so that only the refresh in which the feedback comes or goes counts as a
    // change; the next one with the same value does not start another fade.
    shownCopied_ = inputs_.footer.copied;
    const bool animated =
        (footerAction_ > 0 || copyFeedback) && !environment_.motionPreferences().reduceMotion();
    const std::array<FadingButton*, 4> buttons{static_cast<FadingButton*>(selectSafe_),
                                               static_cast<FadingButton*>(clearAll_),
                                               static_cast<FadingButton*>(copy_),
                                               static_cast<FadingButton*>(clean_)};
    const auto looks = [&] {
        std::array<QString, 4> keys;
        // A button's look is noted as its title and its enabled state with a null character
        // between them, so the two parts cannot run into each other.
        for (size_t i = 0; i < buttons.size(); ++i)
            keys[i] = buttons[i]->text() + QChar(0) + QString::number(buttons[i]->isEnabled());
        keys[2] += qs(f.copySymbol);
        return keys;
    };
    const std::array<QString, 4> before = looks();
    // A second change in the same instant (the window refreshes once per state that changed)
    // joins the one just started; otherwise the buttons fade afresh from how they look now.
    const double now = environment_.viewTimeline().now();
    // A value still at 0 means that no time has passed since the fade began. Once the fade has
    // moved on, a further animated change starts a new one.
    const bool joins = footerFade_.isAnimating(now) && footerFade_.valueAt(now) <= 0;
    if (animated && !joins) {
        // The pictures come before the jump to 0. Taking one paints the button, including any
        // older picture at its present strength, so a fade that is interrupted halfway goes on
        // from what was on screen. After the jump the older picture would be painted at full
        // strength and the button would seem to leap back.
        for (FadingButton* button : buttons) button->holdLook();
        footerFade_.jumpTo(0);
        footerFade_.setTarget(1, Animation::house(kFooterSeconds), now);
    }

    // Numbers roll counting upwards (the changed digits rise), whichever way they change.
    const Animation roll = animated ? Animation::house(kFooterSeconds) : Animation::none();
    static_cast<RollingLabel*>(footprint_)->setText(qs(f.footprint), roll);
    static_cast<Chip*>(safeChip_)->setText(qs(f.safeChip), roll);
    static_cast<Chip*>(reviewChip_)->setText(qs(f.reviewChip), roll);
    AccessibleNames::setName(footprintBlock_, PlainText::spoken(qs(f.totalsAccessibility)));
    // Clear all gets no title below, since its title does not change; only its enabled state is
    // refreshed.
    totalsSpoken_.follow(this, qs(f.totalsAccessibility), qs(f.totalsAccessibility));

    PlainText::setButtonText(selectSafe_, qs(f.selectSafeTitle));
    selectSafe_->setEnabled(f.selectSafeEnabled);
    clearAll_->setEnabled(f.clearAllEnabled);

    PlainText::setButtonText(copy_, qs(f.copyTitle));
    // In the colours of the button's title.
    copy_->setIcon(SymbolCatalog::qicon(qs(f.copySymbol), Theme::ink(), Theme::ink().withOpacity(0.4)));
    PlainText::setToolTip(copy_, qs(f.copyTooltip));
    copy_->setEnabled(f.copyEnabled);

    static_cast<CleanButton*>(clean_)->setContent(qs(f.cleanSymbol), f.cleanShowsProgress, qs(f.cleanTitle));
    PlainText::setToolTip(clean_, qs(f.cleanTooltip));
    AccessibleNames::setName(clean_, PlainText::spoken(qs(f.cleanAccessibility)));
    clean_->setEnabled(f.cleanEnabled);

    if (!animated) {
        // A button changed without animation shows its new look at once.
        const std::array<QString, 4> after = looks();
        // Only buttons whose noted look changed lose their picture. If a cleanup's progress
        // changes the Clean title in the middle of a fade, Clean shows the new title at once while
        // the other three finish fading.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (after[i] != before[i]) buttons[i]->dropLook();
    }
    // Brings the buttons to the state of this instant right away, so that they do not wait for the
    // driver's first frame.
    stepFooter();
    footerDriver_->refresh();
}

double RecommendationPanel::footerProgress() const {
    return footerFade_.valueAt(environment_.viewTimeline().now());
}

// The fade and the three rolling texts are asked one by one, because a text set again while the
// fade is already running can still be rolling when the fade is over.
bool RecommendationPanel::isFooterAnimating() const {
    return footerFade_.isAnimating(environment_.viewTimeline().now()) ||
           static_cast<RollingLabel*>(footprint_)->isRolling() || static_cast<Chip*>(safeChip_)->isRolling() ||
           static_cast<Chip*>(reviewChip_)->isRolling();
}

// The result tells the driver whether further frames are needed. The buttons are updated before
// that is worked out, so the last step also clears the finished pictures.
bool RecommendationPanel::stepFooter() {
    for (QPushButton* button : {selectSafe_, clearAll_, copy_, clean_}) static_cast<FadingButton*>(button)->follow();
    return isFooterAnimating();
}

QWidget* RecommendationPanel::cleanActivityIndicator() const {
    return static_cast<CleanButton*>(clean_)->spinner();
}

bool RecommendationPanel::isCleanIndicatorSpinning() const {
    return static_cast<CleanButton*>(clean_)->spinner()->isSpinning();
}

// Gives false, and leaves the list alone, for an anchor that does not belong to the current list.
// True means that the jump was accepted, even when it ended at once.
bool RecommendationPanel::scrollToAnchor(const std::string& anchor) {
    QWidget* target = anchorWidget(anchor);
    if (!target || !list_) return false;
    // A group that was just filled or opened may not have been laid out yet; doing it now makes
    // the target's position below the current one.
    if (QWidget* content = list_->widget()) content->layout()->activate();
    const double now = environment_.viewTimeline().now();
    scrollAnchor_ = target;
    scrollAnimation_ = Animation::easeOut(0.22).unlessReduced(environment_.motionPreferences().reduceMotion());
    // Starts from where the scroll bar stands, since the user may have scrolled by hand after the
    // last jump.
    listScroll_.jumpTo(list_->verticalScrollBar()->value());
    // The groups are direct children of the scrolled content, so a group's y is also the scroll
    // value that brings it to the top. A group at 340 asks for 340; if the range ends at 300, the
    // bar stops there.
    listScroll_.setTarget(target->y(), scrollAnimation_, now);
    scrolling_ = true;
    // The first step is taken here. If it already ends the jump, as under reduce motion or when
    // the list is in place, the driver is not needed.
    if (stepScroll()) scrollDriver_->refresh();
    return true;
}

bool RecommendationPanel::stepScroll() {
    // Only a jump moves the list; otherwise it stays where the user put it.
    if (!list_ || !scrolling_) return false;
    const double now = environment_.viewTimeline().now();
    // The section may still move while the list lays out (a group just opened): follow it.
    if (scrollAnchor_ && scrollAnchor_->y() != static_cast<int>(std::lround(listScroll_.target())))
        listScroll_.setTarget(scrollAnchor_->y(), scrollAnimation_, now);
    // The scroll bar keeps the value within the list's current range.
    list_->verticalScrollBar()->setValue(static_cast<int>(std::lround(listScroll_.valueAt(now))));
    // Checked after the bar has been moved, so the last step still puts the list on its final
    // value. Once this is false the list is the user's again, and later layout changes no longer
    // pull it to the section.
    scrolling_ = listScroll_.isAnimating(now);
    return scrolling_;
}

// Anchors are rebuilt from the generation of the list on screen and compared as a whole, so an
// anchor made for an earlier scan matches nothing and cannot scroll the new list.
QWidget* RecommendationPanel::anchorWidget(const std::string& anchor) const {
    if (!listGeneration_) return nullptr;
    const int64_t g = *listGeneration_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::safe, g)) return safeGroup_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::review, g)) return reviewGroup_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::largestFiles, g)) return filesGroup_;
    return nullptr;
}

QString RecommendationPanel::footprintText() const {
    return static_cast<RollingLabel*>(footprint_)->text();
}
QString RecommendationPanel::safeChipText() const {
    return static_cast<Chip*>(safeChip_)->text();
}
QString RecommendationPanel::reviewChipText() const {
    return static_cast<Chip*>(reviewChip_)->text();
}

// Only the rounded shape is painted, so what lies behind the panel shows at its corners. The
// border is drawn within the shape and therefore is not cut off at the widget's edge.
void RecommendationPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), 13);
    painter.fillPath(card, QColor(Theme::surface()));
    Painting::strokeInside(painter, card, 1, Painting::withOpacity(Theme::border(), 0.75));
}

void RecommendationPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!fontsPrepared_) {
        // Set before the work is queued, so hiding and showing the panel again does not queue it
        // twice. The panel is the context of the queued call, which is dropped if the panel is
        // destroyed first.
        fontsPrepared_ = true;
        // On a later turn than the one that shows the panel: the first rows of a scan, which
        // arrive with the map and everything else it changes, then lay out without loading fonts.
        QMetaObject::invokeMethod(
            this, [] { ViewFonts::prepare(sidebarSectionFonts()); }, Qt::QueuedConnection);
    }
    // Sent each time the panel is shown, not only the first time as with the fonts.
    emit shownOnScreen();
}
