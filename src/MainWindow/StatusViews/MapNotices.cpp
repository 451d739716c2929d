#include "MainWindow/StatusViews/MapNotices.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/Theme.h"
#include "ViewKit/RepeatingMotion.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QBoxLayout>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDashPeriod = 16;  // 9 drawn + 7 blank
constexpr double kCrawlSeconds = 0.9;

QColor toneColour(NoticeTone tone) {
    return tone == NoticeTone::review ? QColor(Theme::review()) : QColor(Theme::reclaim());
}

void paintMascot(QPainter& painter, const ViewEnvironment& environment, const QPointF& centre, double size,
                 double scale = 1, double opacity = 1) {
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.translate(centre);
    painter.scale(scale, scale);
    environment.mascotArtwork().paint(painter, QRectF(-size / 2, -size / 2, size, size));
    painter.restore();
}

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// MARK: completion notice

ScanCompletionNotice::ScanCompletionNotice(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return isTicking(); })) {
    AccessibleItems::makeStaticText(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCounts(0, 0, 0, false);
}

ScanCompletionNotice::~ScanCompletionNotice() = default;

void ScanCompletionNotice::setCounts(int64_t folderCount, int64_t fileCount, int64_t unreadableCount, bool needsRefresh) {
    texts_ = completionNoticeTexts(folderCount, fileCount, unreadableCount, needsRefresh);
    AccessibleNames::setName(this, PlainText::spoken(texts_.title + QStringLiteral(", ") + texts_.detail));
    updateGeometry();
    update();
}

bool ScanCompletionNotice::isTicking() const {
    const double now = environment_.viewTimeline().now();
    return pulse_.isAnimating(now) || mascotScale_.isAnimating(now);
}

void ScanCompletionNotice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const double now = environment_.viewTimeline().now();
    if (environment_.motionPreferences().reduceMotion()) {
        pulse_.jumpTo(1);  // the ring goes straight to its end state, invisible
        mascotScale_.jumpTo(1);
    } else {
        pulse_.jumpTo(0);
        pulse_.setTarget(1, Animation::house(0.62), now);
        mascotScale_.jumpTo(0.88);
        mascotScale_.setTarget(1, Animation::house(0.32), now);
    }
    driver_->refresh();
}

QSize ScanCompletionNotice::sizeHint() const {
    const double text = std::max(StatusViewPainting::textWidth(texts_.title, ViewFonts::font(12, QFont::DemiBold)),
                                 StatusViewPainting::textWidth(texts_.detail, ViewFonts::font(11)));
    const double lines = QFontMetricsF(ViewFonts::font(12, QFont::DemiBold)).height() + 3 +
                         QFontMetricsF(ViewFonts::font(11)).height();
    const double height = std::max(42.0, lines) + 14;
    // Room for the shadow below and around.
    return {static_cast<int>(std::ceil(8 + 42 + 10 + text + 16)) + 24, static_cast<int>(std::ceil(height)) + 22};
}

void ScanCompletionNotice::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QRect ScanCompletionNotice::capsuleRect() const {
    return rect().adjusted(12, 5, -12, -17);
}

void ScanCompletionNotice::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    if (opacity_ >= 1) {
        paintContent(painter);
        return;
    }
    // Drawn whole into a layer, then laid down at the notice's opacity.
    const double ratio = devicePixelRatioF();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter content(&layer);
        paintContent(content);
    }
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF(0, 0), layer);
}

void ScanCompletionNotice::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double now = environment_.viewTimeline().now();
    const QColor tone = toneColour(texts_.tone);
    const QRectF capsule = capsuleRect();
    const QPainterPath shape = Painting::capsule(capsule);
    Painting::drawShadow(painter, shape, Painting::withOpacity(tone, 0.14), 12, QPointF(0, 5));
    painter.fillPath(shape, StatusViewPainting::materialColour());
    // The pen form of an inside stroke: the notice animates, and the band form builds and
    // intersects outlines on every frame.
    Painting::strokeInside(painter, shape, QPen(Painting::withOpacity(tone, 0.32), 1));

    const QPointF badgeCentre(capsule.left() + 8 + 21, capsule.center().y());
    // The pulse ring: one expanding fade on entrance.
    const double pulse = pulse_.valueAt(now);
    if (pulse < 1) {
        painter.save();
        painter.setOpacity(1 - pulse);
        painter.translate(badgeCentre);
        const double scale = 0.65 + pulse;
        painter.scale(scale, scale);
        Painting::strokeInside(painter, Painting::circle({0, 0}, 19), QPen(Painting::withOpacity(tone, 0.55), 2));
        painter.restore();
    }
    paintMascot(painter, environment_, badgeCentre, 42, mascotScale_.valueAt(now));
    if (texts_.badge) {
        const QPainterPath dot = Painting::circle(badgeCentre + QPointF(15, 13), 8);
        painter.fillPath(dot, QColor(Theme::review()));
        Painting::strokeInside(painter, dot, QPen(QColor(Theme::surface()), 2));
        SymbolCatalog::paint(painter, QRectF(badgeCentre + QPointF(15 - 4, 13 - 4), QSizeF(8, 8)),
                             QStringLiteral("exclamationmark"), Theme::surface(), QFont::Bold);
    }

    const QFont titleFont = ViewFonts::font(12, QFont::DemiBold);
    const QFont detailFont = ViewFonts::font(11);
    const double first = QFontMetricsF(titleFont).height();
    const double second = QFontMetricsF(detailFont).height();
    const double left = badgeCentre.x() + 21 + 10;
    const double width = capsule.right() - 16 - left;
    const double top = capsule.center().y() - (first + 3 + second) / 2;
    StatusViewPainting::drawLine(painter, QRectF(left, top, width, first), texts_.title, titleFont, Theme::ink());
    StatusViewPainting::drawLine(painter, QRectF(left, top + first + 3, width, second), texts_.detail, detailFont,
                                 Theme::secondary());
}

// MARK: empty map

EmptyMapView::EmptyMapView(const QString& message, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return isTicking(); })) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(11);
    column->addStretch(1);
    artwork_ = new QWidget(this);  // painted by the view; hidden from assistive technology
    artwork_->setFixedSize(160, 160);
    artwork_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(artwork_, 0, Qt::AlignHCenter);
    QFont headingFont = ViewFonts::font(18, QFont::DemiBold, FontDesign::rounded);
    column->addWidget(label(QStringLiteral("Nothing to map"), headingFont, this), 0, Qt::AlignHCenter);
    QLabel* text = label(message, ViewFonts::font(12), this);
    // Centred lines up to 340 points; a short message keeps its one line.
    text->setFixedWidth(std::min(340, static_cast<int>(std::ceil(StatusViewPainting::textWidth(message, text->font()))) + 2));
    ThemeBinding::setColor(text, {QPalette::WindowText}, Theme::secondary());
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    buttons->setContentsMargins(0, 5, 0, 0);
    choose_ = new QPushButton(this);
    PlainText::setButtonText(choose_, QStringLiteral("Choose another folder"));
    ProminentButton::mark(choose_);
    retry_ = new QPushButton(this);
    PlainText::setButtonText(retry_, QStringLiteral("Scan again"));
    buttons->addStretch(1);
    buttons->addWidget(choose_);
    buttons->addWidget(retry_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    connect(choose_, &QPushButton::clicked, this, &EmptyMapView::chooseRequested);
    connect(retry_, &QPushButton::clicked, this, &EmptyMapView::retryRequested);
}

EmptyMapView::~EmptyMapView() = default;

bool EmptyMapView::isTicking() const {
    return appear_.isAnimating(environment_.viewTimeline().now());
}

void EmptyMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (environment_.motionPreferences().reduceMotion()) {
        appear_.jumpTo(1);
    } else {
        appear_.jumpTo(0);
        appear_.setTarget(1, Animation::springy(0.4, 0.82), environment_.viewTimeline().now());
    }
    driver_->refresh();
}

QRectF EmptyMapView::artworkRect() const {
    return QRectF(artwork_->geometry());
}

void EmptyMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = artworkRect();
    const QPointF centre = frame.center();
    const QRectF ring(centre - QPointF(78, 78), QSizeF(156, 156));
    Painting::strokeInside(painter, Painting::ellipse(ring), 1, Painting::withOpacity(Theme::accent(), 0.16));
    // The arc runs clockwise from 20° to 131.6° past 12 o'clock.
    StatusViewPainting::strokeArc(painter, centre, 78, 20.0 / 360, 131.6 / 360, 3,
                                  Painting::withOpacity(Theme::accent(), 0.5), Qt::RoundCap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Theme::reclaim()));
    painter.drawEllipse(centre + QPointF(75, -22), 4, 4);
    const double appear = appear_.valueAt(environment_.viewTimeline().now());
    paintMascot(painter, environment_, centre, 112, 0.84 + 0.16 * appear, 0.35 + 0.65 * std::min(appear, 1.0));
}

// MARK: drop overlay

FolderDropOverlay::FolderDropOverlay(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), motion_(new RepeatingMotion(this, environment)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAcceptDrops(false);
    AccessibleItems::makeStaticText(this);
    setAccessibleName(QStringLiteral("Drop a folder to scan it without changing files"));
}

FolderDropOverlay::~FolderDropOverlay() = default;

bool FolderDropOverlay::isCrawling() const {
    return motion_->isRunning();
}

bool FolderDropOverlay::isTicking() const {
    return motion_->isTicking();
}

double FolderDropOverlay::dashPhase() const {
    return motion_->fraction(kCrawlSeconds) * kDashPeriod;
}

void FolderDropOverlay::setScale(double scale) {
    if (scale_ == scale) return;
    scale_ = scale;
    update();
}

void FolderDropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (scale_ != 1) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale_, scale_);
        painter.translate(-centre);
    }
    painter.fillRect(rect(), Painting::withOpacity(Theme::accent(), 0.08));
    const QPainterPath border = Painting::roundedRect(QRectF(rect()).adjusted(10, 10, -10, -10), 16);
    QPen dashes = Painting::dashedPen(Painting::withOpacity(Theme::accent(), 0.78), 2, {9, 7}, dashPhase());
    dashes.setJoinStyle(Qt::MiterJoin);
    dashes.setMiterLimit(10);
    Painting::strokeInside(painter, border, dashes);

    // The card: mascot, title and the promise that nothing is changed.
    const QFont titleFont = ViewFonts::font(18, QFont::DemiBold, FontDesign::rounded);
    const QFont bodyFont = ViewFonts::font(12);
    const QString body = QStringLiteral("Tavrik maps its contents without changing your files.");
    // A column 285 points wide, padded 22 points on every side.
    constexpr double kColumn = 285;
    constexpr double kPadding = 22;
    const double bodyHeight = QFontMetricsF(bodyFont)
                                  .boundingRect(QRectF(0, 0, kColumn, 1000), Qt::TextWordWrap | Qt::AlignHCenter, body)
                                  .height();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double cardHeight = kPadding + 104 + 10 + titleHeight + 10 + bodyHeight + kPadding;
    const double cardWidth = kColumn + 2 * kPadding;
    const QRectF card(QRectF(rect()).center() - QPointF(cardWidth / 2, cardHeight / 2), QSizeF(cardWidth, cardHeight));
    const QPainterPath cardShape = Painting::roundedRect(card, 20);
    Painting::drawShadow(painter, cardShape, Painting::withOpacity(Theme::accent(), 0.18), 24, QPointF(0, 12));
    painter.fillPath(cardShape, StatusViewPainting::materialColour());
    Painting::strokeInside(painter, cardShape, 1, QColor(Theme::border()));
    double y = card.top() + kPadding;
    paintMascot(painter, environment_, QPointF(card.center().x(), y + 52), 104);
    y += 104 + 10;
    StatusViewPainting::drawLine(painter, QRectF(card.left() + kPadding, y, kColumn, titleHeight),
                                 QStringLiteral("Drop a folder to scan"), titleFont, Theme::ink(), Qt::AlignCenter);
    y += titleHeight + 10;
    painter.setFont(bodyFont);
    painter.setPen(QColor(Theme::secondary()));
    painter.drawText(QRectF(card.left() + kPadding, y, kColumn, bodyHeight), Qt::TextWordWrap | Qt::AlignHCenter, body);
}
