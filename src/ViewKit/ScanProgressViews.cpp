#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/ScanProgressViews.h"

#include "ViewKit/Theme.h"
#include "ViewKit/RepeatingMotion.h"
#include "ViewKit/ScanProgressTexts.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSpinPeriod = 1.6;
constexpr double kSpinnerPeriod = 1.0;
constexpr double kRailPeriod = 2.2;

}  // namespace

// MARK: orbit indicator

ScanOrbitIndicator::ScanOrbitIndicator(double size, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), size_(size), motion_(new RepeatingMotion(this, environment)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ScanOrbitIndicator::~ScanOrbitIndicator() = default;

QSize ScanOrbitIndicator::sizeHint() const {
    // One point of the arc's stroke lies outside the square.
    const int side = static_cast<int>(std::ceil(size_)) + 2;
    return {side, side};
}

bool ScanOrbitIndicator::isOrbiting() const {
    return motion_->isRunning();
}

bool ScanOrbitIndicator::isTicking() const {
    return motion_->isTicking();
}

double ScanOrbitIndicator::spinDegrees() const {
    return motion_->fraction(kSpinPeriod) * 360;
}

void ScanOrbitIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(QRectF(rect()).center() - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
    Painting::strokeInside(painter, Painting::ellipse(square), 2, QColor(Theme::accentSoft()));
    const double turn = spinDegrees() / 360;
    // The arc covers 0.26 of the circle from 3 o'clock.
    StatusViewPainting::strokeArc(painter, square.center(), size_ / 2, 0.25 + turn, 0.51 + turn, 2, Theme::accent(),
                                  Qt::RoundCap);
    const double angle = turn * 2 * M_PI - M_PI / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Theme::reclaim()));
    painter.drawEllipse(square.center() + QPointF(size_ / 2 * std::cos(angle), size_ / 2 * std::sin(angle)), 1.5, 1.5);
}

// MARK: activity spinner

ActivitySpinner::ActivitySpinner(double size, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), size_(size), motion_(new RepeatingMotion(this, environment)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ActivitySpinner::~ActivitySpinner() = default;

QSize ActivitySpinner::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

bool ActivitySpinner::isSpinning() const {
    return motion_->isRunning();
}

bool ActivitySpinner::isTicking() const {
    return motion_->isTicking();
}

int ActivitySpinner::leadingSpoke() const {
    return std::min(kSpokes - 1, static_cast<int>(motion_->fraction(kSpinnerPeriod) * kSpokes));
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = size_ / 2;
    const double width = std::max(1.2, size_ * 0.09);
    const QColor ink = Theme::secondary().resolved();
    const int lead = leadingSpoke();
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The leading spoke at full strength, the ones behind it fading to a quarter.
        const int behind = (lead - spoke + kSpokes) % kSpokes;
        QColor colour = ink;
        colour.setAlphaF(ink.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1)));
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * M_PI * spoke / kSpokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * (outer * 0.5), centre + direction * (outer - width / 2));
    }
}

// MARK: activity pill

ScanActivityPill::ScanActivityPill(bool compact, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      compact_(compact),
      environment_(environment),
      counts_(ScanProgressTexts::pillCountsLine(0, 0)),
      driver_(new AnimationDriver(this, [this] { return isTicking(); })),
      indicator_(new ScanOrbitIndicator(15, environment, this)) {
    AccessibleItems::makeStaticText(this);
    // Takes the pointer for its help text (the folder being measured); a caller that lays it
    // over something clickable makes it transparent to the mouse itself.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setProgress(std::nullopt, 0, 0);
}

ScanActivityPill::~ScanActivityPill() = default;

bool ScanActivityPill::isTicking() const {
    const double now = environment_.viewTimeline().now();
    return crossFade_.isAnimating(now) || counts_.isRolling(now);
}

QString ScanActivityPill::statusLine() const {
    return ScanProgressTexts::pillStatusLine(folder_);
}

QString ScanActivityPill::countsLine() const {
    return ScanProgressTexts::pillCountsLine(folders_, files_);
}

void ScanActivityPill::setProgress(const std::optional<std::string>& folder, int64_t folders, int64_t files) {
    const QString before = statusLine();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    const double now = environment_.viewTimeline().now();
    if (ScanProgressTexts::pillStatusLine(folder) != before && !reduce) {
        previousStatus_ = before;
        crossFade_.jumpTo(0);
        crossFade_.setTarget(1, Animation::easeOut(0.16), now);
    }
    // Counts arrive many times a second while a scan runs; each change rolls on from the last.
    counts_.setText(ScanProgressTexts::pillCountsLine(folders, files), Animation::easeOut(0.18).unlessReduced(reduce), now);
    driver_->refresh();
    folder_ = folder;
    folders_ = folders;
    files_ = files;
    PlainText::setToolTip(this, ScanProgressTexts::pillHelp(folder));
    AccessibleNames::setName(this,
                             PlainText::spoken(ScanProgressTexts::pillAccessibility(folder, folders, files)));
    update();
}

QSize ScanActivityPill::sizeHint() const {
    const double vertical = compact_ ? 5 : 7;
    const double lines = QFontMetricsF(ViewFonts::font(11, QFont::Medium)).height() + 1 +
                         QFontMetricsF(ViewFonts::font(10, QFont::Normal, FontDesign::standard, true)).height();
    // The text column stretches, so the pill always takes its full width where it has room;
    // 2 more points below for the shadow's offset.
    return {compact_ ? 255 : 340, static_cast<int>(std::ceil(lines + 2 * vertical)) + 2};
}

QRectF ScanActivityPill::capsuleRect() const {
    const double width = std::min<double>(this->width(), compact_ ? 255 : 340);
    return {(this->width() - width) / 2, 0, width, static_cast<double>(height() - 2)};
}

void ScanActivityPill::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF pill = capsuleRect();
    const QSize indicator = indicator_->sizeHint();
    indicator_->setGeometry(int(pill.left() + 10 - 1), int(pill.center().y() - indicator.height() / 2.0), indicator.width(),
                            indicator.height());
}

void ScanActivityPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = capsuleRect();
    const QPainterPath shape = Painting::capsule(pill);
    Painting::drawShadow(painter, shape, Painting::withOpacity(Theme::accent(), 0.08), 5, QPointF(0, 2));
    painter.fillPath(shape, StatusViewPainting::materialColour());
    Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::accent(), 0.22));

    const double textLeft = pill.left() + 10 + 15 + 7;
    const double textWidth = pill.right() - 10 - textLeft;
    const QFont statusFont = ViewFonts::font(11, QFont::Medium);
    const QFont countsFont = ViewFonts::font(10, QFont::Normal, FontDesign::standard, true);
    const double first = QFontMetricsF(statusFont).height();
    const double second = QFontMetricsF(countsFont).height();
    const double top = pill.center().y() - (first + 1 + second) / 2;
    const double fade = std::clamp(crossFade_.valueAt(environment_.viewTimeline().now()), 0.0, 1.0);
    const QRectF statusBox(textLeft, top, textWidth, first);
    if (fade < 1) {
        painter.setOpacity(1 - fade);
        StatusViewPainting::drawLine(painter, statusBox, previousStatus_, statusFont, Theme::ink());
    }
    painter.setOpacity(fade);
    StatusViewPainting::drawLine(painter, statusBox, statusLine(), statusFont, Theme::ink());
    painter.setOpacity(1);
    // An over-long counts line is cut at its end.
    painter.setFont(countsFont);
    painter.setPen(QColor(Theme::secondary()));
    counts_.paint(painter, QRectF(textLeft, top + first + 1, textWidth, second), Qt::AlignLeft | Qt::AlignVCenter,
                  environment_.viewTimeline().now());
}

// MARK: progress rail

ScanProgressRail::ScanProgressRail(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), motion_(new RepeatingMotion(this, environment)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(2);
}

ScanProgressRail::~ScanProgressRail() = default;

bool ScanProgressRail::isTravelling() const {
    return motion_->isRunning();
}

bool ScanProgressRail::isTicking() const {
    return motion_->isTicking();
}

QRectF ScanProgressRail::highlightRect() const {
    const double w = width();
    // Still, the highlight rests at the leading end.
    if (!motion_->isRunning()) return {0, 0, std::min(0.2 * w, 95.0), 2};
    return {-0.22 * w + motion_->fraction(kRailPeriod) * 1.22 * w, 0, 0.22 * w, 2};
}

void ScanProgressRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF highlight = highlightRect();
    if (highlight.width() <= 0) return;
    QLinearGradient gradient(highlight.topLeft(), highlight.topRight());
    gradient.setColorAt(0, Painting::withOpacity(Theme::accent(), 0));
    gradient.setColorAt(1.0 / 3, Theme::accent());
    gradient.setColorAt(2.0 / 3, Painting::withOpacity(Theme::reclaim(), 0.85));
    gradient.setColorAt(1, Painting::withOpacity(Theme::reclaim(), 0));
    painter.fillPath(Painting::capsule(highlight), gradient);
}

// MARK: elapsed label

ScanElapsedLabel::ScanElapsedLabel(QWidget* parent)
    : QWidget(parent), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    AccessibleItems::makeStaticText(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Time spent scanning"));
    startedAt_ = clock_();
    tick();
}

void ScanElapsedLabel::setClock(Clock clock) {
    clock_ = std::move(clock);
    tick();
}

void ScanElapsedLabel::setStartedAt(const QDateTime& startedAt) {
    startedAt_ = startedAt;
    tick();
}

void ScanElapsedLabel::tick() {
    const double seconds = static_cast<double>(startedAt_.msecsTo(clock_())) / 1000.0;
    const QString text = ScanProgressTexts::elapsedText(ScanProgressTexts::elapsedSeconds(0, seconds));
    if (text == text_) return;
    // Digits are monospaced: only a new minute digit changes the width.
    const bool wider = text.size() != text_.size();
    text_ = text;
    AccessibleNames::setName(this, PlainText::spoken(text_));
    if (wider) updateGeometry();
    update();
}

QSize ScanElapsedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QString(text_.size(), QLatin1Char('0'))))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

void ScanElapsedLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick();
    timer_.start(1000, Qt::CoarseTimer, this);
}

void ScanElapsedLabel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void ScanElapsedLabel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        tick();
    } else {
        QWidget::timerEvent(event);
    }
}

void ScanElapsedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

void ScanElapsedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// MARK: exploration overlay

ExplorationProgressOverlay::ExplorationProgressOverlay(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), mascot_(new ScanningPimmo(58, environment, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExplorationProgressOverlay::setProgress(const QString& name, const std::optional<QString>& currentFolder,
                                             int64_t folders, int64_t files) {
    name_ = name;
    currentFolder_ = currentFolder;
    folders_ = folders;
    files_ = files;
    updateGeometry();
    update();
}

QStringList ExplorationProgressOverlay::lines() const {
    QStringList lines{ScanProgressTexts::overlayMeasuringLine(name_)};
    if (currentFolder_) lines << *currentFolder_;
    if (const auto folders = ScanProgressTexts::overlayFoldersLine(folders_)) lines << *folders;
    lines << ScanProgressTexts::overlayFilesLine(files_);
    return lines;
}

QSize ExplorationProgressOverlay::sizeHint() const {
    const double mascot = mascot_->sizeHint().height();
    double height = 18 + mascot;
    const QStringList shown = lines();
    for (int i = 0; i < shown.size(); ++i)
        height += 7 + QFontMetricsF(i == 0 ? ViewFonts::font(12, QFont::DemiBold) : ViewFonts::font(11)).height();
    return {276, static_cast<int>(std::ceil(height + 18))};
}

void ExplorationProgressOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize mascot = mascot_->sizeHint();
    mascot_->setGeometry((width() - mascot.width()) / 2, 18, mascot.width(), mascot.height());
}

void ExplorationProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), 12), StatusViewPainting::materialColour());
    const QSize mascot = mascot_->sizeHint();
    double y = 18 + mascot.height();
    const QStringList shown = lines();
    int index = 0;
    for (const QString& line : shown) {
        const bool first = index == 0;
        const bool folderLine = currentFolder_ && index == 1;
        const QFont font = first ? ViewFonts::font(12, QFont::DemiBold) : ViewFonts::font(11, folderLine ? QFont::Normal : QFont::Medium);
        const double height = QFontMetricsF(font).height();
        y += 7;
        StatusViewPainting::drawLine(painter, QRectF(18, y, 240, height), line, font,
                                     first ? palette().color(QPalette::WindowText) : QColor(Theme::secondary()),
                                     Qt::AlignCenter);
        y += height;
        ++index;
    }
}
