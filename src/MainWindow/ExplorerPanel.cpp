/*
 * Builds the explorer card and keeps it in step with the window state and the disk map model. The
 * sections are created once, from top to bottom: header, search, navigation, canvas and
 * categories. Signals from the state and the model ask for a merged refresh, and rebuild() then
 * reads the values afresh and hands them to each section. User actions run the other way: they
 * change the state or the model, and the resulting signal brings the next rebuild. Code that needs
 * the new page at once flushes the refresh first, because the current page is known only after the
 * canvas has been updated.
 */
#include "MainWindow/ExplorerPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DiskMap/DiskMapModel.h"
#include "Scanning/PlatformWords.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/Theme.h"
#include "MainWindow/ExplorerInputs.h"
#include "MainWindow/ExplorerMapInputs.h"
#include "MainWindow/ExplorerPanelParts.h"
#include "ViewKit/SheetParts.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/StatusViews/ExplorerStatusLine.h"
#include "MainWindow/StatusViews/MapNotices.h"
#include "ViewKit/ScanProgressViews.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/MapTexts.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusChain.h"
#include "ViewKit/DressedToolButton.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

using ExplorerParts::Button;
using ExplorerRules::CanvasState;

namespace {

QColor colour(const ThemeColor& c, double opacity = 1) { return Painting::withOpacity(c, opacity); }

// The header row's spacing between its parts, and the least room between the title and the
// switches.
constexpr int kHeaderSpacing = 8;
constexpr int kHeaderTitleGap = 12;

// Draws `widget`'s text in `tint`.
void tintText(QWidget* widget, const ThemeColor& tint) {
    ThemeBinding::setColor(widget, {QPalette::WindowText}, tint);
}

// The format is set before the text because a QLabel guesses it by default and would show a text
// such as <b>x</b> as bold markup instead of its characters.
QLabel* label(const QString& text, const QFont& font, const ThemeColor& tint, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    tintText(l, tint);
    return l;
}

// The spotlight's colours in the current appearance.
ExplorerRules::SpotlightColors spotlightColors() {
    return {Theme::accent(), Theme::review(), Theme::reclaim()};
}

// The orbit glyph of the Orbit segment: a ring with a dot turned `turn` degrees clockwise from its
// top (near its bottom while the segment is selected).
void paintOrbitGlyph(QPainter& painter, const QRectF& box, bool selected, double turn) {
    const QColor tint = selected ? QColor(Theme::accent()) : QColor(Theme::secondary());
    const QPointF centre = box.center();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint, 1.15));
    // The radius is reduced by half the 1.15 pen width, so the outer edge of the stroke lies
    // exactly 6 from the centre.
    painter.drawEllipse(centre, 6 - 0.575, 6 - 0.575);
    const double angle = turn * M_PI / 180.0;
    // Sine gives x and minus cosine gives y because y grows downwards. A turn of 0 puts the dot at
    // (0, -6) from the centre, its top, and the 165 degrees of the selected segment put it at
    // about (1.6, 5.8), just right of the bottom.
    const QPointF dot(centre.x() + 6 * std::sin(angle), centre.y() - 6 * std::cos(angle));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(dot, 1.75, 1.75);
}

constexpr double kSegmentGlyph = 14;
constexpr double kSegmentGlyphGap = 4;
// Room on each side of what a segment shows when it hugs it.
constexpr double kSegmentSnugPadding = 9;

QFont segmentTitleFont(bool selected) {
    return ViewFonts::font(11, selected ? QFont::DemiBold : QFont::Medium);
}

QFont segmentBadgeFont() {
    return ViewFonts::font(9, QFont::Bold, FontDesign::rounded, true);
}

// Zero means no badge, and callers then leave out its gap too. The least width equals the 15 the
// badge is high, so a single digit sits in a circle, while a number 12 wide gets a capsule of 18.
double segmentBadgeWidth(int badge) {
    if (badge <= 0) return 0;
    return std::max(15.0, QFontMetricsF(segmentBadgeFont()).horizontalAdvance(QString::number(badge)) + 6);
}

// Whether a segment shows its title in the header's form: the layout segments leave it out in the
// two narrowest ones, the colouring segments in the narrowest.
bool segmentTitleShown(const ExplorerRules::ModeSegment& segment, ExplorerRules::HeaderForm form) {
    using Form = ExplorerRules::HeaderForm;
    // The two kinds of segment are told apart by what they carry: a layout segment has its own
    // symbol or the orbit glyph, a colouring segment has neither. Giving a colouring segment a
    // symbol would make it drop its title one form too early.
    const bool layoutSegment = segment.symbol || segment.orbitGlyph;
    return !(form == Form::allSymbols || (layoutSegment && form == Form::symbols));
}

// The symbol a segment shows in the header's form: a layout segment's own, a colouring segment's
// in place of its title.
const char* segmentSymbol(const ExplorerRules::ModeSegment& segment, ExplorerRules::HeaderForm form) {
    // A null result means no symbol. It does not mean no glyph: the orbit segment has its own
    // drawing, so callers test orbitGlyph as well.
    if (segment.symbol) return segment.symbol;
    return segmentTitleShown(segment, form) ? nullptr : segment.narrowSymbol;
}

// The width of what a segment shows side by side: its glyph, its title (unless left out) and its
// badge. Measured in the selected weight, the wider one, so a segment keeps its width as the
// selection moves.
double segmentContentWidth(const ExplorerRules::ModeSegment& segment, ExplorerRules::HeaderForm form, int badge) {
    // Example: a glyph of 14, a gap of 4, a title of 40 and a badge of 15 behind its gap of 4 make
    // 77. paintSegment() adds up the same parts, so a change here has to be made there too.
    const bool titleShown = segmentTitleShown(segment, form);
    const bool glyph = segment.orbitGlyph || segmentSymbol(segment, form);
    double width = glyph ? kSegmentGlyph : 0;
    if (titleShown)
        width += (glyph ? kSegmentGlyphGap : 0) +
                 QFontMetricsF(segmentTitleFont(true)).horizontalAdvance(segment.title);
    if (badge > 0) width += 4 + segmentBadgeWidth(badge);
    return width;
}

double segmentWidth(const ExplorerRules::ModeSegment& segment, ExplorerRules::HeaderForm form) {
    // The badge is a 64-bit count while the measuring takes an int. The cap keeps the conversion
    // within range, so a count of 3,000,000,000 is measured as 1,000,000.
    const int badge = static_cast<int>(std::min<int64_t>(segment.badge, 1'000'000));
    const double snug = std::ceil(segmentContentWidth(segment, form, badge) + 2 * kSegmentSnugPadding);
    // Content 77 wide gives a snug width of 77 + 18 = 95. In the full form a segment whose own
    // width is 110 keeps 110, while the narrower forms use the 95.
    return form == ExplorerRules::HeaderForm::full ? std::max(segment.width, snug) : snug;
}

QFont toggleFont() {
    return ViewFonts::font(10, QFont::DemiBold);
}

// The sidebar toggle: its symbol, and "Map focus" beside it while the sidebar is hidden.
int toggleWidth(bool showsMapFocusText) {
    // With a text 60 wide the button takes 2 * 10 + 14 + 65 = 99, and without it 2 * 8 + 14 = 30.
    // The 14 is the symbol and the 5 the gap after it. The toggle's painter in updateHeader() uses
    // the same numbers for its positions.
    const double textWidth =
        showsMapFocusText ? QFontMetricsF(toggleFont()).horizontalAdvance(QStringLiteral("Map focus")) + 5 : 0;
    const double padding = showsMapFocusText ? 10 : 8;
    return static_cast<int>(std::ceil(2 * padding + 14 + textWidth));
}

// `badge` is the count drawn (the last one while it fades out) and `appearance` how far it is in.
void paintSegment(QPainter& painter, const Button& button, const ExplorerRules::ModeSegment& segment, int badgeShown,
                  double appearance, double glyphTurn, ExplorerRules::HeaderForm form) {
    const bool titleShown = segmentTitleShown(segment, form);
    const char* symbol = segmentSymbol(segment, form);
    const QRectF box(button.rect());
    const QColor tint = segment.selected ? QColor(Theme::accent()) : QColor(Theme::secondary());
    const QFont titleFont = segmentTitleFont(segment.selected);
    const QFont badgeFont = segmentBadgeFont();
    const QFontMetricsF metrics(titleFont);
    const bool glyph = segment.orbitGlyph || symbol;
    const QString badge = QString::number(badgeShown);
    const double badgeWidth = segmentBadgeWidth(badgeShown);
    // Opacity and layout need a value from 0 to 1, but an animation may run past its end. The
    // badge's scale below takes the raw value instead, so an appearance of 1.1 shows as a slight
    // overshoot to 1.03.
    const double in = std::clamp(appearance, 0.0, 1.0);
    const double titleWidth = titleShown ? metrics.horizontalAdvance(segment.title) : 0;
    // The badge's share grows with its appearance, so the glyph and title glide to the left as it
    // fades in instead of jumping once it is there.
    double width = titleWidth + (glyph ? kSegmentGlyph + (titleShown ? kSegmentGlyphGap : 0) : 0) +
                   (badgeWidth > 0 ? (4 + badgeWidth) * in : 0);
    double x = box.center().x() - width / 2;
    const double middle = box.center().y() - 0.5;
    if (segment.orbitGlyph) {
        paintOrbitGlyph(painter, QRectF(x, middle - 7, 14, 14), segment.selected, glyphTurn);
        x += kSegmentGlyph + kSegmentGlyphGap;
    } else if (symbol) {
        SymbolCatalog::paint(painter, QRectF(x + 1, middle - 6, 12, 12), QString::fromLatin1(symbol), tint,
                             QFont::Medium);
        x += kSegmentGlyph + kSegmentGlyphGap;
    }
    // Both glyph branches step past a gap meant for the title. Without a title that gap is taken
    // back, which leaves just the 4 before the badge, as segmentContentWidth() measured it.
    if (!titleShown) x -= kSegmentGlyphGap;
    if (titleShown) {
        painter.setFont(titleFont);
        painter.setPen(tint);
        // Drawing at a point places the baseline, not the middle of the text. With an ascent of 11
        // and a descent of 3 the baseline goes 4 below the middle, which centres the line
        // vertically.
        painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2), segment.title);
    }
    x += titleWidth + 4;
    if (badgeShown > 0 && in > 0) {
        // Scales up from 0.7 about its centre while fading in.
        const QRectF full(x, middle - 7.5, badgeWidth, 15);
        const double scale = 0.7 + 0.3 * std::max(0.0, appearance);
        const QRectF circle(full.center().x() - full.width() * scale / 2, full.center().y() - full.height() * scale / 2,
                            full.width() * scale, full.height() * scale);
        // The opacity set for the badge must not leak into later drawing, hence the save and
        // restore. It is multiplied by the painter's current opacity, so a fade already under way
        // still applies.
        painter.save();
        painter.setOpacity(painter.opacity() * in);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(Theme::reclaim(), 0.12));
        painter.drawPath(Painting::capsule(circle));
        painter.setFont(badgeFont);
        painter.setPen(QColor(Theme::reclaimText()));
        painter.drawText(circle, Qt::AlignCenter, badge);
        painter.restore();
    }
}

// A capsule or rounded label drawn behind its text.
class Capsule : public QLabel {
public:
    Capsule(QWidget* parent, std::function<void(QPainter&, const QRectF&)> background)
        : QLabel(parent), background_(std::move(background)) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        background_(painter, QRectF(rect()));
        // The painter has to end before the base class draws the text, since a widget can have
        // just one active painter at a time.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    std::function<void(QPainter&, const QRectF&)> background_;
};

// A count of the scanning placeholder: a new number counts up into place (an ease-out of 0.18 s,
// at once under reduce motion). Frames run only while it rolls.
class CountLine : public QWidget {
public:
    CountLine(ViewEnvironment environment, QWidget* parent)
        : QWidget(parent), environment_(environment),
          driver_(new AnimationDriver(this, [this] { return text_.isRolling(environment_.viewTimeline().now()); })) {
        setFont(ViewFonts::font(11, QFont::Medium, FontDesign::standard, true));
    }
    void setText(const QString& text) {
        // Rebuilds pass the same count again and again. Returning here keeps a roll that is under
        // way from starting over.
        if (text == text_.text()) return;
        // The first number and numbers set while the line is hidden appear at once: there is
        // nothing to roll from, or nobody to see it.
        const bool rolls = !text_.text().isEmpty() && isVisible();
        text_.setText(text,
                      Animation::easeOut(0.18).unlessReduced(environment_.motionPreferences().reduceMotion() || !rolls),
                      environment_.viewTimeline().now());
        // The size hint follows the text, so the layout is told to measure again. Otherwise a
        // count growing from 999 to 1,000 would be held to its old width.
        updateGeometry();
        update();
        // Comes after the new text is set, because the driver asks the text whether it is still
        // rolling to decide if frames are needed.
        driver_->refresh();
    }
    QString text() const { return text_.text(); }
    bool isRolling() const { return text_.isRolling(environment_.viewTimeline().now()); }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text_.text()) + 2, fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(QColor(Theme::secondary()));
        text_.paint(painter, QRectF(rect()), Qt::AlignCenter, environment_.viewTimeline().now());
    }

private:
    ViewEnvironment environment_;
    RollingText text_;
    AnimationDriver* driver_;
};

// A page of the canvas that centres its content.
QWidget* centredPage(QWidget* parent, QVBoxLayout*& column) {
    // Adds just the stretch above the content. The caller must add a matching one after its last
    // widget, or the content would sit at the bottom of the page instead of in the middle.
    auto* page = new QWidget(parent);
    column = new QVBoxLayout(page);
    column->setSpacing(11);
    column->addStretch(1);
    return page;
}

QPushButton* prominentButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(parent);
    PlainText::setButtonText(button, text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ViewFonts::font(13, QFont::DemiBold));
    ProminentButton::mark(button);
    return button;
}

// A centred paragraph at most `maximumWidth` wide in a wider column: it asks for its whole width
// up to that limit (a wrapping label would otherwise settle for a narrow block), and for the
// height of the lines it needs at the width it will really get, not at the column's.
class NarrowParagraph : public QLabel {
public:
    using QLabel::QLabel;
    // In a column 600 wide with a limit of 330 the label is given 330, so the height is worked out
    // for 330. Measured at 600 it would come out too short and the last lines would be cut off.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
    QSize sizeHint() const override {
        // The text is measured as one line: one 200 wide asks for 202, and one 900 wide for the
        // limit of 330 and then wraps.
        const int width = std::min(maximumWidth(), fontMetrics().horizontalAdvance(text()) + 2);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(maximumWidth())}; }
};

// The card that stands in for the map of a folder measured as one block: the emblem above the
// texts, or beside them where the card is too short for that, centred in what the card is given.
// A card too short for the emblem even beside the texts leaves it out rather than laying the
// texts over it.
class OpaqueCard : public QWidget {
public:
    // The stretches around the arrangement centre it vertically, and those inside it centre the
    // emblem and texts along whichever direction arrange() chooses. The reveal action is taken
    // over by the button's connection.
    OpaqueCard(QWidget* parent, std::function<void()> reveal) : QWidget(parent) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        outer->setSpacing(0);
        outer->addStretch(1);
        arrangement_ = new QBoxLayout(QBoxLayout::TopToBottom);
        arrangement_->setSpacing(kSpacing);
        outer->addLayout(arrangement_);
        outer->addStretch(1);
        // Beside each other, the two stand together in the middle.
        arrangement_->addStretch(1);
        emblem_ = new QWidget(this);
        emblem_->setFixedSize(kEmblem, kEmblem);
        emblem_->setObjectName(QStringLiteral("emblem"));
        // The emblem is a plain widget without a paint method of its own, so the card draws it
        // from its event filter.
        emblem_->installEventFilter(this);
        arrangement_->addWidget(emblem_, 0, Qt::AlignCenter);
        texts_ = new QWidget(this);
        auto* column = new QVBoxLayout(texts_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kSpacing);
        title_ = label({}, ViewFonts::font(20, QFont::Bold, FontDesign::rounded), Theme::ink(), texts_);
        title_->setObjectName(QStringLiteral("title"));
        size_ = label({}, ViewFonts::font(32, QFont::Bold, FontDesign::rounded, true), Theme::accent(), texts_);
        explanation_ = new NarrowParagraph(texts_);
        explanation_->setTextFormat(Qt::PlainText);
        explanation_->setFont(ViewFonts::font(12));
        tintText(explanation_, Theme::secondary());
        explanation_->setObjectName(QStringLiteral("explanation"));
        explanation_->setWordWrap(true);
        explanation_->setAlignment(Qt::AlignHCenter);
        explanation_->setMaximumWidth(330);
        for (QLabel* l : {title_, size_, explanation_})
            column->addWidget(l, 0, Qt::AlignHCenter);
        auto* button = new QPushButton(PlatformWords::text(PlatformWords::kShowInFileManager), texts_);
        button->setObjectName(QStringLiteral("reveal"));
        button->setCursor(Qt::PointingHandCursor);
        // A bordered button tinted in the accent: its title in the accent, as small text reads on
        // the button's fill at rest, under the pointer and pressed.
        ThemeBinding::setColor(button, {QPalette::ButtonText},
                               Theme::accent().asSmallTextOn({ControlStyle::buttonFill(), ControlStyle::buttonFill(true),
                                                              ControlStyle::buttonFill(false, true)}),
                               ThemeBinding::Groups::enabled);
        connect(button, &QPushButton::clicked, this, std::move(reveal));
        column->addWidget(button, 0, Qt::AlignHCenter);
        arrangement_->addWidget(texts_, 0, Qt::AlignCenter);
        arrangement_->addStretch(1);
    }
    // Can be called again for another folder, or for the same one on each rebuild. The steps set
    // the content first and choose the arrangement last, because new texts can change how much
    // room they need without any resize taking place.
    void setFolder(const DiskNode& node, OpaqueFolderKind kind) {
        const MainWindowRules::OpaqueFolderCard card = MainWindowRules::opaqueFolderCard(kind);
        symbol_ = QString::fromLatin1(card.symbol);
        title_->setText(QString::fromUtf8(card.title));
        size_->setText(QString::fromStdString(SizeText::string(node.bytes, false)));
        explanation_->setText(QString::fromUtf8(card.explanation));
        // The symbol is a string of the card that the emblem knows nothing of, so the emblem has
        // to be told to paint again.
        emblem_->update();
        arrange();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == emblem_ && event->type() == QEvent::Paint) {
            QPainter painter(emblem_);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(emblem_->rect());
            const QPainterPath circle = Painting::ellipse(box);
            painter.fillPath(circle, colour(Theme::accentSoft(), 0.55));
            Painting::strokeInside(painter, circle, 1, colour(Theme::accent(), 0.24));
            // An inset of 31 on each side of the 104 wide emblem leaves the symbol a box of 42 in
            // the middle of the circle.
            SymbolCatalog::paint(painter, box.adjusted(31, 31, -31, -31), symbol_, Theme::accent(), QFont::Light);
            // The event counts as handled, so the emblem's own painting does not run after this
            // one.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Painting::roundedRect(QRectF(rect()), 12);
        painter.fillPath(shape, QColor(Theme::surface()));
        Painting::strokeInside(painter, shape, 1, colour(Theme::border(), 0.75));
    }

private:
    static constexpr int kPadding = 24;
    static constexpr int kSpacing = 15;
    static constexpr int kEmblem = 104;
    // Between the emblem and the texts beside it.
    static constexpr int kBeside = 28;

    // Example: a card 300 high has 252 inside its padding. Texts 180 high need 180 + 15 + 104 =
    // 299 with the emblem above, which is too much. Beside them, 104 and 180 both fit the height,
    // and with texts 330 wide the row needs 104 + 28 + 330 = 462 of width. A card 140 high has 92
    // left, less than the emblem's 104, so the emblem is hidden.
    void arrange() {
        const int width = this->width() - 2 * kPadding;
        const int height = this->height() - 2 * kPadding;
        const int textsWidth = std::min(width, texts_->sizeHint().width());
        // The explanation wraps, so the height of the texts depends on the width they get. The
        // plain size hint serves where the layout has no such dependence.
        const int textsHeight = texts_->hasHeightForWidth() ? texts_->heightForWidth(textsWidth) : texts_->sizeHint().height();
        const bool above = textsHeight + kSpacing + kEmblem <= height;
        const bool beside = !above && kEmblem <= height && textsHeight <= height && kEmblem + kBeside + textsWidth <= width;
        arrangement_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        arrangement_->setSpacing(beside ? kBeside : kSpacing);
        // Tests isHidden() and not isVisible(), since the latter is also false while the card
        // itself is not on screen. Visibility is touched only when it has to change, because this
        // runs on each resize and a change would make the layout work again.
        if (emblem_->isHidden() == (above || beside)) emblem_->setVisible(above || beside);
    }

    QBoxLayout* arrangement_ = nullptr;
    QWidget* emblem_;
    QWidget* texts_;
    QLabel* title_;
    QLabel* size_;
    QLabel* explanation_;
    // Kept for the event filter, which paints the emblem long after setFolder() has returned.
    QString symbol_;
};

}  // namespace

// The sections are built before any signal is connected, so a rebuild finds the widgets in place.
// The build calls also fix the order from top to bottom, as each appends to the same column. The
// margins wait for the canvas spacer they size, and the closing rebuild fills the sections for the
// first time.
ExplorerPanel::ExplorerPanel(MainWindowState& state, DiskMapModel& model, ViewEnvironment environment,
                             QWidget* parent)
    : QWidget(parent), state_(state), model_(model), environment_(environment) {
    column_ = new QVBoxLayout(this);
    column_->setSpacing(0);
    buildHeader(column_);
    buildSearch(column_);
    buildNavigation(column_);
    buildCanvas(column_);
    buildCategories(column_);
    applyMargins();

    refresh_ = std::make_unique<CoalescedRefresh>(this, [this] { rebuild(); });
    // Handlers ask for a rebuild rather than run it, so a single action that sets off several of
    // these signals need not update the sections once for each.
    const auto request = [this] { refresh_->request(); };
    for (auto changed : {&MainWindowState::layoutChanged, &MainWindowState::explorerChanged,
                         &MainWindowState::sheetsChanged, &MainWindowState::explorerHoverChanged})
        connect(&state_, changed, this, request);
    for (auto changed : {&DiskMapModel::mapChanged, &DiskMapModel::scanActivityChanged,
                         &DiskMapModel::explorationChanged, &DiskMapModel::noticesChanged,
                         &DiskMapModel::selectionChanged})
        connect(&model_, changed, this, request);
    // The focus of the search changes nothing but the look of its frame, so the frame is updated
    // directly, without the cost of a rebuild.
    connect(&state_, &MainWindowState::searchFocusChanged, this,
            [this] { static_cast<ExplorerParts::SearchFrame*>(searchFrame_)->sync(); });
    // Called directly, since no signal has asked for it yet. The panel is not on screen at this
    // point, so the first values appear without animation.
    rebuild();
}

ExplorerPanel::~ExplorerPanel() {
    // The map views go after this panel, as its children: what they report as they hide and go
    // (a hover ending) is for a panel that still lives.
    const QObject* views[] = {list_, orbit_, treemap_};
    // Naming this panel as the receiver also drops the connections to lambdas, because they were
    // made with the panel as their context. The base class deletes the child views after the
    // panel's own members are gone, and a late report would otherwise run against those.
    for (const QObject* view : views)
        view->disconnect(this);
}

void ExplorerPanel::flushRebuild() { refresh_->flush(); }

bool ExplorerPanel::isRebuildPending() const { return refresh_->isPending(); }

// The compact form takes 12 around the card and 8 under the canvas, the other form 18 and 14.
// Header and search fitting read these margins back from the column, so they have to be set before
// either is measured.
void ExplorerPanel::applyMargins() {
    const int padding = compactLegend_ ? 12 : 18;
    column_->setContentsMargins(padding, padding, padding, padding);
    if (canvasSpacer_) canvasSpacer_->setFixedHeight(compactLegend_ ? 8 : 14);
}

// Adds up the height the card needs apart from the canvas: margins, visible parts and fixed
// spacings. The sum starts at 36 in the usual form and at 24 in the compact one. Of the legend and
// the strip, whichever is hidden adds nothing.
int ExplorerPanel::heightAroundCanvas() const {
    const QMargins margins = column_->contentsMargins();
    // Clamped to zero because a card narrower than its margins would otherwise ask its parts for
    // their height at a negative width.
    const int width = std::max(0, this->width() - margins.left() - margins.right());
    int height = margins.top() + margins.bottom();
    int shown = 0;
    for (int index = 0; index < column_->count(); ++index) {
        QLayoutItem* item = column_->itemAt(index);
        if (item->widget() == canvas_) {
            // The canvas counts as a part, so the gaps around it are included, but its own height
            // is left out.
            ++shown;
            continue;
        }
        // A hidden part takes no room; a spacing between parts always does.
        if (item->isEmpty() && !item->spacerItem()) continue;
        ++shown;
        height += item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    return height + column_->spacing() * std::max(0, shown - 1);
}

// Safe to call with an unchanged value, which returns before any work. On a change the margins
// come first, because the rebuild chooses the header's form from the width they leave.
void ExplorerPanel::setCompactLegend(bool compact) {
    if (compact == compactLegend_) return;
    compactLegend_ = compact;
    applyMargins();
    rebuild();
}

// --- Header

void ExplorerPanel::buildHeader(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(kHeaderSpacing);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    headerTitle_ = label(QStringLiteral("Explorer"), ViewFonts::font(17, QFont::Bold), Theme::ink(), this);
    titles->addWidget(headerTitle_);
    // Eliding in the middle keeps both ends of a long path readable, the start and the folder's
    // own name.
    subtitle_ = new TextLine({}, FontStyle{12}, Theme::secondary(), Qt::ElideMiddle, this);
    titles->addWidget(subtitle_);
    row->addLayout(titles, 1);
    row->addSpacing(kHeaderTitleGap);

    // Makes one switch and records its buttons in order. Each button's parent is its frame, which
    // updateHeader() relies on when it casts the parent back. The count of two also decides which
    // object name the frame gets.
    const auto makeSwitch = [&](int count, std::vector<Button*>& buttons) {
        auto* frame = new ExplorerParts::SwitchFrame(this, environment_);
        frame->setObjectName(count == 2 ? QStringLiteral("colouringSwitch") : QStringLiteral("layoutSwitch"));
        for (int i = 0; i < count; ++i) {
            auto* button = new Button({}, frame);
            button->setFixedHeight(25);
            button->setFocusRadius(6);
            frame->layout()->addWidget(button);
            buttons.push_back(button);
        }
        row->addWidget(frame, 0, Qt::AlignTop);
    };
    makeSwitch(2, colouring_);
    makeSwitch(3, layoutButtons_);
    // The position in this list ties together the button, the action and the key. Places 0 and 1
    // are colouring buttons and 2 to 4 layout buttons: place 3 is layoutButtons_[1], the list
    // action and Ctrl+4. updateHeader() splits its indices the same way, so a new mode has to be
    // entered in both.
    const std::array<ExplorerRules::ModeAction, 5> actions{ExplorerRules::ModeAction::category,
                                                           ExplorerRules::ModeAction::cleanup,
                                                           ExplorerRules::ModeAction::map, ExplorerRules::ModeAction::list,
                                                           ExplorerRules::ModeAction::orbit};
    const std::array<Qt::Key, 5> keys{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5};
    for (size_t i = 0; i < 5; ++i) {
        Button* button = i < 2 ? colouring_[i] : layoutButtons_[i - 2];
        const ExplorerRules::ModeAction action = actions[i];
        connect(button, &QAbstractButton::clicked, this, [this, action] { state_.chooseMode(action); });
        // Ctrl+1 to Ctrl+5 act at once (a button's own shortcut clicks a moment later, and takes
        // the keyboard to the button); a layout's key takes the keyboard to the map it shows.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | keys[i]), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button, action, layout = i >= 2] {
            // The shortcut bypasses the button, so it has to respect the disabled state itself.
            if (!button->isEnabled()) return;
            state_.chooseMode(action);
            if (!layout) return;
            refresh_->flush();  // the canvas shows the layout now
            if (QWidget* map = mapKeyboardTarget()) map->setFocus(Qt::ShortcutFocusReason);
        });
    }

    sidebarToggle_ = new Button({}, this);
    sidebarToggle_->setFixedHeight(28);
    sidebarToggle_->setFocusRadius(8);
    sidebarToggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
    connect(sidebarToggle_, &QAbstractButton::clicked, this, [this] { state_.toggleRecommendations(); });
    // The toggle needs frames just while its text fades, and the driver asks for that with the
    // time of the shared timeline.
    mapFocusDriver_ = new AnimationDriver(
        sidebarToggle_, [this] { return mapFocusText_.isAnimating(environment_.viewTimeline().now()); });
    row->addWidget(sidebarToggle_, 0, Qt::AlignTop);
    column->addLayout(row);
    column->addSpacing(12);
}

// Works out how wide the header row would be in each of its four forms, from the fullest to the
// one with symbols alone, and lets headerForm() choose for the width inside the margins. The
// toggle is measured as it stands now, so hiding the sidebar, which adds the toggle's text, can
// push the switches into a narrower form.
ExplorerRules::HeaderForm ExplorerPanel::fittingHeaderForm(const std::vector<ExplorerRules::ModeSegment>& colouring,
                                                         const std::vector<ExplorerRules::ModeSegment>& layouts) const {
    using Form = ExplorerRules::HeaderForm;
    const QMargins margins = column_->contentsMargins();
    const double available = width() - margins.left() - margins.right();
    // The title keeps its word; the subtitle under it shortens.
    const double fixed = std::max(headerTitle_->sizeHint().width(), subtitle_->minimumSizeHint().width()) +
                         kHeaderTitleGap + 4 * kHeaderSpacing +
                         toggleWidth(ExplorerRules::sidebarToggle(state_.layout().recommendationsVisible).showsMapFocusText);
    const auto row = [&](Form form) {
        double total = fixed;
        for (const auto* segments : {&colouring, &layouts}) {
            // Each switch needs 6 for its frame and 2 between neighbouring segments: 8 in sum for
            // the two colouring segments and 10 for the three layouts.
            total += 6 + 2.0 * (static_cast<double>(segments->size()) - 1);
            for (const ExplorerRules::ModeSegment& segment : *segments) total += segmentWidth(segment, form);
        }
        return total;
    };
    return ExplorerRules::headerForm(available,
                                     {row(Form::full), row(Form::snug), row(Form::symbols), row(Form::allSymbols)});
}

// Also runs alone, from resizeEvent(), when a new width calls for another form. It therefore reads
// what it needs from the state instead of taking it from rebuild().
void ExplorerPanel::updateHeader() {
    const auto& layout = state_.layout();
    subtitle_->setText(ExplorerRules::headerSubtitle(model_.map().selectedURL));
    const auto colouring = ExplorerRules::colouringSegments(
        layout.cleanupMode, state_.sidebarState().recommendationTotals().selectedSafeCount);
    const auto layouts = ExplorerRules::layoutSegments(layout.listMode, layout.orbitMode);
    // A new form, from a new width of the card, takes its widths at once; a badge springs them.
    const ExplorerRules::HeaderForm form = fittingHeaderForm(colouring, layouts);
    // Compared before the member is overwritten. The result is negated further down as the flag
    // that lets a segment's width animate.
    const bool newForm = form != headerForm_;
    headerForm_ = form;
    for (size_t i = 0; i < 5; ++i) {
        Button* button = i < 2 ? colouring_[i] : layoutButtons_[i - 2];
        const ExplorerRules::ModeSegment segment = i < 2 ? colouring[i] : layouts[i - 2];
        // The cast holds because makeSwitch() creates each of these buttons inside a SwitchFrame.
        auto* frame = static_cast<ExplorerParts::SwitchFrame*>(button->parentWidget());
        const int index = static_cast<int>(i < 2 ? i : i - 2);
        const bool titleShown = segmentTitleShown(segment, headerForm_);
        frame->setSegment(index, segmentWidth(segment, headerForm_), segment.badge, !newForm);
        // One turn is stored per frame, and only the orbit segment sets it. The dot travels
        // between the top, 0, and nearly the bottom, 165, as the selection comes and goes.
        if (segment.orbitGlyph) frame->setGlyphTurn(segment.selected ? 165.0 : 0.0);
        AccessibleNames::setName(button, PlainText::spoken(segment.accessibilityLabel));
        button->setCheckable(true);
        // The button draws itself, so the checked state is what tells assistive technology which
        // segment is selected.
        button->setChecked(segment.selected);
        // A segment down to its symbol is named by its tool tip.
        button->setToolTip(segment.help.value_or(titleShown ? QString() : segment.title));
        // The segment is captured by value because the vectors it comes from end with this call,
        // while painting happens later. The frame is captured as a pointer so that the badge and
        // glyph are read in the middle of their animation on each paint.
        button->setPainter([segment, frame, index, form = headerForm_](QPainter& painter, const Button& self) {
            paintSegment(painter, self, segment, frame->badgeShown(index), frame->badgeAppearance(index),
                         frame->glyphTurn(), form);
        });
    }
    // Gives -1 when no segment is selected, which the frame receives in place of an index.
    const auto selectedIndex = [](const auto& segments) {
        for (size_t i = 0; i < segments.size(); ++i)
            if (segments[i].selected) return static_cast<int>(i);
        return -1;
    };
    static_cast<ExplorerParts::SwitchFrame*>(colouring_[0]->parentWidget())->select(selectedIndex(colouring));
    static_cast<ExplorerParts::SwitchFrame*>(layoutButtons_[0]->parentWidget())->select(selectedIndex(layouts));
    const ExplorerRules::SidebarToggle toggle = ExplorerRules::sidebarToggle(layout.recommendationsVisible);
    sidebarToggle_->setToolTip(toggle.help);
    AccessibleNames::setName(sidebarToggle_, PlainText::spoken(toggle.accessibilityLabel));
    AccessibleNames::setDescription(sidebarToggle_, PlainText::spoken(toggle.accessibilityValue));
    const QFont textFont = toggleFont();
    // Must match the padding in toggleWidth(), or the symbol and text would no longer fit the
    // width set on the next line.
    const double padding = toggle.showsMapFocusText ? 10 : 8;
    sidebarToggle_->setFixedWidth(toggleWidth(toggle.showsMapFocusText));
    // The text fades in and out; the first build shows it as it is.
    mapFocusText_.setTarget(toggle.showsMapFocusText ? 1 : 0,
                            Animation::house(0.18).unlessReduced(environment_.motionPreferences().reduceMotion() ||
                                                                 !sidebarToggle_->isVisible()),
                            environment_.viewTimeline().now());
    // Follows the new target, since the driver looks at the animation itself to decide whether
    // frames are needed.
    mapFocusDriver_->refresh();
    // The toggle's values are copied into the painter, but the opacity of the text is asked for on
    // each paint. That is what makes the fade visible between two rebuilds.
    sidebarToggle_->setPainter([this, toggle, padding, textFont](QPainter& painter, const Button& self) {
        const QRectF box(self.rect());
        const QPainterPath shape = Painting::roundedRect(box, 8);
        const bool hidden = toggle.showsMapFocusText;
        painter.fillPath(shape, hidden ? colour(Theme::accentSoft(), 0.65) : QColor(Theme::background()));
        Painting::strokeInside(painter, shape, 1,
                               hidden ? colour(Theme::accent(), 0.28) : colour(Theme::border(), 0.7));
        const QColor tint = hidden ? QColor(Theme::accent()) : QColor(Theme::secondary());
        SymbolCatalog::paint(painter, QRectF(padding, box.center().y() - 7, 14, 14), QStringLiteral("sidebar.right"),
                             tint, QFont::Medium);
        const double textOpacity = mapFocusTextOpacity();
        if (textOpacity > 0) {
            painter.setOpacity(textOpacity);
            painter.setFont(textFont);
            painter.setPen(tint);
            // The text starts 19 after the padding: the symbol's 14 and a gap of 5, the same sum
            // as in toggleWidth().
            painter.drawText(QRectF(padding + 19, 0, box.width() - padding - 19, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Map focus"));
        }
    });
}

double ExplorerPanel::mapFocusTextOpacity() const { return mapFocusText_.valueAt(environment_.viewTimeline().now()); }

// --- Search

void ExplorerPanel::buildSearch(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* title = new Button(
        [](QPainter& painter, const Button& self) {
            const QFont font = ViewFonts::font(11, QFont::DemiBold);
            SymbolCatalog::paint(painter, QRectF(0, self.height() / 2.0 - 6, 12, 12),
                                 QStringLiteral("sparkle.magnifyingglass"), Theme::accent(), QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(QColor(Theme::accent()));
            painter.drawText(QRectF(16, 0, self.width() - 16, self.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Find in view"));
        },
        this);
    // The row's title, not a control: the field after it names the search for assistive technology.
    title->setCursor(Qt::ArrowCursor);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setFocusPolicy(Qt::NoFocus);
    AccessibleItems::setHidden(title);
    // The text is drawn from 16 onwards, after the symbol of 12 and a gap of 4, and the width
    // leaves 2 spare at its end.
    title->setFixedSize(static_cast<int>(std::ceil(
                            18 + QFontMetricsF(ViewFonts::font(11, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Find in view")))),
                        28);
    row->addWidget(title);
    searchTitle_ = title;

    // The frame gets two functions instead of two values, so it finds the present focus and search
    // state whenever sync() is called.
    auto* frame = new ExplorerParts::SearchFrame(
        this, environment_, [this] { return state_.pointer().searchFocused; },
        [this] { return ExplorerRules::searchActive(state_.explorer().explorerSearch); });
    searchFrame_ = frame;
    // A starting width. fitSearchRow() replaces it as soon as the room in the row is known.
    searchFrame_->setFixedSize(static_cast<int>(ExplorerRules::kSearchFieldWidth), 28);
    searchFrame_->setToolTip(QStringLiteral("Search measured names in this view; press Return to inspect the largest match"));
    auto* field = new QHBoxLayout(searchFrame_);
    field->setContentsMargins(10, 0, 10, 0);
    field->setSpacing(7);
    auto* glass = new QLabel(searchFrame_);
    // A pixmap has its colour fixed when it is made, so the symbol must be drawn anew when the
    // theme changes.
    ThemeBinding::follow(glass, [glass] {
        glass->setPixmap(SymbolCatalog::icon(QStringLiteral("magnifyingglass"), 11, Theme::secondary(), QFont::Medium));
    });
    field->addWidget(glass);
    search_ = new ExplorerParts::SearchField(frame);
    search_->setPlaceholderText(QStringLiteral("Folder or file name"));
    search_->setFont(ViewFonts::font(11));
    search_->setAccessibleName(QStringLiteral("Find a folder or file in the current view"));
    search_->setAccessibleDescription(QStringLiteral("Press Return to inspect the largest match"));
    // The filter handles Escape and tells the state when the field gains or loses the keyboard.
    search_->installEventFilter(this);
    field->addWidget(search_, 1);
    clearSearch_ = new Button(
        [](QPainter& painter, const Button& self) {
            SymbolCatalog::paint(painter, QRectF(self.rect()).adjusted(1, 1, -1, -1), QStringLiteral("xmark.circle.fill"),
                                 Theme::secondary());
        },
        searchFrame_);
    clearSearch_->setFixedSize(14, 14);
    clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
    connect(clearSearch_, &QAbstractButton::clicked, this,
            [this] { state_.explorerState().setExplorerSearch(QString()); });
    field->addWidget(clearSearch_);
    row->addWidget(searchFrame_);
    // textEdited fires for what the user types and not for setText(). updateSearch() can therefore
    // write the state's text into the field without that write coming back as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.explorerState().setExplorerSearch(text); });
    connect(search_, &QLineEdit::returnPressed, this, &ExplorerPanel::submitSearch);
    row->addStretch(1);

    matchCount_ = new Capsule(this, [](QPainter& painter, const QRectF& box) {
        const QPainterPath shape = Painting::capsule(box);
        painter.fillPath(shape, colour(Theme::accentSoft(), 0.55));
        Painting::strokeInside(painter, shape, 1, colour(Theme::accent(), 0.2));
    });
    matchCount_->setFont(ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded));
    tintText(matchCount_, Theme::accent());
    matchCount_->setFixedHeight(22);
    matchCount_->setToolTip(QStringLiteral("Names found in the measured part of this view"));
    row->addWidget(matchCount_);

    auto* focus = new Button(
        [](QPainter& painter, const Button& self) {
            const QPainterPath shape = Painting::roundedRect(QRectF(self.rect()), 5);
            painter.fillPath(shape, QColor(Theme::background()));
            Painting::strokeInside(painter, shape, 1, QColor(Theme::border()));
            painter.setFont(ViewFonts::font(10, QFont::Medium, FontDesign::monospaced));
            painter.setPen(QColor(Theme::secondary()));
            painter.drawText(QRectF(self.rect()), Qt::AlignCenter, QStringLiteral("Ctrl F"));
        },
        this);
    focus->setFixedSize(
        static_cast<int>(std::ceil(14 + QFontMetricsF(ViewFonts::font(10, QFont::Medium, FontDesign::monospaced))
                                            .horizontalAdvance(QStringLiteral("Ctrl F")))),
        22);
    focus->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    focus->setFocusRadius(5);
    focus->setAccessibleName(QStringLiteral("Focus explorer search"));
    focus->setToolTip(QStringLiteral("Find in the current view (Ctrl+F)"));
    // Shared by the button and the shortcut that stands in for it. The state is told explicitly
    // because a field that already has the keyboard receives no further FocusIn event.
    const auto focusField = [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        state_.pointerState().setSearchFocused(true);
    };
    connect(focus, &QAbstractButton::clicked, this, focusField);
    row->addWidget(focus);
    focusSearch_ = focus;
    // The same key while the button has given way (a hidden button's shortcut is not heard);
    // off while the button is shown, so the two never compete for it.
    findShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    findShortcut_->setContext(Qt::WindowShortcut);
    // Starts switched off because the button starts out shown. fitSearchRow() then keeps exactly
    // one of the two active.
    findShortcut_->setEnabled(false);
    connect(findShortcut_, &QShortcut::activated, this, focusField);
    column->addLayout(row);
    column->addSpacing(12);

    matches_ = new ExplorerParts::MatchesRow(this);
    matches_->onOpen = [this](const DiskNodePtr& node) { state_.openNode(node); };
    matches_->onHover = [this](const std::string& id, bool entering) {
        state_.pointerState().hoverSearchMatch(id, entering);
    };
    column->addWidget(matches_);
    // A widget instead of a layout spacing, because it has to vanish together with the row of
    // matches. heightAroundCanvas() skips hidden widgets but always counts spacings.
    matchesSpacer_ = new QWidget(this);
    matchesSpacer_->setFixedHeight(10);
    column->addWidget(matchesSpacer_);
}

// Answers a new width without a full rebuild, since the data shown stays the same. The search row
// is fitted each time, while the header is updated only if another form fits, which keeps dragging
// the window's edge cheap.
void ExplorerPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSearchRow();
    // A narrower card may need a narrower header, a wider one lets it grow back.
    const auto& layout = state_.layout();
    const auto colouring = ExplorerRules::colouringSegments(
        layout.cleanupMode, state_.sidebarState().recommendationTotals().selectedSafeCount);
    if (fittingHeaderForm(colouring, ExplorerRules::layoutSegments(layout.listMode, layout.orbitMode)) != headerForm_)
        updateHeader();
}

// Watches two widgets: the canvas for its size and the search field for its keys and focus. Apart
// from Escape, events are passed on, so the field and the canvas still handle them as usual.
bool ExplorerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Resize) {
        placeOverlays();
        // The transition covers the whole canvas but is not in a layout, so its size has to be
        // followed by hand.
        transition_->setGeometry(canvas_->rect());
    }
    if (watched == search_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            state_.explorerState().setExplorerSearch(QString());
            // Escape is used up here, so it clears the search without also acting on whatever lies
            // around the field.
            return true;
        }
        if (event->type() == QEvent::FocusIn) state_.pointerState().setSearchFocused(true);
        if (event->type() == QEvent::FocusOut) state_.pointerState().setSearchFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ExplorerPanel::submitSearch() {
    refresh_->flush();  // the matches of what was typed in this turn
    // No match leaves the keyboard in the field, where the text can be corrected.
    if (!largestMatch_) return;
    // Opening the node changes the state, and the rebuild that follows may replace largestMatch_.
    // The local copy keeps the node through that.
    const DiskNodePtr largest = largestMatch_;
    // The keyboard goes on to the map that shows what opens (a shortcut's move: its ring shows).
    if (QWidget* map = mapKeyboardTarget())
        map->setFocus(Qt::ShortcutFocusReason);
    else
        search_->clearFocus();
    // Set in either case, so the state is right even if the field had no focus to lose.
    state_.pointerState().setSearchFocused(false);
    state_.openNode(largest);
}

// Goes by the page shown at the last rebuild, so after a change of layout the caller has to flush
// the refresh first. Null means a page without a map, such as the scanning placeholder, and
// callers then leave the focus alone or just clear it.
QWidget* ExplorerPanel::mapKeyboardTarget() const {
    switch (canvasState_) {
        case CanvasState::list:
            // An empty list has no rows to move through, so the view around it takes the keyboard
            // instead.
            if (list_->showsEmptyState()) return list_;
            return list_->listWidget();
        case CanvasState::orbit:
            return orbit_->ringWidget();
        case CanvasState::treemap:
            return treemap_;
        default:
            return nullptr;
    }
}

// Brings the field, the count and the row of matches in line with the state. The order matters:
// the count's width is measured before the row is fitted, and the chips exist before they are put
// into the focus chain.
void ExplorerPanel::updateSearch(const std::vector<DiskNodePtr>& results) {
    const auto& explorer = state_.explorer();
    // The text being typed comes back from the state unchanged and is left alone. Setting it again
    // would throw the cursor to the end on each key and lose the undo history.
    if (search_->text() != explorer.explorerSearch) search_->setText(explorer.explorerSearch);
    clearSearch_->setVisible(!explorer.explorerSearch.isEmpty());
    const bool active = ExplorerRules::searchActive(explorer.explorerSearch);
    // The first result is taken for the largest, so submitSearch() depends on the order in which
    // the results arrive.
    largestMatch_ = results.empty() ? nullptr : results.front();
    matchCountWidth_ = 0;
    if (active) {
        matchCount_->setText(ExplorerRules::matchCountText(static_cast<int64_t>(results.size())));
        // Leaves 9 on each side of the text: a count 52 wide gets a capsule of 70. The width is
        // kept because fitSearchRow() also needs it on a resize, when the count itself has not
        // changed.
        matchCountWidth_ = matchCount_->fontMetrics().horizontalAdvance(matchCount_->text()) + 18;
        matchCount_->setFixedWidth(matchCountWidth_);
    }
    fitSearchRow();
    // The count is said once the typing pauses: "3 matches found".
    matchesSpoken_.follow(search_, explorer.explorerSearch,
                          active ? matchCount_->text() + QStringLiteral(" found") : QString());
    static_cast<ExplorerParts::SearchFrame*>(searchFrame_)->sync();
    // The list layout is given the matches themselves, so the separate row would show them twice.
    const bool shown = active && !state_.layout().listMode;
    const DiskNodePtr folder = state_.explorerState().displayedRoot();
    // With no folder displayed an empty path is passed, since there is nothing to read one from.
    matches_->setMatches(results, explorer.explorerSearch, shown, folder ? folder->path : std::string());
    matchesSpacer_->setVisible(shown);
    // Chips made for this search come right after the search row, not at the window's end.
    FocusChain::follow(focusSearch_, matches_->controls());
}

void ExplorerPanel::fitSearchRow() {
    // Nothing can be fitted before buildSearch() has created the frame.
    if (!searchFrame_) return;
    const QMargins margins = column_->contentsMargins();
    const bool active = ExplorerRules::searchActive(state_.explorer().explorerSearch);
    // Passing no count width while no search is active means that no room is set aside for a
    // count. A card 600 wide with margins of 18 offers the row 564.
    const ExplorerRules::SearchRowFit fit = ExplorerRules::searchRowFit(
        width() - margins.left() - margins.right(), searchTitle_->width(),
        active ? std::optional<double>(matchCountWidth_) : std::nullopt, focusSearch_->width());
    searchFrame_->setFixedWidth(static_cast<int>(fit.fieldWidth));
    // Even in an active search the count can give way when the row is too narrow. Its text is
    // still kept for the screen reader.
    matchCount_->setVisible(active && fit.showsCount);
    focusSearch_->setVisible(fit.showsFocusButton);
    // The exact opposite of the button's visibility, so Ctrl+F has one listener at any width.
    findShortcut_->setEnabled(!fit.showsFocusButton);
}

// isHidden() goes by the label's own state, so the answer is also right while the window is not on
// screen.
QString ExplorerPanel::matchCountText() const { return matchCount_->isHidden() ? QString() : matchCount_->text(); }
const ExplorerRules::MatchLine& ExplorerPanel::matchLine() const { return matches_->line(); }
QWidget* ExplorerPanel::matchesRow() const { return matches_; }

// --- Navigation

void ExplorerPanel::buildNavigation(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    // Makes a flat button of 22 by 22 whose symbol gets the inner 10. The symbol darkens under the
    // pointer, though not while the button is disabled, so a dead arrow does not look alive.
    const auto arrow = [this](const char* symbol) {
        const QString name = QString::fromLatin1(symbol);
        auto* button = new Button(
            [name](QPainter& painter, const Button& self) {
                const QRectF box(self.rect());
                painter.fillPath(Painting::roundedRect(box, 5), QColor(Theme::background()));
                SymbolCatalog::paint(painter, box.adjusted(6, 6, -6, -6), name,
                                     self.hovered() && self.isEnabled() ? QColor(Theme::ink()) : QColor(Theme::secondary()),
                                     QFont::DemiBold);
            },
            this);
        button->setFixedSize(22, 22);
        button->setFocusRadius(5);
        return button;
    };
    back_ = arrow("chevron.left");
    back_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    back_->setAccessibleName(QStringLiteral("Back to parent folder"));
    back_->setToolTip(QStringLiteral("Back to parent folder (Ctrl+[)"));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        // The position is worked out from the length of the trail at the moment of the click. With
        // nothing to go back to there is no value and nothing happens.
        if (const auto position = ExplorerRules::backPosition(static_cast<int>(state_.explorer().focusTrail.size())))
            state_.explorerState().navigateToFolder(*position);
    });
    forward_ = arrow("chevron.right");
    forward_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    forward_->setAccessibleName(QStringLiteral("Forward to next folder"));
    forward_->setToolTip(QStringLiteral("Forward to next folder (Ctrl+])"));
    connect(forward_, &QAbstractButton::clicked, this, [this] { state_.explorerState().navigateForward(); });
    // The desktop's own Back and Forward keys act too, while the buttons do.
    for (const auto& [keys, button] : {std::pair{QKeySequence(Qt::ALT | Qt::Key_Left), back_},
                                       std::pair{QKeySequence(Qt::ALT | Qt::Key_Right), forward_}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // A plain variable is needed because C++17 does not let a lambda capture a structured
        // binding.
        ExplorerParts::Button* target = button;
        connect(shortcut, &QShortcut::activated, this, [target] {
            // Clicking the button keeps one path for both keys, so whatever its handler does also
            // holds for the desktop's key.
            if (target->isEnabled()) target->click();
        });
    }
    row->addWidget(back_);
    row->addWidget(forward_);
    trail_ = new ExplorerParts::Trail(this);
    trail_->onGoTo = [this](int position) { state_.explorerState().navigateToFolder(position); };
    row->addWidget(trail_, 1);
    row->addSpacing(8);
    statusLine_ = new ExplorerStatusLine(environment_, this);
    // The line is given the map's hover state itself, because the facts it gets on a rebuild do
    // not include the item under the pointer in a map.
    statusLine_->setHoverState(&state_.mapHover());
    connect(statusLine_, &ExplorerStatusLine::showScanRootRequested, this,
            [this] { state_.explorerState().navigateToFolder(0); });
    // An empty category stands for no focus at all, the same value the strip's menu passes for an
    // entry without a category.
    connect(statusLine_, &ExplorerStatusLine::clearCategoryRequested, this,
            [this] { state_.explorerState().setSelectedCategory(std::nullopt); });
    row->addWidget(statusLine_);
    column->addLayout(row);
    column->addSpacing(9);
}

// Enables the arrows, renews the trail and fills the status line. The arrows' enabled state
// matters beyond their look: Backspace and the Alt+arrow shortcuts test it before they act.
void ExplorerPanel::updateNavigation(const ExplorerRules::CategoryBytes& bytes) {
    const auto& explorer = state_.explorer();
    back_->setEnabled(!explorer.focusTrail.empty());
    forward_->setEnabled(!explorer.forwardTrail.empty());
    trail_->setTrail(explorer.focusTrail, PlainText::visibleBytes(state_.scanRootLabel()),
                     PlainText::visibleBytes(model_.map().selectedURL));
    // Done after setTrail(), so the crumbs linked in behind the Forward button are those of the
    // present trail.
    FocusChain::follow(forward_, trail_->crumbs());
    // The facts hold a pointer to the bytes, so they are turned into inputs at once and dropped.
    // What the member keeps is the result, not the facts.
    statusInputs_ = ExplorerRules::statusInputs(ExplorerInputs::statusFacts(state_, model_, bytes), QLocale());
    statusLine_->setInputs(statusInputs_);
}

QWidget* ExplorerPanel::backButton() const { return back_; }
const std::vector<QWidget*>& ExplorerPanel::trailParts() const { return trail_->crumbs(); }
QWidget* ExplorerPanel::forwardButton() const { return forward_; }

// --- Canvas

void ExplorerPanel::buildCanvas(QVBoxLayout* column) {
    // Creates the pages that exist from the start, connects the map views and adds the overlays.
    // The page for an empty map is missing here on purpose of its text: updateCanvas() makes it
    // when a message is known.
    canvas_ = new ExplorerParts::CanvasPages(this);
    // The canvas takes the height the card's other parts leave, down to what the page it shows
    // needs (the maps need little): on a short window the map shrinks rather than running under
    // the categories below it.
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvas_->installEventFilter(this);
    // Backspace in a map (its list, its ring, its tiles) goes back to the parent folder, as Back does.
    auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), canvas_);
    // Limits the key to the canvas and its children. With the window as its range, Backspace would
    // be taken from the search field, which lies outside the canvas.
    backspace->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backspace, &QShortcut::activated, this, [this] {
        if (back_->isEnabled()) back_->click();
    });

    // The folder is looked up when the button is pressed, so this one card serves each opaque
    // folder in turn.
    canvas_->setPage(CanvasState::opaqueFolder, new OpaqueCard(canvas_, [this] {
                         if (const DiskNodePtr root = state_.explorerState().displayedRoot())
                             FinderActions::reveal(root->path, environment_.fileManagerToUse());
                     }));
    list_ = new ExplorerListView(environment_, canvas_);
    canvas_->setPage(CanvasState::list, list_);
    orbit_ = new OrbitMapView(environment_, canvas_);
    canvas_->setPage(CanvasState::orbit, orbit_);
    treemap_ = new TreemapView(environment_, canvas_);
    // It lies on the card's plain surface: it fills that itself, in its bands, and its frames
    // leave the card and the window beneath unpainted.
    treemap_->setBackdrop([] { return QColor(Theme::surface()); });
    canvas_->setPage(CanvasState::treemap, treemap_);
    // Every map view's actions, as the canvas answers them.
    const auto open = [this](const DiskNodePtr& node) { state_.openNode(node); };
    const auto inspect = [this](const DiskNodePtr& node) { state_.sheetsState().inspectNode(node); };
    const auto explore = [this](const DiskNodePtr& node) { state_.explorerState().explore(node); };
    const auto hover = [this](const DiskNodePtr& node, bool hovering) {
        // The hover state is told whether a scan is running at the moment of the hover, not when
        // the connection was made.
        state_.mapHover().hover(node, hovering, model_.scanActivity().isScanning);
    };
    connect(list_, &ExplorerListView::openRequested, this, open);
    connect(list_, &ExplorerListView::inspectRequested, this, inspect);
    connect(list_, &ExplorerListView::exploreRequested, this, explore);
    connect(list_, &ExplorerListView::clearSearchRequested, this,
            [this] { state_.explorerState().setExplorerSearch(QString()); });
    connect(treemap_, &TreemapView::selectRequested, this, open);
    connect(treemap_, &TreemapView::inspectRequested, this, inspect);
    connect(treemap_, &TreemapView::exploreRequested, this, explore);
    connect(treemap_, &TreemapView::showListRequested, this,
            [this] { state_.layoutState().showResultsInList(); });
    connect(treemap_, &TreemapView::hoverReported, this, hover);
    connect(orbit_, &OrbitMapView::openRequested, this, open);
    connect(orbit_, &OrbitMapView::inspectRequested, this, inspect);
    connect(orbit_, &OrbitMapView::exploreRequested, this, explore);
    // Takes the same route as the Back button, so both stop at the same place when the trail is
    // empty.
    connect(orbit_, &OrbitMapView::backRequested, this, [this] {
        if (const auto position = ExplorerRules::backPosition(static_cast<int>(state_.explorer().focusTrail.size())))
            state_.explorerState().navigateToFolder(*position);
    });
    connect(orbit_, &OrbitMapView::hoverReported, this, hover);

    // Scanning placeholder.
    QVBoxLayout* scanning = nullptr;
    QWidget* scanningPage = centredPage(canvas_, scanning);
    scanning->addWidget(new ScanningPimmo(100, environment_, scanningPage), 0, Qt::AlignHCenter);
    auto* measuring = new TextLine({}, FontStyle{13}, Theme::secondary(), Qt::ElideMiddle, scanningPage);
    // updateCanvas() finds these labels by their object names, so a name changed here has to
    // change there as well.
    measuring->setObjectName(QStringLiteral("measuring"));
    scanning->addWidget(measuring, 0, Qt::AlignHCenter);
    for (const char* name : {"folders", "files"}) {
        auto* count = new CountLine(environment_, scanningPage);
        count->setObjectName(QString::fromLatin1(name));
        scanning->addWidget(count, 0, Qt::AlignHCenter);
    }
    QLabel* hint = label({}, ViewFonts::font(11), Theme::secondary(), scanningPage);
    hint->setObjectName(QStringLiteral("hint"));
    scanning->addWidget(hint, 0, Qt::AlignHCenter);
    // Completes the centring that centredPage() began with the stretch at the top.
    scanning->addStretch(1);
    canvas_->setPage(CanvasState::scanning, scanningPage);

    // No map yet.
    QVBoxLayout* noMap = nullptr;
    QWidget* noMapPage = centredPage(canvas_, noMap);
    auto* mascot = new PimmoMascot(116, environment_.mascotArtwork(), noMapPage);
    noMap->addWidget(mascot, 0, Qt::AlignHCenter);
    noMap->addSpacing(3);
    QLabel* noMapTitle = label({}, ViewFonts::font(17, QFont::DemiBold), Theme::ink(), noMapPage);
    // The card for opaque folders also has a child named title. The two do not clash because each
    // search starts from its own page.
    noMapTitle->setObjectName(QStringLiteral("title"));
    noMap->addWidget(noMapTitle, 0, Qt::AlignHCenter);
    QLabel* noMapSubtitle = label({}, ViewFonts::font(12), Theme::secondary(), noMapPage);
    noMapSubtitle->setObjectName(QStringLiteral("subtitle"));
    noMap->addWidget(noMapSubtitle, 0, Qt::AlignHCenter);
    noMap->addSpacing(5);
    QPushButton* noMapButton = prominentButton(QStringLiteral("Choose Folder"), noMapPage);
    noMapButton->setObjectName(QStringLiteral("action"));
    connect(noMapButton, &QPushButton::clicked, this, [this] {
        // Read when pressed: a stopped scan is scanned again, else a folder is chosen.
        if (model_.scanActivity().wasScanStopped)
            state_.scanAgain();
        else
            model_.chooseFolder();
    });
    noMap->addWidget(noMapButton, 0, Qt::AlignHCenter);
    noMap->addStretch(1);
    canvas_->setPage(CanvasState::noMap, noMapPage);

    // Over the map layouts: the measurement of a folder being entered, and (over the treemap) the
    // running scan; neither takes the pointer.
    exploration_ = new ExplorationProgressOverlay(environment_, canvas_);
    exploration_->hide();
    activityPill_ = new ScanActivityPill(false, environment_, canvas_);
    activityPill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    activityPill_->hide();
    transition_ = new ExplorerParts::FolderTransition(canvas_, environment_);

    // The stretch of 1 gives the canvas the height the other parts leave over.
    column->addWidget(canvas_, 1);
    canvasSpacer_ = new QWidget(this);
    column->addWidget(canvasSpacer_);
}

QWidget* ExplorerPanel::currentCanvasPage() const { return canvas_->currentWidget(); }

// Works in a fixed order: choose the page, take a picture of the old one, fill the new one, show
// it, announce it, run the transition and place the overlays. canvasState_ is set on the way,
// which is what mapKeyboardTarget() goes by afterwards.
void ExplorerPanel::updateCanvas(const std::shared_ptr<const SearchMatches>& results) {
    const ExplorerRules::CanvasFacts facts = ExplorerInputs::canvasFacts(state_, model_);
    // A new folder, or a switch to or from the List layout, runs the folder transition: the
    // picture of what leaves is taken before the canvas changes.
    std::optional<std::string> path;
    // Without a folder the path stays empty, which differs from any real path, so going from no
    // folder to a first one counts as a change.
    if (facts.root) path = facts.root->path;
    // The scanning placeholder stays the same page when the walk's first folder arrives: a
    // transition there would only repaint the page into a picture of itself.
    const CanvasState next = ExplorerRules::canvasState(facts);
    const bool placeholderStays = canvasState_ == CanvasState::scanning && next == CanvasState::scanning;
    // The first build has no earlier page to leave, and a canvas that is not visible has nobody to
    // show a transition to. A rebuild on the same folder in the same kind of layout changes
    // nothing here either.
    const bool transition = everShown_ && (path != shownPath_ || facts.listMode != shownList_) &&
                            !placeholderStays && canvas_->isVisible();
    QPixmap leaving;
    // Taken before any inputs are set, because one page often serves both folders. Going deeper
    // within the orbit reuses the same view, and a later picture would already show the new
    // folder.
    if (transition && canvas_->currentWidget()) leaving = canvas_->currentWidget()->grab();
    // The members are overwritten next, but the announcement further down still has to compare
    // with the old values.
    const std::optional<std::string> previousPath = shownPath_;
    const CanvasState previousState = canvasState_;
    shownPath_ = path;
    shownList_ = facts.listMode;
    everShown_ = true;
    canvasState_ = next;
    switch (canvasState_) {
    case CanvasState::opaqueFolder:
        // Relies on canvasState() choosing this page only when both the folder and its kind are
        // present, as neither is checked before it is read.
        static_cast<OpaqueCard*>(canvas_->page(canvasState_))->setFolder(*facts.root, *facts.opaqueKind);
        break;
    case CanvasState::orbit:
        orbit_->setInputs(
            ExplorerRules::orbitInputs(ExplorerInputs::canvasSource(state_, model_, results), spotlightColors()));
        break;
    case CanvasState::scanning: {
        const auto& progress = model_.scanActivity().scanProgress;
        const ExplorerRules::ScanningPlaceholderTexts texts = ExplorerRules::scanningPlaceholder(
            progress.folder, progress.folders, progress.files, Paths::standardized(model_.map().selectedURL) == "/",
            QLocale());
        QWidget* page = canvas_->page(canvasState_);
        page->findChild<TextLine*>(QStringLiteral("measuring"))->setText(texts.measuring);
        // CountLine declares no Q_OBJECT and so has no type of its own to search by. It is found
        // as a plain widget by name and then cast.
        static_cast<CountLine*>(page->findChild<QWidget*>(QStringLiteral("folders")))->setText(texts.folders);
        static_cast<CountLine*>(page->findChild<QWidget*>(QStringLiteral("files")))->setText(texts.files);
        page->findChild<QLabel*>(QStringLiteral("hint"))->setText(texts.hint);
        break;
    }
    case CanvasState::noMap: {
        const ExplorerRules::NoMapTexts texts = ExplorerRules::noMapPanel(model_.scanActivity().wasScanStopped);
        QWidget* page = canvas_->page(canvasState_);
        page->findChild<QLabel*>(QStringLiteral("title"))->setText(texts.title);
        page->findChild<QLabel*>(QStringLiteral("subtitle"))->setText(texts.subtitle);
        page->findChild<QPushButton*>(QStringLiteral("action"))->setText(texts.button);
        break;
    }
    case CanvasState::emptyMap: {
        const QString message = ExplorerRules::emptyMapMessage(model_.notices().scanError);
        // The view gets its message when it is made, so a new message needs a new view. The second
        // test covers the first time, when no page exists yet although the two messages may both
        // be empty.
        if (emptyMessage_ != message || !canvas_->page(canvasState_)) {
            emptyMessage_ = message;
            auto* empty = new EmptyMapView(message, environment_, canvas_);
            connect(empty, &EmptyMapView::chooseRequested, this, [this] { model_.chooseFolder(); });
            connect(empty, &EmptyMapView::retryRequested, this, [this] { state_.scanAgain(); });
            canvas_->setPage(canvasState_, empty);
        }
        break;
    }
    case CanvasState::list:
        list_->setInputs(
            ExplorerRules::listInputs(ExplorerInputs::canvasSource(state_, model_, results), spotlightColors()));
        break;
    case CanvasState::treemap:
        treemap_->setInputs(
            ExplorerRules::treemapInputs(ExplorerInputs::canvasSource(state_, model_, results), spotlightColors()));
        break;
    }
    // Shown after its inputs are set, so the page does not appear with the content of the previous
    // folder.
    canvas_->show(canvasState_);
    // A folder measured as one block opens on a page of its own, which no map reports: what
    // opens there, and the folder gone back to from it, is said here as a map says a folder it
    // opens (after the focus's move the page brings, which a screen reader reads first).
    const bool opaqueTurn = canvasState_ == CanvasState::opaqueFolder || previousState == CanvasState::opaqueFolder;
    // A rebuild that stays on the same folder must not repeat the announcement, and the first
    // folder of all has no previous path and stays silent.
    if (opaqueTurn && facts.root && previousPath && path != previousPath) {
        if (canvasState_ == CanvasState::opaqueFolder) {
            const MainWindowRules::OpaqueFolderCard card = MainWindowRules::opaqueFolderCard(*facts.opaqueKind);
            // The pieces read as one sentence and a title: the folder's name, a comma, its size, a
            // full stop and then the card's title.
            ScreenReader::say(canvas_, MapTexts::nameInText(*facts.root) + QStringLiteral(", ") +
                                           MapTexts::size(facts.root->bytes, false) + QStringLiteral(". ") +
                                           QString::fromUtf8(card.title));
        } else {
            ScreenReader::say(canvas_, MapTexts::openedFolderAnnouncement(*facts.root));
        }
    }
    if (transition) {
        // The direction of the last navigation decides the offset and scale, so going in and going
        // back can move differently.
        const MainWindowRules::FolderTransition rule = MainWindowRules::folderTransition(
            state_.explorer().folderNavigationDirection, environment_.motionPreferences().reduceMotion());
        // Under reduce motion the old page still fades out over the new one, but nothing slides.
        transition_->start(leaving, canvas_->currentWidget(), rule.fadeOnly ? 0.0 : rule.insertionOffset,
                           rule.fadeOnly ? 1.0 : rule.insertionScale, true);
    }

    // The overlay for a folder being entered belongs over a map. The placeholder and the message
    // pages keep it hidden even if an exploration is running.
    const bool drawsMap = canvasState_ == CanvasState::list || canvasState_ == CanvasState::orbit ||
                          canvasState_ == CanvasState::treemap;
    const auto& exploration = model_.exploration();
    const std::optional<ExplorerRules::ExplorationOverlay> overlay =
        ExplorerRules::explorationOverlay(exploration.exploringPath, exploration.exploringName,
                                          exploration.exploringFolder, exploration.exploredFolderCount,
                                          exploration.exploredFileCount);
    if (drawsMap && overlay) {
        std::optional<QString> folder;
        if (overlay->currentFolder) folder = DisplayText::name(*overlay->currentFolder);
        exploration_->setProgress(overlay->name, folder, overlay->visitedFolderCount, overlay->visitedFileCount);
    }
    exploration_->setVisible(drawsMap && overlay.has_value());
    // The orbit and the list are told about a running scan through their inputs, so the pill is
    // left to the treemap.
    const bool pill = canvasState_ == CanvasState::treemap && model_.scanActivity().isScanning;
    if (pill) {
        const auto& progress = model_.scanActivity().scanProgress;
        activityPill_->setProgress(progress.folder, progress.folders, progress.files);
    }
    activityPill_->setVisible(pill);
    // Comes last because it places just the overlays that are visible, and visibility has been
    // settled by now.
    placeOverlays();
}

// Runs after each canvas update and on each resize of the canvas. Both overlays are raised above
// the page, since a page shown later could otherwise cover them.
void ExplorerPanel::placeOverlays() {
    if (exploration_->isVisible()) {
        // Never larger than the canvas, then centred: an overlay of 240 by 80 on a canvas of 600
        // by 400 goes to (180, 160).
        const QSize size = exploration_->sizeHint().boundedTo(canvas_->size());
        exploration_->setGeometry(QRect(QPoint((canvas_->width() - size.width()) / 2, (canvas_->height() - size.height()) / 2), size));
        exploration_->raise();
    }
    if (activityPill_->isVisible()) {
        // The 20 taken off leaves 10 on each side. On a canvas 600 wide a pill 200 wide starts at
        // 600 - 10 - 200 = 390 and lies 10 below the top.
        const QSize size = activityPill_->sizeHint().boundedTo(canvas_->size() - QSize(20, 20));
        activityPill_->setGeometry(QRect(QPoint(canvas_->width() - 10 - size.width(), 10), size));
        activityPill_->raise();
    }
}



// --- Categories

void ExplorerPanel::buildCategories(QVBoxLayout* column) {
    legend_ = new ExplorerParts::CategoryLegend(environment_, this);
    // The current selection is read at the click and passed along with the clicked category, so
    // the rule can answer with a new focus or with none.
    legend_->onClick = [this](DiskCategory category) {
        state_.explorerState().setSelectedCategory(
            ExplorerRules::legendClick(category, state_.explorer().selectedCategory));
    };
    legend_->onHover = [this](DiskCategory category, bool entering, int64_t bytes) {
        state_.explorerState().hoverLegendRow(category, entering, bytes);
    };
    column->addWidget(legend_);

    // The strip is built even while the legend is in use. updateCategories() shows one of them at
    // a time, so changing the form creates no widgets.
    strip_ = new QWidget(this);
    strip_->setFixedHeight(28);
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(label(QStringLiteral("Categories"), ViewFonts::font(10, QFont::DemiBold), Theme::secondary(), strip_));
    stripMenu_ = new DressedToolButton(strip_);
    stripMenu_->setPopupMode(QToolButton::InstantPopup);
    stripMenu_->setAutoRaise(true);
    stripMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    stripMenu_->setFont(ViewFonts::font(10, QFont::Medium));
    stripMenu_->setMenu(new QMenu(stripMenu_));
    stripMenu_->setLayoutDirection(Qt::LeftToRight);
    // Its style sheet names its text colour: a widget dressed by one keeps the colours it had.
    ThemeBinding::follow(stripMenu_, [menu = stripMenu_] {
        // The colour is written into the sheet as a fixed name, so the sheet must be set again
        // when the theme changes. The padding of 12 keeps the text clear of the chevron, which
        // takes 8 and starts 11 before the end.
        menu->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding-right: 12px; } "
                                           "QToolButton::menu-indicator { image: none; width: 0; }")
                                .arg(QColor(Theme::ink()).name()));
    });
    row->addWidget(stripMenu_);
    // The pull-down's chevron sits over the end of the button, so a click on it opens the menu.
    auto* chevron = new QLabel(stripMenu_);
    ThemeBinding::follow(chevron, [chevron] {
        chevron->setPixmap(SymbolCatalog::icon(QStringLiteral("chevron.down"), 8, Theme::secondary(), QFont::DemiBold));
    });
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addStretch(1);
    stripTotal_ = label({}, ViewFonts::font(10, QFont::Medium, FontDesign::standard, true), Theme::secondary(), strip_);
    row->addWidget(stripTotal_);
    column->addWidget(strip_);
}

// Shows either the legend or the strip. In the legend's form it returns early and leaves the strip
// with its old content, which does no harm because setCompactLegend() rebuilds when the form
// changes.
void ExplorerPanel::updateCategories(const ExplorerRules::CategoryBytes& bytes, int64_t rootBytes) {
    const auto& explorer = state_.explorer();
    const bool cleanupMode = state_.layout().cleanupMode;
    legend_->setVisible(!compactLegend_);
    strip_->setVisible(compactLegend_);
    if (!compactLegend_) {
        legend_->setRows(ExplorerRules::legendRows(bytes, rootBytes, explorer.selectedCategory,
                                                   state_.pointer().hoveredCategory,
                                                   cleanupMode, environment_.motionPreferences().reduceMotion()));
        return;
    }
    const ExplorerRules::Strip strip = ExplorerRules::strip(bytes, rootBytes, explorer.selectedCategory, cleanupMode);
    stripMenu_->setText(strip.label);
    stripMenu_->setEnabled(strip.menuEnabled);
    // With no category selected there is no colour of its own to show, so the dot takes the
    // accent.
    const ThemeColor dot =
        explorer.selectedCategory ? Theme::categoryFill(*explorer.selectedCategory) : Theme::accent();
    // The theme colour is captured as it is and resolved while painting, so the same icon can
    // follow a change of appearance.
    stripMenu_->setIcon(SymbolCatalog::painted([dot](QPainter& painter, const QRectF& box) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot.resolved());
        // Measures are in sixteenths of the box: at 16 the dot is 8 wide and starts 4 before the
        // centre, at 32 it is 16 wide and starts 8 before it.
        painter.drawEllipse(QRectF(box.center() - QPointF(4, 4) * box.width() / 16, QSizeF(8, 8) * box.width() / 16));
    }));
    // The menu is made again only when its items change, not on every rebuild.
    std::vector<StripMenuItem> items;
    for (const ExplorerRules::StripMenuItem& item : strip.items)
        items.emplace_back(item.title, item.enabled, item.category);
    // Besides the work saved, this leaves an open menu alone. Clearing it would pull its entries
    // from under the pointer whenever a scan brings a rebuild.
    if (items != stripMenuItems_) {
        stripMenuItems_ = std::move(items);
        fillStripMenu(strip);
    }
    stripTotal_->setText(strip.total);
    // The button takes its new size first, since its text may have changed length and the chevron
    // is placed from its right end. With a hint 20 high, the chevron of 8 starts 6 from the top.
    stripMenu_->adjustSize();
    if (auto* chevron = stripMenu_->findChild<QLabel*>(QStringLiteral("chevron")))
        chevron->setGeometry(stripMenu_->sizeHint().width() - 11, (stripMenu_->sizeHint().height() - 8) / 2, 8, 8);
}

void ExplorerPanel::fillStripMenu(const ExplorerRules::Strip& strip) {
    QMenu* menu = stripMenu_->menu();
    // Deletes the menu's own old actions and with them their connections, so filling it again does
    // not make one choice act twice.
    menu->clear();
    for (size_t i = 0; i < strip.items.size(); ++i) {
        const ExplorerRules::StripMenuItem& item = strip.items[i];
        QAction* action = PlainText::addMenuAction(menu, item.title);
        action->setEnabled(item.enabled);
        // Copied because the strip is a local of the caller, while the action can be chosen long
        // afterwards.
        const std::optional<DiskCategory> category = item.category;
        connect(action, &QAction::triggered, this,
                [this, category] { state_.explorerState().setSelectedCategory(category); });
        // Sets the first entry apart from the ones that follow it.
        if (i == 0) menu->addSeparator();
    }
}

// --- Rebuild and painting

void ExplorerPanel::rebuild() {
    // A call that arrives while the sections are being updated returns at once, so a section
    // cannot be updated from within its own update.
    if (rebuilding_) return;
    rebuilding_ = true;
    ++rebuildCount_;
    // Computed once per rebuild and handed to every section.
    // The state's own list, shared: the map views keep it (or views of its paths), never a copy.
    const std::shared_ptr<const SearchMatches> results = state_.explorerState().sharedSearchResults();
    // Has to live until updateNavigation() is done, as the status facts point to it instead of
    // copying it.
    const ExplorerRules::CategoryBytes bytes = state_.explorerState().displayedCategoryBytes();
    const DiskNodePtr root = state_.explorerState().displayedRoot();
    updateHeader();
    updateSearch(results->nodes);
    updateNavigation(bytes);
    updateCanvas(results);
    // With no folder displayed there are no bytes to take shares of, so the total is passed as
    // zero.
    updateCategories(bytes, root ? root->bytes : 0);
    rebuilding_ = false;
}

// Paints what lies beneath the child widgets: the card and, in the compact form, the outline of
// the strip. The strip is a plain widget that draws no background, so the panel does it from the
// strip's geometry, which is already in the panel's coordinates.
void ExplorerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), kCornerRadius);
    painter.fillPath(card, QColor(Theme::surface()));
    Painting::strokeInside(painter, card, 1, colour(Theme::border(), 0.75));
    if (compactLegend_ && strip_->isVisible()) {
        const QRectF box = QRectF(strip_->geometry());
        const QPainterPath shape = Painting::roundedRect(box, 9);
        painter.fillPath(shape, QColor(Theme::surface()));
        Painting::strokeInside(painter, shape, 1, colour(Theme::border(), 0.75));
    }
}
