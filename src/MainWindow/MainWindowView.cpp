#include "MainWindow/MainWindowView.h"

#include "DiskMap/DiskMapModel.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/SheetHost.h"
#include "MainWindow/ToolSheetBinding.h"
#include "ToolWindows/ToolWindowHost.h"
#include "ViewKit/Theme.h"
#include "MainWindow/BannerRules.h"
#include "MainWindow/Details/DetailSheets.h"
#include "MainWindow/Details/NodeDetailSheet.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MetricsRowRules.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/RecommendationPanelBinding.h"
#include "MainWindow/StatusViews/CapacityOverviewView.h"
#include "MainWindow/StatusViews/MapNotices.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "MainWindow/TopBar.h"
#include "MainWindow/ExplorerPanel.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/Paths.h"
#include "Scanning/SizeText.h"
#include "ViewKit/PlainText.h"
#include "Platform/PrivacySettings.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/FocusChain.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kNodeInspectorSheet = "nodeInspector";
constexpr const char* kScanIssuesSheet = "scanIssues";
constexpr double kSidebarSeconds = 0.26;
// The completion notice comes in over 0.22 s (0.16 s under reduce motion) and goes over 0.18 s.
constexpr double kNoticeInSeconds = 0.22;
constexpr double kNoticeInReducedSeconds = 0.16;
constexpr double kNoticeOutSeconds = 0.18;
constexpr double kDropStartScale = 0.96;
// The column opens and closes room for a banner as the scan error, the location notice or the
// count of unreadable items changes.
constexpr double kNoticeBannerSeconds = 0.2;
constexpr double kGapBannerSeconds = 0.22;
constexpr int kGapBannerHeight = 34;
constexpr int kNoticeBannerHeight = 30;
// How far below the window's top edge the completion notice floats.
constexpr int kCompletionNoticeTop = 63;
constexpr const char* kRecommendationInspectorSheet = "recommendationInspector";
constexpr const char* kScriptPreviewSheet = "scriptPreview";


bool sameCard(const MetricCardContent& a, const MetricCardContent& b) {
    return a.title == b.title && a.value == b.value && a.detail == b.detail && a.symbol == b.symbol &&
           a.isInteractive == b.isInteractive && a.orbitFraction == b.orbitFraction && a.orbitBasis == b.orbitBasis &&
           a.animateReveal == b.animateReveal;
}

void setCard(MetricCard* card, const MetricCardContent& content) {
    if (!sameCard(card->content(), content)) card->setContent(content);
}

bool sameFigures(const CapacityFigures& a, const CapacityFigures& b) {
    return a.volume.free == b.volume.free && a.volume.total == b.volume.total && a.mappedBytes == b.mappedBytes &&
           a.selectedSafeBytes == b.selectedSafeBytes && a.scanState == b.scanState;
}

// How much of the review colour tints a banner.
constexpr double kBannerTint = 0.08;

// A rounded strip tinted with the review colour, holding one line and its buttons; the scan-gap
// banner is also outlined.
class Banner : public QWidget {
public:
    Banner(int height, bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Painting::roundedRect(QRectF(rect()), 7);
        painter.fillPath(shape, Painting::withOpacity(Theme::review(), kBannerTint));
        if (outlined_) Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::review(), 0.16));
    }

private:
    bool outlined_;
};

// `text` as small text on a banner: on its tint laid over the window's background, plain and where
// the accent's wash is at its strongest.
ThemeColor onBanner(const ThemeColor& text) {
    const ThemeColor tint = Theme::review().withOpacity(kBannerTint);
    return text.asSmallTextOn(
        {tint.over(Theme::background()), tint.over(Theme::accent().withOpacity(0.1).over(Theme::background()))});
}

// A plain, semibold banner button in the banner's secondary colour.
QPushButton* bannerButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(parent);
    PlainText::setButtonText(button, text);
    button->setFlat(true);
    button->setFont(ViewFonts::font(11, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    ThemeBinding::setColor(button, {QPalette::ButtonText}, onBanner(Theme::secondary()));
    return button;
}

// The banner's line: cut in the middle when the window is narrower than the text, so a long
// message (a path) never widens the window.
TextLine* bannerLine(QFont::Weight weight, QWidget* parent) {
    auto* line = new TextLine({}, FontStyle{11, weight}, onBanner(Theme::secondary()), Qt::ElideMiddle, parent);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

// What the main column's scroll area holds: its minimum is the column's height, never a width,
// so the area scrolls only up and down.
class ColumnContent : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

// A popover's window: the surface colour inside a hairline border. It closes when another
// window takes the keyboard (a click elsewhere) or on Escape. A tool window rather than a popup:
// assistive technology lists no popup among the application's windows.
class Popover : public QDialog {
public:
    explicit Popover(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && isVisible()) close();
        return QDialog::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::surface().resolved());
        painter.setPen(Theme::border().resolved());
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

}  // namespace

MainWindowView::MainWindowView(DiskMapModel& model, MainWindowState& state, SheetHost& sheets,
                               ViewEnvironment environment, QWidget* parent, ToolWindowHost* toolWindows)
    : QWidget(parent), model_(model), state_(state), sheets_(sheets), environment_(environment) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the background below covers every pixel
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    topBar_ = new TopBar(model_, state_, environment_, this);
    outer->addWidget(topBar_);

    // Below the top bar, the main column. A window shorter than its minimum keeps a usable
    // height for the map (see applyExplorerRowHeight): where it is too short for that and the rows
    // above it, the column scrolls, the top bar staying in place. It never scrolls sideways: a narrow window
    // narrows the column as it would without the scroll area.
    page_ = new QScrollArea(this);
    page_->setObjectName(QStringLiteral("mainColumn"));
    page_->setFrameShape(QFrame::NoFrame);
    page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->setWidgetResizable(true);
    // No stop of the Tab chain of its own: it has nothing to say, and the control Tab reaches
    // inside it is scrolled into view, also from the top bar above it.
    page_->setFocusPolicy(Qt::NoFocus);
    FocusChain::keepInView(page_, true);
    page_->viewport()->setAutoFillBackground(false);
    auto* content = new ColumnContent;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    page_->setWidget(content);
    // The window's background shows through (a scroll area fills the widget it holds).
    content->setAutoFillBackground(false);
    outer->addWidget(page_, 1);
    // A column that starts to scroll shows the map first (see placeColumn); scrolling of the
    // user's own is kept until the column fits again.
    connect(page_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeColumnLater(); });
    // The wheel, the keys and the scroll bar itself.
    connect(page_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { columnScrolledByUser_ = true; });

    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    for (int i = 0; i < 4; ++i) {
        cards_[i] = new MetricCard(environment_, this);
        cards_[i]->setFixedHeight(96);
        metrics->addWidget(cards_[i], 1);
    }
    cards_[1]->setToolTip("Show safe cleanup recommendations");
    cards_[2]->setToolTip("Show items that need review");
    cards_[3]->setToolTip("Explain space outside the map");
    connect(cards_[1], &MetricCard::clicked, this,
            [this] { state_.layoutState().jumpToRecommendation("safe"); });
    connect(cards_[2], &MetricCard::clicked, this,
            [this] { state_.layoutState().jumpToRecommendation("review"); });
    connect(cards_[3], &MetricCard::clicked, this,
            [this] { state_.sheetsState().setShowingUnmappedExplanation(true); });
    column->addLayout(metrics);

    capacity_ = new CapacityOverviewView(environment_, this);
    column->addWidget(capacity_);

    gapBanner_ = new Banner(kGapBannerHeight, true, this);
    gapBanner_->setObjectName(QStringLiteral("scanGapBanner"));
    auto* gapRow = new QHBoxLayout(gapBanner_);
    gapRow->setContentsMargins(12, 0, 12, 0);
    gapRow->setSpacing(7);
    gapText_ = bannerLine(QFont::Medium, gapBanner_);
    gapAction_ = bannerButton(QString(), gapBanner_);
    auto* details = bannerButton("Details", gapBanner_);
    gapRow->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 11, Theme::review(),
                                     QFont::Medium, 0, gapBanner_));
    gapRow->addWidget(gapText_, 1);
    gapRow->addWidget(gapAction_);
    gapRow->addWidget(details);
    connect(details, &QPushButton::clicked, this,
            [this] { state_.sheetsState().setShowingScanIssues(true); });
    connect(gapAction_, &QPushButton::clicked, this,
            [this] { performScanGapAction(BannerRules::scanGapAction(gapInputs())); });
    column->addWidget(gapBanner_);

    noticeBanner_ = new Banner(kNoticeBannerHeight, false, this);
    noticeBanner_->setObjectName(QStringLiteral("noticeBanner"));
    auto* noticeRow = new QHBoxLayout(noticeBanner_);
    noticeRow->setContentsMargins(12, 0, 12, 0);
    noticeRow->setSpacing(7);
    noticeText_ = bannerLine(QFont::Normal, noticeBanner_);
    noticeSettings_ = bannerButton("Open settings", noticeBanner_);
    auto* dismiss = bannerButton("Dismiss", noticeBanner_);
    noticeRow->addWidget(new SymbolIcon(QStringLiteral("info.circle.fill"), 11, Theme::review(), QFont::Normal, 0,
                                        noticeBanner_));
    noticeRow->addWidget(noticeText_, 1);
    noticeRow->addWidget(noticeSettings_);
    noticeRow->addWidget(dismiss);
    connect(noticeSettings_, &QPushButton::clicked, this, [] { PrivacySettings::openFullDiskAccess(); });
    connect(dismiss, &QPushButton::clicked, this, [this] {
        model_.setScanError(std::nullopt);
        model_.setLocationNotice(std::nullopt);
    });
    column->addWidget(noticeBanner_);

    // The explorer card: header, search, folder navigation, the map views and the legend.
    explorer_ = new ExplorerPanel(state_, model_, environment_, this);
    explorer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // A part of the card coming or going (the matches under the search) changes the room its
    // map needs.
    explorer_->installEventFilter(this);
    // The explorer row: the explorer and, beside it, the recommendations sidebar. Its height is
    // what the rows above leave of the window (see applyExplorerRowHeight).
    explorerRowHost_ = new QWidget(this);
    auto* explorerRow = new QHBoxLayout(explorerRowHost_);
    explorerRow->setContentsMargins(0, 0, 0, 0);
    explorerRow->setSpacing(14);
    explorerRow->addWidget(explorer_, 1);
    sidebar_ = new RecommendationPanel(RecommendationPanelSections::standard(environment_), environment_, this);
    // The sidebar gets exactly the row's height (the binding fixes the panel to the height it is
    // allotted), so it sits in a host without a layout whose size the row alone decides.
    sidebarHost_ = new QWidget(this);
    sidebarHost_->setFixedWidth(sidebar_->width());
    sidebarHost_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    sidebar_->setParent(sidebarHost_);
    sidebarHost_->installEventFilter(this);
    // The sidebar fades as it moves; at rest the effect is off so the panel paints directly.
    sidebarOpacity_ = new QGraphicsOpacityEffect(sidebarHost_);
    sidebarOpacity_->setEnabled(false);
    sidebarHost_->setGraphicsEffect(sidebarOpacity_);
    explorerRow->addWidget(sidebarHost_);
    column->addWidget(explorerRowHost_);
    column->addStretch(1);
    sidebarBinding_ = new RecommendationPanelBinding(state_, model_, *sidebar_, &sheets_, environment_, this);
    if (toolWindows) new ToolSheetBinding(state_, *toolWindows, this);

    // The notice of a finished scan floats over the top of the window and lets every click through.
    completionNotice_ = new ScanCompletionNotice(environment_, this);
    completionNotice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It fades by its own opacity: a graphics effect would render it through QWidget::render on
    // every frame, which first delivers every hidden widget's pending resize in the window.
    completionNotice_->setOpacity(0);
    completionNotice_->hide();

    dropOverlay_ = new FolderDropOverlay(environment_, this);
    dropOpacity_ = new QGraphicsOpacityEffect(dropOverlay_);
    dropOpacity_->setOpacity(0);
    dropOverlay_->setGraphicsEffect(dropOpacity_);
    dropOverlay_->hide();

    MapFrameWait::Hooks hooks;
    hooks.hold = [this](bool hold) {
        // Held: the window's refresh, then the sidebar's. Let go: the sidebar's first, each
        // running on the next turn.
        if (hold) refresh_.hold(true);
        sidebarBinding_->holdRefresh(hold);
        if (!hold) refresh_.hold(false);
    };
    hooks.mapTaken = [this] { return !explorer_->isRebuildPending(); };
    hooks.mapMoving = [this] { return treemapMoving(); };
    mapFrameWait_ = new MapFrameWait(std::move(hooks), this);
    outcomeSpeech_ = new MapOutcomeSpeech(
        this, model_,
        {[this] { return isWaitingForMapFrame(); }, [this] { return isRefreshPending(); },
         [this] { return explorer_->mapKeyboardTarget(); },
         [this] { return !sheets_.shownKey().isEmpty() || !sheets_.waitingKeys().isEmpty(); }});
    connect(&sheets_, &SheetHost::sheetsGone, outcomeSpeech_, [this] { outcomeSpeech_->sheetsGone(); });

    const auto request = [this] { refresh_.request(); };
    connect(&model_, &DiskMapModel::stateChanged, this, [this] {
        const bool scanning = model_.scanActivity().isScanning;
        if (scanning && !wasScanning_) prepareTreemapFonts();
        wasScanning_ = scanning;
        outcomeSpeech_->modelChanged();
        // Hidden, nothing is painted, so nothing waits.
        mapFrameWait_->mapShown(model_.map().snapshot.get(), model_.scanActivity().scanPreview.root.get(),
                                isVisible() ? window() : nullptr);
        refresh_.request();
    });
    for (auto changed : {&MainWindowState::layoutChanged, &MainWindowState::sheetsChanged,
                         &MainWindowState::feedbackChanged})
        connect(&state_, changed, this, request);
    sidebarReveal_.jumpTo(state_.layout().recommendationsVisible ? 1 : 0);
    refresh();
}

MainWindowView::~MainWindowView() {
    if (motionClient_) AnimationTicker::shared().remove(motionClient_);
    // The popover goes with the view's children, after this view has stopped being one: what its
    // going tells the view and the window's state is for a popover closed while the view lives.
    if (unmappedPopover_) disconnect(unmappedPopover_, &QObject::destroyed, this, nullptr);
}

void MainWindowView::prepareTreemapFonts() {
    // The treemap's tiles are drawn on the pool's threads, which load their fonts on first use
    // (and again once a thread left idle has ended). Loaded at a quiet moment, when the window
    // shows and when a scan starts (its first partial tree comes a few hundred milliseconds
    // later), the first map's frame does not wait for them; on threads that have them already
    // this costs a lookup each.
    if (isVisible() && state_.layoutState().layoutMode() == MainWindowRules::LayoutMode::treemap)
        TreemapView::prepareTileFontsOnPool();
}

bool MainWindowView::treemapMoving() const {
    const TreemapView* map = treemap();
    return map && map->isVisible() && map->isAnimating();
}

void MainWindowView::refresh() {
    mapFrameWait_->refreshed();
    topBar_->refresh();
    refreshMetrics();
    refreshBanners();
    refreshExplorer();
    refreshSheets();
    refreshCompletionNotice();
    outcomeSpeech_->refreshed();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    // Under reduce motion the overlay still eases in and out, by its opacity alone.
    dropAppear_.setTarget(state_.feedback().isDropTargeted ? 1 : 0,
                          reduce ? Animation::easeOut(0.16) : Animation::springy(0.3, 0.8),
                          environment_.viewTimeline().now());
    applyMotion();
}

void MainWindowView::refreshCompletionNotice() {
    const ScanSnapshot* snapshot = model_.map().snapshot.get();
    const bool shows = state_.feedback().showingScanCompletion && snapshot;
    if (shows) {
        completionNotice_->setCounts(snapshot->visitedFolderCount, snapshot->visitedFileCount,
                                     snapshot->unreadableItems, model_.map().mapNeedsRefresh);
    }
    const bool reduce = environment_.motionPreferences().reduceMotion();
    // In on the house curve (an ease-out under reduce motion); out with an ease-out either way.
    const Animation animation = !shows   ? Animation::easeOut(kNoticeOutSeconds)
                                : reduce ? Animation::easeOut(kNoticeInReducedSeconds)
                                         : Animation::house(kNoticeInSeconds);
    noticeAppear_.setTarget(shows ? 1 : 0, animation, environment_.viewTimeline().now());
    applyMotion();
}

// The notice rests in the top bar's empty middle, between the scanned location and the status
// pill, where it covers no text: centred on the window when the gap holds it there, else centred
// on the gap. A window too narrow for it there shows it over the top of the metric cards.
QPoint MainWindowView::completionNoticeSpot(QSize size) const {
    constexpr int kClearance = 8;
    const QWidget* location = topBar_->locationLabel();
    const int left = location->mapTo(this, QPoint(location->width(), 0)).x() + kClearance;
    int right = width();
    const QWidget* const rightParts[] = {topBar_->statusPill(), topBar_->chooseButton(), topBar_->locationsButton(),
                                         topBar_->copyButton(), topBar_->scanButton()};
    for (const QWidget* part : rightParts) {
        if (part->isVisible()) right = std::min(right, part->mapTo(this, QPoint(0, 0)).x());
    }
    right -= kClearance;
    // The capsule sits inside the room the notice keeps for its shadow; the capsule is what must
    // fit, centred on the bar's height.
    const QRect capsule = completionNotice_->capsuleRect();
    const int shadow = capsule.left();
    if (right - left < capsule.width()) return {(width() - size.width()) / 2, kCompletionNoticeTop};
    const int x = std::clamp((width() - size.width()) / 2, left - shadow, right - shadow - capsule.width());
    // A capsule taller than the bar reaches below it rather than past the window's top edge.
    return {x, std::max(0, topBar_->y() + (TopBar::kHeight - capsule.height()) / 2 - capsule.top())};
}

void MainWindowView::placeCompletionNotice() {
    const QSize size = completionNotice_->sizeHint().boundedTo(this->size());
    completionNotice_->resize(size);
    completionNotice_->move(completionNoticeSpot(size));
    completionNotice_->raise();
    dropOverlay_->raise();
}

void MainWindowView::refreshMetrics() {
    const auto& map = model_.map();
    const auto& activity = model_.scanActivity();
    const DiskNodePtr root = map.snapshot ? map.snapshot->root : activity.scanPreview.root;
    MetricsRowRules::Inputs in;
    in.displayedVolume = state_.displayedVolume();
    if (root) in.mappedRootBytes = root->bytes;
    in.hasSnapshot = map.snapshot != nullptr;
    in.snapshotRootBytes = map.snapshot && map.snapshot->root ? map.snapshot->root->bytes : 0;
    in.isScanning = activity.isScanning;
    in.wasScanStopped = activity.wasScanStopped;
    in.isShowingCachedScan = map.isShowingCachedScan;
    const std::string selected = Paths::standardized(map.selectedURL);
    in.mapsStartupDisk = selected == "/";
    in.mapsHomeFolder = selected == Paths::standardized(model_.homeDirectory());

    const auto free = state_.freeSpaceCard();
    setCard(cards_[0], MetricCardContent{QString::fromStdString(free.title), QString::fromStdString(free.value),
                                         QString::fromStdString(free.detail), "internaldrive.fill", Theme::free(),
                                         true, false, free.orbitFraction, "of disk capacity"});
    cards_[0]->setToolTip(QString::fromStdString(free.help));

    const auto& totals = state_.sidebarState().recommendationTotals();
    const auto safe = MetricsRowRules::recommendationCard(true, in, totals.safeBytes,
                                                          int64_t(state_.sidebarState().safe().size()));
    const auto review = MetricsRowRules::recommendationCard(false, in, totals.reviewBytes,
                                                            int64_t(state_.sidebarState().review().size()));
    setCard(cards_[1], MetricCardContent{QString::fromStdString(safe.title), QString::fromStdString(safe.value),
                                         QString::fromStdString(safe.detail), "sparkles", Theme::reclaim(), true,
                                         safe.isInteractive, safe.orbitFraction, "of mapped space"});
    cards_[1]->setEnabled(safe.isInteractive);
    setCard(cards_[2],
            MetricCardContent{QString::fromStdString(review.title), QString::fromStdString(review.value),
                              QString::fromStdString(review.detail), "exclamationmark.circle.fill", Theme::review(),
                              true, review.isInteractive, review.orbitFraction, "of mapped space"});
    cards_[2]->setEnabled(review.isInteractive);
    setCard(cards_[3], MetricCardContent{QString::fromStdString(MetricsRowRules::unmappedTitle(in)),
                                         QString::fromStdString(MetricsRowRules::unmappedText(in)),
                                         QString::fromStdString(MetricsRowRules::unmappedDetail(in)),
                                         "questionmark.circle.fill", Theme::orbitOutside(), !in.isScanning, true,
                                         MetricsRowRules::unmappedFraction(in), "of disk capacity"});

    const bool showsCapacity = MetricsRowRules::showsCapacityOverview(in);
    capacityWanted_ = showsCapacity;
    if (showsCapacity) {
        CapacityFigures figures;
        figures.volume = *in.displayedVolume;
        figures.mappedBytes = *in.mappedRootBytes;
        figures.selectedSafeBytes = totals.selectedSafeBytes;
        figures.scanState = activity.isScanning       ? CapacityScanState::scanning
                            : activity.wasScanStopped ? CapacityScanState::stopped
                                                      : CapacityScanState::finished;
        if (!sameFigures(capacity_->figures(), figures)) capacity_->setInputs(figures);
    }

    if (state_.sheets().showingUnmappedExplanation) {
        refreshUnmappedPopover();
        if (unmappedTitle_) {
            unmappedTitle_->setText(QString::fromStdString(MetricsRowRules::unmappedTitle(in)));
            unmappedText_->setText(QString::fromStdString(MetricsRowRules::unmappedExplanation(in)));
            unmappedScanAgain_->setVisible(in.wasScanStopped);
            unmappedPopover_->setWindowTitle(unmappedTitle_->text());
            AccessibleNames::setDescription(unmappedPopover_, unmappedText_->text());
            unmappedPopover_->adjustSize();
        }
    } else if (unmappedPopover_) {
        unmappedPopover_->deleteLater();
        unmappedPopover_ = nullptr;
        unmappedTitle_ = unmappedText_ = nullptr;
        unmappedScanAgain_ = nullptr;
    }
}

void MainWindowView::refreshUnmappedPopover() {
    if (unmappedPopover_) return;
    auto* popover = new Popover(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFixedWidth(320);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const auto tinted = [](QLabel* label, const ThemeColor& colour) {
        ThemeBinding::setColor(label, {QPalette::WindowText}, colour);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new SymbolIcon(QStringLiteral("questionmark.circle.fill"), 19, Theme::orbitOutside(),
                                     QFont::Normal, 0, popover));
    unmappedTitle_ = tinted(new QLabel(popover), Theme::ink());
    unmappedTitle_->setFont(ViewFonts::font(15, QFont::DemiBold));
    header->addWidget(unmappedTitle_, 1);
    unmappedText_ = tinted(new QLabel(popover), Theme::secondary());
    unmappedText_->setFont(ViewFonts::font(12));
    unmappedText_->setWordWrap(true);
    unmappedText_->setFixedWidth(320 - 2 * 18);
    // Read once, as the popover's description: a dialog's screen reader reads its description and
    // then each text in it that labels nothing.
    AccessibleItems::setHidden(unmappedText_);
    auto* note = new QHBoxLayout;
    note->setSpacing(5);
    note->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 11, Theme::orbitOutside(), QFont::Medium, 0,
                                   popover));
    QLabel* noteText = tinted(new QLabel(QStringLiteral("This is not a cleanup recommendation."), popover),
                              Theme::orbitOutside().asSmallTextOn({Theme::surface(), Theme::background()}));
    noteText->setFont(ViewFonts::font(11, QFont::Medium));
    note->addWidget(noteText, 1);
    auto* again = new QPushButton("Scan again", popover);
    ProminentButton::mark(again);
    unmappedScanAgain_ = again;
    layout->addLayout(header);
    layout->addWidget(unmappedText_);
    layout->addLayout(note);
    layout->addWidget(again, 0, Qt::AlignLeft);
    connect(again, &QPushButton::clicked, this, [this] {
        state_.sheetsState().setShowingUnmappedExplanation(false);
        state_.scanAgain();
    });
    // Closing the popover by clicking elsewhere clears the state it is bound to.
    connect(popover, &QObject::destroyed, this, [this, popover] {
        if (unmappedPopover_ != popover) return;
        unmappedPopover_ = nullptr;
        unmappedTitle_ = unmappedText_ = nullptr;
        unmappedScanAgain_ = nullptr;
        state_.sheetsState().setShowingUnmappedExplanation(false);
    });
    unmappedPopover_ = popover;
    // Under the card's middle, kept inside the window.
    QPoint below = cards_[3]->mapToGlobal(QPoint(cards_[3]->width() / 2 - 160, cards_[3]->height() + 6));
    const int right = mapToGlobal(QPoint(width() - 8, 0)).x();
    below.setX(std::min(below.x(), right - popover->width()));
    popover->move(below);
    popover->show();
    popover->activateWindow();
}

BannerRules::GapInputs MainWindowView::gapInputs() const {
    const auto& map = model_.map();
    BannerRules::GapInputs gap;
    if (map.snapshot) {
        gap.hasSnapshot = true;
        gap.unreadableItems = map.snapshot->unreadableItems;
        gap.unreadableReasons = map.snapshot->unreadableReasons;
        gap.skippedPhotosLibraries = map.snapshot->skippedPhotosLibraries;
        gap.skippedMusicLibraries = map.snapshot->skippedMusicLibraries;
    }
    gap.fullDiskAccess = model_.environment().fullDiskAccess;
    gap.photosAuthorized = MediaLibraryAccess::system().photosAuthorized();
    gap.musicAuthorized = MediaLibraryAccess::system().mediaLibraryAuthorized();
    gap.isShowingCachedScan = map.isShowingCachedScan;
    return gap;
}

void MainWindowView::performScanGapAction(ScanGapAction action) {
    switch (action) {
        case ScanGapAction::photos:
            MediaLibraryAccess::system().openOrRequestPhotos();
            break;
        case ScanGapAction::music:
            MediaLibraryAccess::system().openOrRequestMediaLibrary();
            break;
        case ScanGapAction::fullDiskAccess:
            PrivacySettings::openFullDiskAccess();
            break;
        case ScanGapAction::scanAgain:
            state_.scanAgain();
            break;
        case ScanGapAction::none:
            break;
    }
}

void MainWindowView::refreshBanners() {
    const BannerRules::GapInputs gap = gapInputs();
    const bool showsGap = BannerRules::showsScanGapBanner(gap);
    const double now = environment_.viewTimeline().now();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    gapReveal_.setTarget(showsGap ? 1 : 0, Animation::house(kGapBannerSeconds).unlessReduced(reduce), now);
    if (showsGap) {
        const ScanGapAction action = BannerRules::scanGapAction(gap);
        gapText_->setText(QString::fromStdString(BannerRules::gapSentence(action, gap)));
        const auto button = ScanIssuesRules::actionButton(action);
        gapAction_->setVisible(button.has_value());
        if (button) {
            gapAction_->setText(QString::fromStdString(button->title));
            gapAction_->setToolTip(QString::fromStdString(button->help));
        }
    }

    const auto notice =
        BannerRules::notice(model_.notices().scanError, model_.notices().locationNotice, gap.fullDiskAccess);
    bannerReveal_.setTarget(notice ? 1 : 0, Animation::house(kNoticeBannerSeconds).unlessReduced(reduce), now);
    if (notice) {
        noticeText_->setText(notice->message);
        PlainText::setToolTip(noticeText_, notice->message);
        noticeSettings_->setVisible(notice->offersOpenSettings);
    }
}

void MainWindowView::refreshExplorer() {
    const MainWindowRules::LayoutMode layout = state_.layoutState().layoutMode();
    if (shownLayout_ && *shownLayout_ != layout) {
        // Once the canvas shows the new map at its size.
        QMetaObject::invokeMethod(this, [this] { showChosenLayout(); }, Qt::QueuedConnection);
    }
    shownLayout_ = layout;
    // The sidebar moves in from the trailing edge as the explorer gives up its room, and back out.
    const double now = environment_.viewTimeline().now();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    sidebarReveal_.setTarget(state_.layout().recommendationsVisible ? 1 : 0,
                             Animation::house(kSidebarSeconds).unlessReduced(reduce), now);
    applyExplorerRowHeight();
    applyMotion();
}

void MainWindowView::applyMotion() {
    const double now = environment_.viewTimeline().now();
    // Nothing moves off screen: a hidden window is put straight at the end.
    if (!isVisible()) {
        sidebarReveal_.jumpTo(sidebarReveal_.target());
        gapReveal_.jumpTo(gapReveal_.target());
        bannerReveal_.jumpTo(bannerReveal_.target());
        noticeAppear_.jumpTo(noticeAppear_.target());
        dropAppear_.jumpTo(dropAppear_.target());
    }
    const double reveal = sidebarReveal_.valueAt(now);
    const int sidebarWidth = sidebar_->width();
    const int hostWidth = static_cast<int>(std::lround(sidebarWidth * reveal));
    if (sidebarHost_->minimumWidth() != hostWidth || sidebarHost_->maximumWidth() != hostWidth) {
        sidebarHost_->setFixedWidth(hostWidth);
    }
    const bool sidebarShown = reveal > 0 || sidebarReveal_.target() > 0;
    if (sidebarShown == sidebarHost_->isHidden()) sidebarHost_->setVisible(sidebarShown);
    const bool sidebarFading = reveal < 1 && sidebarShown;
    if (sidebarFading) sidebarOpacity_->setOpacity(std::clamp(reveal, 0.0, 1.0));
    if (sidebarOpacity_->isEnabled() != sidebarFading) sidebarOpacity_->setEnabled(sidebarFading);

    applyBannerReveal(gapBanner_, gapReveal_, kGapBannerHeight, now);
    applyBannerReveal(noticeBanner_, bannerReveal_, kNoticeBannerHeight, now);
    applyExplorerRowHeight();

    const double appear = noticeAppear_.valueAt(now);
    completionNotice_->setOpacity(appear);
    const bool noticeShown = appear > 0 || noticeAppear_.target() > 0;
    if (noticeShown) {
        placeCompletionNotice();
        // The entrance drops in from 10 points above; the exit only fades.
        if (noticeAppear_.target() > 0)
            completionNotice_->move(completionNotice_->x(),
                                    completionNotice_->y() - int(std::lround(10 * (1 - appear))));
    }
    if (noticeShown == completionNotice_->isHidden()) completionNotice_->setVisible(noticeShown);

    const double drop = std::clamp(dropAppear_.valueAt(now), 0.0, 1.0);
    dropOpacity_->setOpacity(drop);
    // The overlay grows from 96 % of its size as it fades in, and shrinks back on its way out;
    // under reduce motion it only fades.
    const bool reduce = environment_.motionPreferences().reduceMotion();
    dropOverlay_->setScale(reduce ? 1.0 : kDropStartScale + (1 - kDropStartScale) * drop);
    // The spring may dip below zero on its way out; the overlay stays until it has settled.
    const bool dropShown = dropAppear_.target() > 0 || dropAppear_.isAnimating(now);
    if (dropShown == dropOverlay_->isHidden()) dropOverlay_->setVisible(dropShown);

    const bool moving = isVisible() && (sidebarReveal_.isAnimating(now) || gapReveal_.isAnimating(now) ||
                                        bannerReveal_.isAnimating(now) || noticeAppear_.isAnimating(now) ||
                                        dropAppear_.isAnimating(now));
    AnimationTicker& ticker = AnimationTicker::shared();
    if (moving && !motionClient_) {
        motionClient_ = ticker.add([this] { applyMotion(); });
    } else if (!moving && motionClient_) {
        ticker.remove(motionClient_);
        motionClient_ = 0;
    }
}

void MainWindowView::applyBannerReveal(QWidget* banner, const AnimatedValue& reveal, int fullHeight, double now) {
    const double open = std::clamp(reveal.valueAt(now), 0.0, 1.0);
    const int height = static_cast<int>(std::lround(fullHeight * open));
    if (banner->minimumHeight() != height || banner->maximumHeight() != height) banner->setFixedHeight(height);
    const bool shown = open > 0 || reveal.target() > 0;
    if (shown == banner->isHidden()) banner->setVisible(shown);
}

void MainWindowView::applyExplorerRowHeight() {
    // Decided by the same visibility the rows below the metrics were just given; while a banner
    // opens or closes, the explorer row gives up or takes back its room in step with it.
    const double now = environment_.viewTimeline().now();
    const double content = height() - TopBar::kHeight;
    // The capacity row, where the window has room for it beside a usable map: decided by the
    // banners as they come to rest, not as they open.
    MainWindowRules::ColumnRows settling;
    settling.scanGapBanner = gapReveal_.target() > 0;
    settling.noticeBanner = bannerReveal_.target() > 0;
    const bool showsCapacity = MainWindowRules::showsCapacityRow(capacityWanted_, height(), content, settling,
                                                                 explorer_->heightAroundCanvas());
    if (showsCapacity == capacity_->isHidden()) capacity_->setVisible(showsCapacity);
    MainWindowRules::ColumnRows rows;
    rows.capacityRow = showsCapacity;
    const double without = MainWindowRules::explorerRowHeight(content, rows);
    auto withOnly = [&](bool MainWindowRules::ColumnRows::*banner) {
        MainWindowRules::ColumnRows with = rows;
        with.*banner = true;
        return MainWindowRules::explorerRowHeight(content, with) - without;
    };
    rows.scanGapBanner = !gapBanner_->isHidden();
    rows.noticeBanner = !noticeBanner_->isHidden();
    double settled = MainWindowRules::explorerRowHeight(content, rows);
    // Step away from the settled height by the part of each banner's room not yet opened.
    auto unopened = [now](const AnimatedValue& reveal) { return 1 - std::clamp(reveal.valueAt(now), 0.0, 1.0); };
    if (rows.scanGapBanner) settled -= withOnly(&MainWindowRules::ColumnRows::scanGapBanner) * unopened(gapReveal_);
    if (rows.noticeBanner) settled -= withOnly(&MainWindowRules::ColumnRows::noticeBanner) * unopened(bannerReveal_);
    // In a window shorter than its minimum, never less than the map needs to be of use; the
    // column then scrolls.
    settled = std::max(settled, MainWindowRules::leastExplorerRowHeight(height(), explorer_->heightAroundCanvas(),
                                                                         height() - TopBar::kHeight));
    const int rowHeight = static_cast<int>(settled);
    if (explorerRowHost_->height() != rowHeight || explorerRowHost_->minimumHeight() != rowHeight) {
        explorerRowHost_->setFixedHeight(rowHeight);
    }
}

void MainWindowView::placeColumnLater() {
    // Once the column's parts have their new places.
    if (placeColumnQueued_) return;
    placeColumnQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        placeColumnQueued_ = false;
        placeColumn();
    }, Qt::QueuedConnection);
}

void MainWindowView::placeColumn() {
    QScrollBar* bar = page_->verticalScrollBar();
    if (bar->maximum() == 0) {
        columnScrolledByUser_ = false;
        return;
    }
    if (columnScrolledByUser_) return;
    // Where the map shows whole from the column's top, the column stays there (a window a little
    // short of its rows loses the bottom of the card's legend and of the sidebar, not its
    // figures). Where it does not, the column moves its explorer row up, as far as its top or as
    // the column goes: the map and the sidebar beside it whole, under as much of the rows above
    // as the window has room for.
    QWidget* content = page_->widget();
    QWidget* map = explorer_->currentCanvasPage();
    const QWidget* measured = map ? map : explorerRowHost_;
    const int mapBottom = measured->mapTo(content, QPoint(0, measured->height())).y();
    int value = 0;
    if (mapBottom > page_->viewport()->height())
        value = std::min(bar->maximum(), explorerRowHost_->mapTo(content, QPoint(0, 0)).y());
    bar->setValue(value);
}

void MainWindowView::showChosenLayout() {
    explorer_->flushRebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* map = explorer_->currentCanvasPage();
    QWidget* viewport = page_->viewport();
    if (!map || !map->isVisible()) return;
    const QRect shown(map->mapTo(viewport, QPoint(0, 0)), map->size());
    if (viewport->rect().contains(shown)) return;
    columnScrolledByUser_ = false;
    placeColumn();
}

OrbitMapView* MainWindowView::orbitMap() const {
    return explorer_->orbitView();
}

TreemapView* MainWindowView::treemap() const {
    return explorer_->treemapView();
}

ExplorerListView* MainWindowView::explorerList() const {
    return explorer_->listView();
}

QLineEdit* MainWindowView::searchField() const {
    return explorer_->searchField();
}

QAbstractButton* MainWindowView::backButton() const {
    return qobject_cast<QAbstractButton*>(explorer_->backButton());
}

QAbstractButton* MainWindowView::modeButton(int index) const {
    const QString title = QStringList{"Map", "List", "Orbit"}.value(index);
    for (QAbstractButton* button : explorer_->findChildren<QAbstractButton*>()) {
        if (button->accessibleName().startsWith(title + " view")) return button;
    }
    return nullptr;
}

void MainWindowView::refreshSheets() {
    // One sheet at a time, in this order: the node inspector, the recommendation inspector, the
    // scan issues, the script preview. A later one waits until those before it have gone.
    const MainWindowSlices::Sheets& wanted = state_.sheets();
    const DiskNodePtr inspected = wanted.inspectedNode;
    const std::string inspectedID = inspected ? inspected->id() : std::string();
    if (inspectedID != shownInspectedID_) {
        sheets_.dismiss(kNodeInspectorSheet);
        shownInspectedID_ = inspectedID;
        if (inspected) presentNodeInspector();
    }
    bool earlierUp = inspected != nullptr;

    std::optional<std::string> recommendationID;
    if (!earlierUp && wanted.inspectedRecommendation) recommendationID = wanted.inspectedRecommendation->id;
    if (recommendationID != shownRecommendationID_) {
        sheets_.dismiss(kRecommendationInspectorSheet);
        shownRecommendationID_ = recommendationID;
        if (recommendationID) presentRecommendationInspector();
    }
    earlierUp = earlierUp || wanted.inspectedRecommendation.has_value();

    const bool issues = wanted.showingScanIssues && !earlierUp;
    if (issues != showingScanIssues_) {
        showingScanIssues_ = issues;
        if (issues) {
            presentScanIssues();
        } else {
            sheets_.dismiss(kScanIssuesSheet);
        }
    }
    earlierUp = earlierUp || wanted.showingScanIssues;

    const bool preview = wanted.showingScriptPreview && !earlierUp;
    if (preview != showingScriptPreview_) {
        showingScriptPreview_ = preview;
        if (preview) {
            presentScriptPreview();
        } else {
            sheets_.dismiss(kScriptPreviewSheet);
        }
    }
}

void MainWindowView::presentRecommendationInspector() {
    const std::optional<Recommendation>& item = state_.sheets().inspectedRecommendation;
    if (!item) return;
    auto* view = new RecommendationInspector(
        *item, state_.sheetsState().recommendationSizes(),
        state_.sheetsState().recommendationNeedsFreshScan(*item),
        [this, one = *item] { return state_.sheetsState().canCopyCleanupCommands({one}); },
        environment_.fileManagerToUse(), environment_);
    connect(view, &RecommendationInspector::rescanRequested, this,
            [this] { state_.sheetsState().rescanFromRecommendationInspector(); });
    connect(view, &SheetFrame::dismissRequested, this,
            [this] { state_.sheetsState().dismissRecommendationInspector(); });
    SheetHost::setSubject(view, QString::fromStdString(item->title) + QStringLiteral(", ") +
                                    QString::fromStdString(SizeText::string(item->bytes, false)));
    sheets_.present(kRecommendationInspectorSheet, view, [this] {
        shownRecommendationID_.reset();
        state_.sheetsState().dismissRecommendationInspector();
    });
}

void MainWindowView::presentScriptPreview() {
    // The sheet keeps the selection it was opened with; its copy guard checks exactly those items.
    std::vector<Recommendation> items = model_.selectedRecommendations();
    auto* view = new ScriptPreviewView(
        items, state_.sidebarState().scriptPreviewNeedsFreshScan(),
        [this, items] { return state_.sheetsState().canCopyCleanupCommands(items); }, environment_);
    connect(view, &ScriptPreviewView::rescanRequested, this,
            [this] { state_.sheetsState().rescanFromScriptPreview(); });
    connect(view, &SheetFrame::dismissRequested, this,
            [this] { state_.sheetsState().setShowingScriptPreview(false); });
    sheets_.present(kScriptPreviewSheet, view, [this] {
        showingScriptPreview_ = false;
        state_.sheetsState().setShowingScriptPreview(false);
    });
}

void MainWindowView::presentNodeInspector() {
    const auto arguments = state_.nodeInspectorArguments();
    if (!arguments) return;
    auto* view = new NodeInspector(arguments->node, arguments->viewBytes, arguments->isScanning,
                                   environment_.fileManagerToUse(), environment_);
    connect(view, &NodeInspector::exploreRequested, this, [this](const DiskNodePtr& node) {
        state_.sheetsState().dismissNodeInspector();
        state_.explorerState().explore(node);
    });
    connect(view, &SheetFrame::dismissRequested, this,
            [this] { state_.sheetsState().dismissNodeInspector(); });
    const DiskNode& node = *arguments->node;
    SheetHost::setSubject(view, PlainText::fromBytes(node.name) + QStringLiteral(", ") +
                                    QString::fromStdString(SizeText::string(node.bytes, false)) + QStringLiteral(", ") +
                                    PlainText::fromBytes(node.path));
    // The keyboard goes back where it was (the map's item the inspector was asked for) as the
    // inspector goes, and a screen reader hears that item again, not only the window: the desktop
    // does not always hand the keyboard back to the window a sheet leaves.
    // The ring shows there as it showed when the inspector was asked for: none when the pointer
    // asked (a right-click and the menu's Inspect), whatever closed the sheet.
    const QPointer<QWidget> from = window()->focusWidget();
    const bool ringShowed = window()->testAttribute(Qt::WA_KeyboardFocusChange);
    connect(view, &QObject::destroyed, this, [this, from, ringShowed] {
        QWidget* main = window();
        if (!from || !from->isVisible() || !main->isVisible() || !sheets_.shownKey().isEmpty()) return;
        if (!ringShowed) {
            if (!main->isActiveWindow()) main->activateWindow();
            FocusRing::focusWithoutRing(from);
            return;
        }
        if (main->isActiveWindow() && from->hasFocus()) return;
        if (!main->isActiveWindow()) main->activateWindow();
        ScreenReader::moveFocus(from);
    });
    sheets_.present(kNodeInspectorSheet, view, [this] {
        shownInspectedID_.clear();
        state_.sheetsState().dismissNodeInspector();
    });
}

void MainWindowView::presentScanIssues() {
    const auto arguments = state_.sheetsState().scanIssuesArguments();
    const auto* snapshot = model_.map().snapshot.get();
    if (!arguments || !snapshot) return;
    // The sheet's button performs the action chosen when the sheet was built, the one it names.
    const ScanGapAction action = BannerRules::scanGapAction(gapInputs());
    auto* view = new ScanIssuesView(ScanIssuesView::Inputs::of(*snapshot, action), environment_.fileManagerToUse(),
                                    environment_);
    connect(view, &SheetFrame::dismissRequested, this,
            [this] { state_.sheetsState().setShowingScanIssues(false); });
    connect(view, &ScanIssuesView::actionRequested, this, [this, action] { performScanGapAction(action); });
    sheets_.present(kScanIssuesSheet, view, [this] {
        showingScanIssues_ = false;
        state_.sheetsState().setShowingScanIssues(false);
    });
}

bool MainWindowView::isRefreshPending() const {
    return refresh_.isPending() || sidebarBinding_->isRefreshPending() || explorer_->isRebuildPending();
}

void MainWindowView::dropPaths(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (const auto folder = BannerRules::droppedFolder(paths)) {
        model_.scanDroppedFolder(*folder, BannerRules::kDropAFolder);
    } else {
        model_.setScanError(BannerRules::kDropAFolder);
    }
}

void MainWindowView::paintEvent(QPaintEvent* event) {
    constexpr double kScale = 0.25;
    const QSize pixels(static_cast<int>(std::ceil(width() * kScale)) + 1,
                       static_cast<int>(std::ceil(height() * kScale)) + 1);
    if (background_.size() != pixels || backgroundAppearance_ != Theme::appearance()) {
        // The background colour, washed with the accent from the top-leading corner and with
        // the reclaim colour from the bottom-trailing one.
        background_ = QImage(pixels, QImage::Format_RGB32);
        backgroundAppearance_ = Theme::appearance();
        QPainter painter(&background_);
        painter.scale(kScale, kScale);
        const QRectF area(rect());
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / kScale), Theme::background().resolved());
        const auto wash = [&](QPointF centre, double radius, const ThemeColor& colour, double opacity) {
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, Painting::withOpacity(colour, opacity));
            gradient.setColorAt(1, Painting::withOpacity(colour, 0));
            painter.fillRect(area, gradient);
        };
        wash(area.topLeft(), 690, Theme::accent(), 0.1);
        wash(area.bottomRight(), 620, Theme::reclaim(), 0.05);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The explorer card fills its inside, all but its rounded corners, with its opaque surface:
    // the background is not drawn there (it is most of what repaints while the map moves). One
    // scaled draw clipped, so each pixel drawn is what it was. The background still lies under the
    // card's outer pixel all round: at a fractional scale an edge of the card can fall inside a
    // device pixel, which the card's fill then covers only in part, and the clip, rounded to whole
    // device pixels, would leave the rest of that pixel as an earlier frame left it.
    QRegion region = event->region();
    if (explorer_->isVisible()) {
        const QRect card = QRect(explorer_->mapTo(this, QPoint(0, 0)), explorer_->size()).adjusted(1, 1, -1, -1);
        const int corner = ExplorerPanel::kCornerRadius;
        region -= QRegion(card.adjusted(corner, 0, -corner, 0)).united(card.adjusted(0, corner, 0, -corner));
        if (region.isEmpty()) return;
        painter.setClipRegion(region);
    }
    const QRectF target(event->rect());
    painter.drawImage(target, background_,
                      QRectF(target.topLeft() * kScale, target.size() * kScale));
}

void MainWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    state_.appear();
    prepareTreemapFonts();
    outcomeSpeech_->shown();
}

void MainWindowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    mapFrameWait_->end();
    applyMotion();
    state_.disappear();
}

void MainWindowView::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag that carries a local file starts a drop (a web address does not).
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) return;
    event->acceptProposedAction();
    state_.feedbackState().setDropTargeted(true);
}

void MainWindowView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    state_.feedbackState().setDropTargeted(false);
}

void MainWindowView::dropEvent(QDropEvent* event) {
    state_.feedbackState().setDropTargeted(false);
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString() : std::string());
    }
    if (paths.empty()) return;
    event->acceptProposedAction();
    dropPaths(paths);
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    explorer_->setCompactLegend(MainWindowRules::usesCompactLegend(height() - TopBar::kHeight));
    applyExplorerRowHeight();
    dropOverlay_->setGeometry(rect());
    placeCompletionNotice();
    placeColumnLater();
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == explorer_ && event->type() == QEvent::LayoutRequest) applyExplorerRowHeight();
    if (watched == sidebarHost_ && event->type() == QEvent::Resize) {
        sidebarBinding_->setAllottedHeight(sidebarHost_->height());
        sidebar_->move(0, 0);
    }
    return QWidget::eventFilter(watched, event);
}
