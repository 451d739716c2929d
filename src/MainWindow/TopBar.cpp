#include "MainWindow/TopBar.h"

#include "Platform/Clipboard.h"
#include "DiskMap/DiskMapModel.h"
#include "Scanning/PlatformWords.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Theme.h"
#include "MainWindow/MainWindowState.h"
#include "ViewKit/ScanProgressViews.h"
#include "MainWindow/TopBarRules.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/BrandPimmo.h"
#include "ViewKit/MotionCurves.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"
#include "ViewKit/ScreenReader.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The most a long location name is given, in a compact bar and otherwise.
constexpr int kCompactLocationWidth = 85;
constexpr int kLocationWidth = 120;

ThemeColor toneColour(TopBarRules::Tone tone) {
    switch (tone) {
        case TopBarRules::Tone::accent: return Theme::accent();
        case TopBarRules::Tone::review: return Theme::review();
        case TopBarRules::Tone::secondary: return Theme::secondary();
        case TopBarRules::Tone::reclaim: return Theme::reclaim();
    }
    return Theme::secondary();
}

QIcon symbol(const QString& name) {
    return SymbolCatalog::qicon(name, Theme::ink(), Theme::secondary());
}

QDateTime dateTime(Timestamp at) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// The status pill's capsule: surface at 0.85 with a border at 0.75.
class Pill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Theme::surface().resolved();
        fill.setAlphaF(0.85);
        QColor edge = Theme::border().resolved();
        edge.setAlphaF(edge.alphaF() * 0.75);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setColour(const ThemeColor& colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_.resolved());
        painter.drawEllipse(rect());
    }

private:
    ThemeColor colour_ = Theme::secondary();
};

}  // namespace

// The scanned-location label: "/  " and the location's name on one line, leading, cut in the
// middle when it is longer than the room it gets. It follows the pointer itself: the colour
// eases to the accent while the pointer is over it, and a new name cross-fades in.
class TopBar::LocationLabel : public QPushButton {
public:
    LocationLabel(ViewEnvironment environment, QWidget* parent)
        : QPushButton(parent), environment_(environment),
          driver_(new AnimationDriver(this, [this] { return isMoving(); })) {
        setFont(ViewFonts::font(13));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    void setLabel(const QString& text) {
        const QString shown = PlainText::forLabel(text);
        if (shown == text_) return;
        const double now = environment_.viewTimeline().now();
        const bool fades = !text_.isEmpty() && isVisible();
        previous_ = text_;
        text_ = shown;
        change_.jumpTo(0);
        change_.setTarget(1, Animation::house(0.18).unlessReduced(reduce() || !fades), now);
        PlainText::setButtonText(this, shown);  // for accessibility; painted below
        updateGeometry();
        update();
        driver_->refresh();
    }
    // The text as drawn now (whole, or cut in the middle).
    QString shownText() const { return ViewFonts::elidedMiddle(text_, font(), width()); }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override {
        // The advance as the shortening measures it (in fractions of a pixel), rounded up.
        return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 2,
                fontMetrics().height() + 6};
    }
    QSize minimumSizeHint() const override { return {std::min(sizeHint().width(), 24), sizeHint().height()}; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            hovered_ = event->type() == QEvent::HoverEnter;
            hover_.setTarget(hovered_ ? 1 : 0, Animation::house(0.14).unlessReduced(reduce()),
                             environment_.viewTimeline().now());
            update();
            driver_->refresh();
        }
        return QPushButton::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double now = environment_.viewTimeline().now();
        painter.setPen(Painting::blended(Theme::secondary(), Theme::accent(), hover_.valueAt(now)));
        painter.setFont(font());
        const double change = std::clamp(change_.valueAt(now), 0.0, 1.0);
        const auto draw = [&](const QString& text, double opacity) {
            if (opacity <= 0 || text.isEmpty()) return;
            painter.setOpacity(opacity);
            painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                             ViewFonts::elidedMiddle(text, font(), width()));
        };
        draw(previous_, 1 - change);
        draw(text_, change);
        painter.setOpacity(1);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 4);
    }

private:
    bool reduce() const { return environment_.motionPreferences().reduceMotion(); }
    bool isMoving() const {
        const double now = environment_.viewTimeline().now();
        return hover_.isAnimating(now) || change_.isAnimating(now);
    }

    ViewEnvironment environment_;
    AnimationDriver* driver_;
    QString text_;
    QString previous_;
    bool hovered_ = false;
    AnimatedValue hover_{0};   // 0 … 1: from the secondary colour to the accent
    AnimatedValue change_{1};  // 0 … 1: the new name fading in over the old one
};

TopBar::TopBar(DiskMapModel& model, MainWindowState& state, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), model_(model), state_(state), environment_(environment) {
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);

    // The mascot takes a 38-point place in the row; its widget, outside the row, stands centred
    // on that place at its own size, so that its pulse ring, shadow and orbit reach round it over
    // the row's margin and spacing rather than being cut square by the place (as far as the bar
    // reaches: a mascot never reaches past the bar).
    mascotPlace_ = new QWidget(this);
    mascotPlace_->setFixedSize(38, 38);
    mascotPlace_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mascotPlace_->installEventFilter(this);
    row->addWidget(mascotPlace_);
    brand_ = new BrandPimmo(0, environment_, this);
    scanning_ = new ScanningPimmo(30, environment_, this);
    scanning_->hide();

    auto* name = new QLabel("Tavrik", this);
    name->setFont(ViewFonts::font(14, QFont::DemiBold));
    row->addWidget(name);

    location_ = new LocationLabel(environment_, this);
    location_->installEventFilter(this);
    location_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* openInFileManager = new QAction(PlatformWords::text(PlatformWords::kOpenInFileManager), location_);
    auto* copyPath = new QAction("Copy path", location_);
    location_->addAction(openInFileManager);
    location_->addAction(copyPath);
    connect(location_, &QPushButton::clicked, this, [this] {
        FinderActions::openFolder(state_.scanRootPath(), environment_.fileManagerToUse());
    });
    connect(openInFileManager, &QAction::triggered, location_, &QPushButton::click);
    connect(copyPath, &QAction::triggered, this,
            [this] { environment_.clipboardToUse().setPlainText(state_.scanRootPath()); });
    row->addWidget(location_);
    row->addStretch(1);

    pill_ = new Pill(this);
    pill_->setFixedHeight(28);
    auto* pillRow = new QHBoxLayout(pill_);
    pillRow->setContentsMargins(10, 0, 10, 0);
    pillRow->setSpacing(6);
    dot_ = new Dot(pill_);
    statusText_ = new QLabel(pill_);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setFont(ViewFonts::font(12, QFont::Medium));
    elapsedDot_ = new QLabel("·", pill_);
    elapsedDot_->setFont(ViewFonts::font(12, QFont::Medium));
    elapsed_ = new ScanElapsedLabel(pill_);
    pillRow->addWidget(dot_);
    pillRow->addWidget(statusText_);
    pillRow->addWidget(elapsedDot_);
    pillRow->addWidget(elapsed_);
    row->addWidget(pill_);

    choose_ = new QPushButton(this);
    choose_->setToolTip(QString::fromStdString(TopBarRules::chooseFolderHelp()));
    choose_->setAccessibleName("Choose folder to scan");
    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseFolder(); });
    row->addWidget(choose_);

    locations_ = new QToolButton(this);
    locations_->setPopupMode(QToolButton::InstantPopup);
    locations_->setToolTip("Scan the startup disk, home folder, or a recent folder");
    locations_->setAccessibleName("Scan locations");
    auto* menu = new QMenu(locations_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillLocations(menu); });
    locations_->setMenu(menu);
    row->addWidget(locations_);

    copy_ = new QPushButton(this);
    connect(copy_, &QPushButton::clicked, this, &TopBar::copySummary);
    row->addWidget(copy_);

    scan_ = new QPushButton(this);
    connect(scan_, &QPushButton::clicked, this, &TopBar::scanOrStop);
    row->addWidget(scan_);

    rail_ = new ScanProgressRail(environment_, this);
    rail_->hide();
    refresh();
}

bool TopBar::isCompact() const {
    return TopBarRules::isCompact(width());
}

void TopBar::refresh() {
    const auto& map = model_.map();
    const auto& activity = model_.scanActivity();
    const bool measuring = activity.isScanning || model_.exploration().exploringPath.has_value();
    const bool busy = model_.cleanup().isCleaning || model_.duplicateFinder().state().isMovingDuplicates;
    const bool hasMap = map.snapshot || activity.scanPreview.root;
    const bool compact = isCompact();
    const auto& feedback = state_.feedback();

    brand_->setVisible(!measuring);
    scanning_->setVisible(measuring);
    brand_->setSelectedSafeCount(int(state_.sidebarState().recommendationTotals().selectedSafeCount));

    location_->setLabel("/  " + PlainText::fromBytes(state_.scanRootLabel()));
    // A long name is cut in the middle to 85 points when the bar is compact, else 120. A name
    // that fits 120 is never cut for that limit, in a compact bar too ("/  Startup disk" is
    // wider than 85 in this font): only where the bar has no room left for it.
    const int whole = location_->sizeHint().width();
    location_->setMaximumWidth(whole <= kLocationWidth ? whole : compact ? kCompactLocationWidth : kLocationWidth);
    const std::string shownRoot = state_.scanRootPath();
    PlainText::setToolTip(location_, PlatformWords::text(PlatformWords::kOpenLocationLead) +
                                         PlainText::fromBytes(shownRoot) +
                                         PlatformWords::text(PlatformWords::kInFileManager));
    AccessibleNames::setName(
        location_,
        PlainText::spoken(PlainText::forLabel(PlatformWords::text(PlatformWords::kOpenScannedLocationLead) +
                                              PlainText::fromBytes(shownRoot) +
                                              PlatformWords::text(PlatformWords::kInFileManager))));

    TopBarRules::Status status;
    status.isScanning = activity.isScanning;
    status.isRestoringScan = activity.isRestoringScan;
    status.isOpeningFolder = activity.openingFolder.has_value();
    status.isExploring = model_.exploration().exploringPath.has_value();
    status.wasScanStopped = activity.wasScanStopped;
    if (model_.notices().scanError) status.scanError = model_.notices().scanError->toStdString();
    status.mapNeedsRefresh = map.mapNeedsRefresh;
    status.hasSnapshot = map.snapshot != nullptr;
    status.isShowingCachedScan = map.isShowingCachedScan;
    if (map.snapshot) {
        status.unreadableItems = map.snapshot->unreadableItems;
        status.finishedAtText = QLocale().toString(dateTime(map.snapshot->finishedAt), QLocale::ShortFormat).toStdString();
    }
    statusText_->setText(QString::fromStdString(TopBarRules::statusText(status)));
    PlainText::setToolTip(pill_, QString::fromStdString(TopBarRules::statusHelp(status)));
    static_cast<Dot*>(dot_)->setColour(toneColour(TopBarRules::statusTone(status)));
    const bool showsElapsed = activity.isScanning && activity.scanStartedAt;
    elapsedDot_->setVisible(showsElapsed);
    elapsed_->setVisible(showsElapsed);
    if (showsElapsed) elapsed_->setStartedAt(dateTime(*activity.scanStartedAt));

    choose_->setText(compact ? QString() : "Choose Folder");
    choose_->setIcon(symbol("folder"));
    choose_->setEnabled(!busy);
    locations_->setText(compact ? QString() : "Locations");
    locations_->setIcon(symbol("clock.arrow.circlepath"));
    locations_->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    locations_->setEnabled(!busy);

    copy_->setIcon(symbol(feedback.summaryCopied ? "checkmark" : "doc.on.clipboard"));
    const QString copyTitle = QString::fromStdString(
        TopBarRules::copyTitle(feedback.summaryCopied, activity.isScanning, activity.wasScanStopped));
    copy_->setText(compact ? QString() : copyTitle);
    // Named by its title also where it shows only its icon.
    copy_->setAccessibleName(copyTitle);
    copy_->setToolTip(QString::fromStdString(TopBarRules::copyHelp(activity.isScanning, activity.wasScanStopped)));
    copy_->setEnabled(model_.canExportSummary());

    const TopBarRules::ScanButton scan = TopBarRules::scanButton(measuring, hasMap);
    // Under the keyboard, "Scan again" turning into "Stop" and back is said.
    const ScreenReader::Renaming renaming(scan_);
    scan_->setText(QString::fromStdString(scan.title));
    scan_->setIcon(symbol(QString::fromStdString(scan.symbol)));
    scan_->setToolTip(QString::fromStdString(scan.help));
    AccessibleNames::setName(scan_, PlainText::spoken(QString::fromStdString(scan.accessibleName)));
    scan_->setEnabled(!busy);

    rail_->setVisible(measuring);
    update();
}

void TopBar::copySummary() {
    const std::optional<std::string> text = model_.summaryText();
    if (!text) return;
    if (!environment_.clipboardToUse().setPlainText(*text)) return;
    state_.feedbackState().noteSummaryCopied();
}

void TopBar::scanOrStop() {
    if (model_.scanActivity().isScanning) {
        model_.cancelScan();
    } else if (model_.exploration().exploringPath) {
        model_.cancelExploration();
    } else {
        state_.scanAgain();
    }
}

void TopBar::fillLocations(QMenu* menu) {
    menu->clear();
    bool recentSection = false;
    for (const auto& item : TopBarRules::locationItems(model_.map().selectedURL, model_.homeDirectory(),
                                                       model_.environment().recentFolders)) {
        using Kind = TopBarRules::LocationItem::Kind;
        if (item.kind == Kind::recent && !recentSection) {
            menu->addSection("Recent Folders");
            recentSection = true;
        }
        // A recent folder's names may be long, and any bytes: cut to a menu's width, shown as
        // they are, with the whole path as the tool tip. Each name is read as it is, the "·"
        // between them, the menu's own, as a pause.
        QAction* action = nullptr;
        if (item.kind == Kind::recent) {
            const auto [name, parent] = TopBarRules::recentFolderNames(item.path);
            action = PlainText::addNameMenuAction(
                menu, PlainText::fromBytes(name) + QStringLiteral(" \u00B7 ") + PlainText::fromBytes(parent),
                PlainText::visibleBytes(item.path));
        } else {
            action = PlainText::addMenuAction(menu, QString::fromStdString(item.title));
        }
        if (item.kind == Kind::startupDisk) action->setIcon(symbol("internaldrive"));
        if (item.kind == Kind::homeFolder) action->setIcon(symbol("house"));
        connect(action, &QAction::triggered, this, [this, item] {
            if (item.kind == Kind::recent) {
                model_.scanRecent(item.path);
            } else {
                model_.scan(item.path);
            }
        });
    }
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, Theme::surface().resolved());
    QColor soft = Theme::accentSoft().resolved();
    soft.setAlphaF(soft.alphaF() * 0.65);
    gradient.setColorAt(1, soft);
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::border().resolved());
}

void TopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rail_->setGeometry(0, height() - 2, width(), 2);
    placeMascots();
    refresh();
}

void TopBar::placeMascots() {
    const QPoint centre = mascotPlace_->geometry().center() + QPoint(1, 1);
    for (QWidget* mascot : {static_cast<QWidget*>(brand_), static_cast<QWidget*>(scanning_)}) {
        const QSize size = mascot->sizeHint();
        const QRect wanted(centre - QPoint(size.width() / 2, size.height() / 2), size);
        // Cut to the bar evenly on both sides, so the mascot stays centred on its place.
        const int above = std::max(0, -wanted.top());
        const int left = std::max(0, -wanted.left());
        mascot->setGeometry(wanted.adjusted(left, above, -left, -above) & rect());
    }
}

QString TopBar::locationText() const { return location_->shownText(); }
QWidget* TopBar::locationLabel() const { return location_; }

bool TopBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mascotPlace_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeMascots();
    if (watched == location_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        state_.pointerState().setHoveringScanRoot(event->type() == QEvent::Enter);
    }
    return QWidget::eventFilter(watched, event);
}
