#include "ToolWindows/DevCleanup/DevCleanupView.h"

#include <QAccessible>
#include <optional>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>
#include <map>

#include "DiskMap/FolderChooser.h"
#include "DiskMap/DiskMapModel.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "ToolWindows/DevCleanup/DevCleanupGroupList.h"
#include "ToolWindows/DevCleanup/DevCleanupSheets.h"
#include "ToolWindows/ToolWindowContext.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/TightLayouts.h"
#include "ViewKit/ViewFonts.h"

namespace Rules = DevCleanupViewRules;
using Rules::MainArea;
using SheetParts::text;

namespace {

// Pages of the main area and of the summary's right side.
enum MainPage { kResultsPage, kScanningPage, kEmptyPage };
enum ResultsPage { kGroupsPage, kNoMatchesPage };
enum SidePage { kBusyPage, kIdlePage };

// The widest the progress lines of the summary's right side are.
constexpr int kProgressWidth = 270;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* bordered(const QString& title) {
    QPushButton* button = SheetParts::button(title);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Accent text without a panel, a soft fill only while pressed.
QPushButton* borderless(const QString& title) {
    QPushButton* button = bordered(title);
    button->setFlat(true);
    ThemeBinding::setColor(button, {QPalette::ButtonText}, Theme::accent(), ThemeBinding::Groups::enabled);
    ThemeBinding::setColor(button, {QPalette::ButtonText}, Theme::secondary().withOpacity(0.5),
                           ThemeBinding::Groups::disabled);
    return button;
}

// The tool's symbol on its soft rounded tile.
class IconTile final : public QWidget {
public:
    explicit IconTile(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(46, 46);
        AccessibleItems::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 14), Theme::accentSoft().resolved());
        SymbolCatalog::paint(painter, QRectF(rect()).adjusted(10, 10, -10, -10), QStringLiteral("hammer.fill"),
                             Theme::accent().resolved(), QFont::Medium);
    }
};

// A plain button that is only a symbol.
class SymbolButton final : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, const ThemeColor& colour, double box, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(symbol), colour_(colour) {
        setFixedSize(static_cast<int>(box), static_cast<int>(box));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = isDown() ? Painting::withOpacity(colour_.resolved(), 0.55) : colour_.resolved();
        // The symbol keeps clear of the focus ring's band at the edge.
        const double inset = FocusRing::kWidth + 1;
        SymbolCatalog::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), symbol_, colour,
                             QFont::Medium);
        if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 5);
    }

private:
    QString symbol_;
    ThemeColor colour_;
};

}  // namespace

// The platform's view for "nothing to show": a large symbol, a title and a description, centred.
class DevCleanupView::Unavailable final : public QWidget {
public:
    explicit Unavailable(QWidget* parent = nullptr) : QWidget(parent) {
        QVBoxLayout* layout = TightLayouts::column(this, 8);
        layout->addStretch(1);
        symbol_ = new SymbolIcon(QStringLiteral("checkmark.seal"), 34, Theme::secondary(), QFont::Normal, 46);
        symbol_->setFixedSize(46, 46);
        layout->addWidget(symbol_, 0, Qt::AlignHCenter);
        layout->addSpacing(2);
        title_ = new TextLine({}, {17, QFont::Bold}, Theme::ink());
        layout->addWidget(title_, 0, Qt::AlignHCenter);
        // Centred between stretches rather than by an alignment: an aligned item gets the height
        // of its ideal width, one line, and the column only learns the wrapped height through a
        // row that knows the paragraph's width.
        description_ = new Paragraph({}, {12}, Theme::secondary());
        description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        description_->setFixedWidth(380);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(description_);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }

    void present(const Rules::EmptyState& state) {
        symbol_->setSymbol(fromUtf8(state.symbol));
        title_->setText(fromUtf8(state.title));
        description_->setParagraphText(fromUtf8(state.description));
        symbol_->update();
    }
    QString title() const { return title_->text(); }
    QString description() const { return description_->text(); }
    QLabel* descriptionLabel() const { return description_; }
    QString symbol() const { return symbol_->symbol(); }

private:
    SymbolIcon* symbol_;
    TextLine* title_;
    Paragraph* description_;
};

// --- Construction

DevCleanupView::DevCleanupView(const ToolWindowContext& context, QWidget* parent)
    : DevCleanupView(context.devCleanup, context.folderChooser, context.environment,
                     context.diskMap.homeDirectory(), parent) {}

DevCleanupView::DevCleanupView(DevCleanupModel& model, FolderChooser& folderChooser, ViewEnvironment environment,
                               std::string home, QWidget* parent)
    : ToolWindow(TavrikTool::devCleanup, parent),
      model_(model),
      folderChooser_(folderChooser),
      environment_(environment),
      homeFolder_(std::move(home)) {
    setFixedSize(kSize);
    build();
    connect(&model_, &DevCleanupModel::stateChanged, this, [this] { refresh_.request(); });
    refresh_.runNow();
}

DevCleanupView::~DevCleanupView() = default;

void DevCleanupView::build() {
    QVBoxLayout* layout = TightLayouts::column(this, 0);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->addWidget(makeHeader());
    const auto space = [layout](int height) {
        auto* spacer = new QWidget;
        spacer->setFixedHeight(height);
        layout->addWidget(spacer);
        return spacer;
    };
    QWidget* afterHeader = space(17);
    layout->addWidget(makeScopeBar());
    QWidget* afterScope = space(11);
    layout->addWidget(makeSummary());
    QWidget* afterSummary = space(12);
    layout->addWidget(makeBanner());
    layout->addWidget(makeMainArea(), 1);
    layout->addWidget(makeActionBar());

    // In a short window (a small screen, a large scale) the fixed rows take less room, so that the
    // groups keep room for three of their lines: the header without its icon and subtitle, the
    // footprint's caption beside it and the measuring date as its tool tip, the selection's note
    // as the selection's tool tip, tighter spaces.
    ScreenFit::compactBelow(this, kCompactBelow, [=, this](bool compact) {
        const int margin = compact ? 16 : 22;
        layout->setContentsMargins(margin, margin, margin, margin);
        headerTile_->setVisible(!compact);
        subtitle_->setVisible(!compact);
        afterHeader->setFixedHeight(compact ? 10 : 17);
        afterScope->setFixedHeight(compact ? 8 : 11);
        afterSummary->setFixedHeight(compact ? 8 : 12);
        summary_->layout()->setContentsMargins(compact ? QMargins(12, 9, 12, 9) : QMargins(14, 14, 14, 14));
        footprintLines_->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        footprintLines_->setSpacing(compact ? 10 : 3);
        footprintLines_->setAlignment(caption_, compact ? Qt::AlignVCenter : Qt::Alignment());
        compact_ = compact;
        measured_->setVisible(!compact && !measured_->text().isEmpty());
        PlainText::setToolTip(footprint_, compact ? measured_->text() : QString());
        actionBar_->layout()->setContentsMargins(0, compact ? 8 : 13, 0, 0);
        selectionNote_->setVisible(!compact);
        PlainText::setToolTip(selectionLine_, compact ? selectionNote_->text() : QString());
    });
}

QWidget* DevCleanupView::makeHeader() {
    auto* header = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(header, 13);
    headerTile_ = new IconTile;
    layout->addWidget(headerTile_, 0, Qt::AlignTop);
    auto* titles = new QWidget;
    QVBoxLayout* lines = TightLayouts::column(titles, 3);
    lines->addWidget(new TextLine(text(Rules::kTitle), {24, QFont::Bold, FontDesign::rounded}, Theme::ink()));
    subtitle_ = new TextLine(text(Rules::kSubtitle), {12}, Theme::secondary());
    lines->addWidget(subtitle_);
    layout->addWidget(titles, 0, Qt::AlignTop);
    layout->addStretch(1);
    done_ = bordered(QStringLiteral("Done"));
    connect(done_, &QPushButton::clicked, this, [this] {
        if (mayClose()) emit closeRequested();
    });
    layout->addWidget(done_, 0, Qt::AlignTop);
    return header;
}

QWidget* DevCleanupView::makeScopeBar() {
    auto* bar = new Panel(Theme::accentSoft(), 0.35, 10);
    bar->setFixedHeight(37);
    QHBoxLayout* layout = TightLayouts::row(bar, 8);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(new SymbolIcon(QStringLiteral("folder"), 13, Theme::accent(), QFont::Normal, 18));
    scope_ = new TextLine({}, {11, QFont::Medium}, Theme::ink(), Qt::ElideMiddle);
    layout->addWidget(scope_, 1);
    layout->addSpacing(10);
    home_ = borderless(QStringLiteral("Home"));
    connect(home_, &QPushButton::clicked, this, [this] { searchFolder(homeFolder()); });
    layout->addWidget(home_);
    chooseFolder_ = borderless(QStringLiteral("Choose Folder"));
    connect(chooseFolder_, &QPushButton::clicked, this, &DevCleanupView::chooseFolder);
    layout->addWidget(chooseFolder_);
    return bar;
}

QWidget* DevCleanupView::makeSummary() {
    auto* summary = new Panel(Theme::surface(), 1, 14);
    summary_ = summary;
    summary->setBorder(Theme::border(), 0.7);
    QHBoxLayout* layout = TightLayouts::row(summary, 12);
    layout->setContentsMargins(14, 14, 14, 14);

    auto* footprint = new QWidget;
    QVBoxLayout* lines = TightLayouts::column(footprint, 3);
    footprintLines_ = lines;
    footprint_ = new TextLine({}, {25, QFont::Bold, FontDesign::rounded, true}, Theme::ink());
    footprint_->setKeepsWidth(true);
    lines->addWidget(footprint_);
    caption_ = new TextLine(text(Rules::kFootprintCaption), {11}, Theme::secondary());
    lines->addWidget(caption_);
    measured_ = new TextLine({}, {10}, Theme::secondary());
    lines->addWidget(measured_);
    layout->addWidget(footprint);
    layout->addStretch(1);

    // As wide as the side shown now: the other page's width is left out of the stack's size.
    side_ = new QStackedWidget;
    side_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* busy = new QWidget;
    QHBoxLayout* busyRow = TightLayouts::row(busy, 12);
    indicator_ = new ScanOrbitIndicator(16, environment_);
    busyRow->addWidget(indicator_);
    progressColumn_ = new QWidget;
    progressColumn_->setMaximumWidth(kProgressWidth);
    QVBoxLayout* progress = TightLayouts::column(progressColumn_, 2);
    // The first line: one line while a folder is checked, else wrapped onto the lines it needs.
    progressFirst_ = new TextLine({}, {10}, Theme::secondary(), Qt::ElideRight);
    progressFirst_->setAnnounced(TextLine::Announced::asProgress);
    progressWrapped_ = new Paragraph({}, {10}, Theme::secondary());
    progressWrapped_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    progressWrapped_->hide();
    progressSecond_ = new TextLine({}, {10}, Theme::secondary(), Qt::ElideMiddle);
    progress->addWidget(progressFirst_, 0, Qt::AlignRight);
    progress->addWidget(progressWrapped_, 0, Qt::AlignRight);
    progress->addWidget(progressSecond_, 0, Qt::AlignRight);
    busyRow->addWidget(progressColumn_);
    stop_ = bordered(QStringLiteral("Stop"));
    connect(stop_, &QPushButton::clicked, &model_, &DevCleanupModel::stop);
    busyRow->addWidget(stop_);
    side_->addWidget(busy);

    auto* idle = new QWidget;
    QHBoxLayout* idleRow = TightLayouts::row(idle, 12);
    unreadable_ = new QWidget;
    QHBoxLayout* label = TightLayouts::row(unreadable_, 4);
    label->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.circle"), 10, Theme::review(), QFont::Normal, 13));
    unreadableText_ = new TextLine({}, {10}, Theme::reviewText());
    unreadableText_->setKeepsWidth(true);
    label->addWidget(unreadableText_);
    idleRow->addWidget(unreadable_);
    scanAgain_ = bordered(QStringLiteral("Scan again"));
    connect(scanAgain_, &QPushButton::clicked, &model_, &DevCleanupModel::scan);
    idleRow->addWidget(scanAgain_);
    side_->addWidget(idle);
    layout->addWidget(side_);
    return summary;
}

QWidget* DevCleanupView::makeBanner() {
    banner_ = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(banner_, 5);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(new SymbolIcon(QStringLiteral("arrow.clockwise.circle"), 11, Theme::review(), QFont::Medium, 15));
    bannerText_ = new TextLine({}, {11, QFont::Medium}, Theme::reviewText(), Qt::ElideRight);
    layout->addWidget(bannerText_, 1);
    return banner_;
}

QWidget* DevCleanupView::makeMainArea() {
    main_ = new QStackedWidget;

    auto* results = new QWidget;
    QVBoxLayout* resultsLayout = TightLayouts::column(results, 11);
    resultsLayout->addWidget(makeSearchBar());
    results_ = new QStackedWidget;
    groups_ = new DevCleanupGroupList(environment_);
    connect(groups_, &DevCleanupGroupList::rowToggled, &model_, &DevCleanupModel::toggle);
    connect(groups_, &DevCleanupGroupList::groupToggled, this, &DevCleanupView::toggleGroup);
    connect(groups_, &DevCleanupGroupList::moreRequested, this, [this](DevCleanupKind kind) {
        const DevCleanupVisibleCache::Value& visible =
            visibleCache_.visible(model_.scanState().result, Rules::query(search_->text()));
        const auto found = visible.itemsByKind.find(kind);
        if (found == visible.itemsByKind.end()) return;
        paging_.showMore(kind, found->second.size());
        refresh_.runNow();
    });
    connect(groups_, &DevCleanupGroupList::revealRequested, this, [this](const std::string& path) {
        FinderActions::reveal(path, environment_.fileManagerToUse());
    });
    results_->addWidget(groups_);
    noMatches_ = new Unavailable;
    results_->addWidget(noMatches_);
    resultsLayout->addWidget(results_, 1);
    main_->addWidget(results);

    auto* scanning = new QWidget;
    QVBoxLayout* scanningLayout = TightLayouts::column(scanning, 0);
    scanningLayout->addStretch(1);
    auto* line = new QWidget;
    QHBoxLayout* lineLayout = TightLayouts::row(line, 15);
    lineLayout->addStretch(1);
    lineLayout->addWidget(new PimmoMascot(60, environment_.mascotArtwork()));
    auto* words = new QWidget;
    QVBoxLayout* wordsLayout = TightLayouts::column(words, 4);
    wordsLayout->addWidget(new TextLine(text(Rules::kScanningTitle), {15, QFont::DemiBold, FontDesign::rounded},
                                        Theme::ink()));
    wordsLayout->addWidget(new TextLine(text(Rules::kScanningDetail), {12}, Theme::secondary()));
    lineLayout->addWidget(words);
    lineLayout->addStretch(1);
    scanningLayout->addWidget(line);
    scanningLayout->addStretch(1);
    main_->addWidget(scanning);

    empty_ = new Unavailable;
    main_->addWidget(empty_);
    return main_;
}

QWidget* DevCleanupView::makeSearchBar() {
    auto* bar = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(bar, 8);
    selectVisible_ = bordered(QStringLiteral("Select matches"));
    connect(selectVisible_, &QPushButton::clicked, this, &DevCleanupView::selectVisible);
    layout->addWidget(selectVisible_);
    clearSelection_ = bordered(QStringLiteral("Clear selection"));
    connect(clearSelection_, &QPushButton::clicked, &model_, &DevCleanupModel::clearSelection);
    layout->addWidget(clearSelection_);
    layout->addStretch(1);

    auto* field = new Panel(Theme::surface(), 1, 8);
    field->setBorder(Theme::border(), 0.7);
    field->setFixedSize(230, 29);
    QHBoxLayout* fieldLayout = TightLayouts::row(field, 2);
    fieldLayout->setContentsMargins(5, 0, 5, 0);
    auto* focus = new SymbolButton(QStringLiteral("magnifyingglass"), Theme::secondary(), 20);
    PlainText::setToolTip(focus, text(Rules::kSearchHelp));
    focus->setAccessibleName(text(Rules::kSearchFocusLabel));
    fieldLayout->addWidget(focus);
    search_ = new QLineEdit;
    SearchFields::drawOnParent(search_);
    search_->setFont(ViewFonts::font(11));
    search_->setPlaceholderText(text(Rules::kSearchPlaceholder));
    search_->setAccessibleName(text(Rules::kSearchFieldLabel));
    SearchFields::clearOnEscape(search_);
    fieldLayout->addWidget(search_, 1);
    auto* clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), Theme::secondary(), 20);
    clear->setAccessibleName(text(Rules::kClearSearchLabel));
    clearSearch_ = clear;
    fieldLayout->addWidget(clear);
    layout->addWidget(field);
    count_ = new TextLine({}, {11}, Theme::secondary());
    count_->setKeepsWidth(true);
    layout->addWidget(count_);

    const auto focusSearch = [this] { search_->setFocus(Qt::ShortcutFocusReason); };
    connect(focus, &QAbstractButton::clicked, this, focusSearch);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, focusSearch);
    connect(clear, &QAbstractButton::clicked, search_, &QLineEdit::clear);
    // Any edit, typed or not, returns the cards to their first page.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        paging_.searchEdited();
        scrollToTop_ = true;
        refresh_.request();
    });
    return bar;
}

QWidget* DevCleanupView::makeActionBar() {
    actionBar_ = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(actionBar_, 9);
    layout->setContentsMargins(0, 13, 0, 0);
    auto* lines = new QWidget;
    QVBoxLayout* linesLayout = TightLayouts::column(lines, 2);
    selectionLine_ = new TextLine({}, {12, QFont::DemiBold}, Theme::ink());
    selectionLine_->setAnnounced(TextLine::Announced::everyChange);
    selectionNote_ = new TextLine({}, {10}, Theme::secondary(), Qt::ElideRight);
    linesLayout->addWidget(selectionLine_);
    linesLayout->addWidget(selectionNote_);
    layout->addWidget(lines, 1);
    move_ = bordered(QStringLiteral("Move selected to Trash"));
    ControlStyle::setProminent(move_, ControlStyle::Tint::reclaim);
    ProminentButton::setSymbol(move_, QStringLiteral("trash"), QFont::Medium);
    move_->setIconSize(QSize(13, 13));
    connect(move_, &QPushButton::clicked, this, [this] {
        DevCleanupSheets::presentConfirmation(sheets(), model_, environment_);
    });
    layout->addWidget(move_);
    return actionBar_;
}

// --- Following the model

void DevCleanupView::refreshNow() {
    refresh_.runNow();
}

void DevCleanupView::refresh() {
    // Told as it stands once the refresh is done: a control that gives up the keys as it is
    // disabled or hidden (Home as a search starts) hands them on through its neighbours, and a
    // screen reader would read each; it hears where they come to rest, by the name it ends with.
    std::optional<ScreenReader::Rebuild> told;
    if (QAccessible::isActive()) told.emplace(this);
    const DevCleanupModelState::Scan& scan = model_.scanState();
    const DevCleanupModelState::Move& move = model_.move();
    const std::set<std::string>& selected = model_.selection().selectedPaths;
    const DevCleanupResult* result = scan.result.get();
    const Rules::Activity activity{scan.isScanning, move.isMoving, move.needsRescanAfterMove};

    if (paging_.follow(result ? std::optional<Timestamp>(result->scannedAt) : std::nullopt)) scrollToTop_ = true;
    const QString query = Rules::query(search_->text());
    const DevCleanupVisibleCache::Value& visible = visibleCache_.visible(scan.result, query);

    // Header and scope bar.
    done_->setEnabled(Rules::canClose(move.isMoving));
    const std::string home = homeFolder();
    const Rules::ScopeText scope = Rules::scopeText(scan.scope, home);
    if (scope.monospaced != scopeIsPath_) {
        scopeIsPath_ = scope.monospaced;
        scope_->setFont(ViewFonts::font(11, QFont::Medium, scopeIsPath_ ? FontDesign::monospaced : FontDesign::standard));
    }
    scope_->setText(scope.monospaced ? PlainText::fromBytes(scope.text) : fromUtf8(scope.text));
    home_->setEnabled(Rules::canGoHome(scan.scope, home, activity));
    chooseFolder_->setEnabled(Rules::canChooseFolder(activity));

    // Summary.
    footprint_->setText(fromUtf8(Rules::footprint(result)));
    const std::optional<std::string> measured = Rules::measuredLine(result);
    measured_->setVisible(measured.has_value() && !compact_);
    measured_->setText(fromUtf8(measured.value_or("")));
    PlainText::setToolTip(footprint_, compact_ ? measured_->text() : QString());
    const Rules::SummarySide side = Rules::summarySide(move.isMoving, scan.isScanning);
    side_->setCurrentIndex(side == Rules::SummarySide::idle ? kIdlePage : kBusyPage);
    if (side != Rules::SummarySide::idle) {
        const Rules::ProgressLines lines =
            side == Rules::SummarySide::moving
                ? Rules::moveLines(move.movePhase, move.moveProgress, selected.size())
                : Rules::searchLines(scan.scanPhase, scan.visitedFolders, scan.measuredFolders, scan.foldersToMeasure,
                                     scan.currentFolder);
        const QString first = fromUtf8(lines.first);
        progressFirst_->setVisible(lines.firstOnOneLine);
        progressWrapped_->setVisible(!lines.firstOnOneLine);
        if (lines.firstOnOneLine) {
            progressFirst_->setText(first);
        } else if (progressWrapped_->text() != first) {
            // Said now and then, as the one-line form is; filling an empty line is no change.
            if (!progressWrapped_->text().isEmpty()) ScreenReader::sayProgress(progressWrapped_, first);
            progressWrapped_->setParagraphText(first);
            // As wide as its text up to the column's width, and as high as its lines there: the
            // summary's row lays out by the line's size, not by a height for its width.
            const int width = std::min(progressWrapped_->fontMetrics().horizontalAdvance(first) + 1, kProgressWidth);
            progressWrapped_->setFixedSize(width, progressWrapped_->heightForWidth(width));
        }
        progressSecond_->setVisible(lines.second.has_value());
        progressSecond_->setText(PlainText::fromBytes(lines.second.value_or("")));
        stop_->setVisible(side == Rules::SummarySide::searching);
    }
    const std::optional<std::string> unreadable = Rules::unreadableLabel(result);
    unreadable_->setVisible(unreadable.has_value());
    unreadableText_->setText(fromUtf8(unreadable.value_or("")));
    for (int page = 0; page < side_->count(); ++page) {
        QSizePolicy policy = side_->widget(page)->sizePolicy();
        policy.setHorizontalPolicy(page == side_->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        side_->widget(page)->setSizePolicy(policy);
    }

    // Banner.
    const std::optional<std::string> banner = Rules::banner(move.needsRescanAfterMove, move.someFoldersStayed);
    banner_->setVisible(banner.has_value());
    bannerText_->setText(fromUtf8(banner.value_or("")));

    // Main area.
    shownArea_ = Rules::mainArea(result, visible.items.size(), scan.isScanning);
    switch (shownArea_) {
        case MainArea::groups:
        case MainArea::noMatches:
            main_->setCurrentIndex(kResultsPage);
            results_->setCurrentIndex(shownArea_ == MainArea::groups ? kGroupsPage : kNoMatchesPage);
            if (shownArea_ == MainArea::noMatches) noMatches_->present(Rules::noMatches(search_->text()));
            break;
        case MainArea::scanning:
            main_->setCurrentIndex(kScanningPage);
            break;
        case MainArea::empty:
            main_->setCurrentIndex(kEmptyPage);
            empty_->present(Rules::emptyState(scan.wasStopped, scan.scanError, move.needsRescanAfterMove, result));
            break;
    }
    // What a search came to is said as a sentence, once for each result and each state it leaves
    // the window in: the footprint under its caption, or what the empty window says (why nothing
    // is listed). A running search is heard through its progress.
    QString outcome;
    if (shownArea_ == MainArea::groups || shownArea_ == MainArea::noMatches)
        outcome = text(Rules::kFootprintCaption) + QStringLiteral(": ") + footprint_->text();
    else if (shownArea_ == MainArea::empty)
        outcome = empty_->title() + QStringLiteral(". ") + empty_->description();
    outcomeSpoken_.follow(
        this, outcome.isEmpty() ? QString() : (result ? result->revision.toString() : QString()) + outcome, outcome);
    PlainText::setButtonText(selectVisible_, fromUtf8(Rules::selectButtonTitle(query)));
    selectVisible_->setEnabled(Rules::canSelectVisible(visible.eligiblePaths.size(), activity));
    clearSelection_->setEnabled(Rules::canClearSelection(selected.size(), move.isMoving));
    clearSearch_->setVisible(!search_->text().isEmpty());
    count_->setText(fromUtf8(Rules::countText(query, visible.items.size(), result ? result->items.size() : 0)));
    // Said once the typing pauses.
    countSpoken_.follow(search_, query,
                        query.isEmpty() ? QString()
                                        : fromUtf8(Rules::countSpeech(visible.items.size(), result ? result->items.size() : 0)));
    refreshGroups(visible);

    // Action bar.
    actionBar_->setVisible(Rules::showsActionBar(result));
    selectionLine_->setText(fromUtf8(Rules::selectionLine(selected.size(), model_.selectedBytes())));
    selectionNote_->setText(
        fromUtf8(Rules::selectionNote(Rules::hiddenSelectionCount(query, selected, visible.allPaths))));
    PlainText::setToolTip(selectionLine_, compact_ ? selectionNote_->text() : QString());
    move_->setEnabled(Rules::canMove(selected.size(), activity));

    // The report of a move, also of one that ended while the window was closed.
    if (move.report && isVisible()) DevCleanupSheets::presentReport(sheets(), model_, environment_);
}

void DevCleanupView::refreshGroups(const DevCleanupVisibleCache::Value& visible) {
    const std::set<std::string>& selected = model_.selection().selectedPaths;
    // The cards' selected counts in one pass over the selection, through the kind of each
    // selectable folder in view (made again only when the folders in view change).
    const int64_t stamp = visibleCache_.key() ? visibleCache_.computeCount() : -1;
    if (stamp != eligibleKindsStamp_) {
        eligibleKindsStamp_ = stamp;
        eligibleKinds_.clear();
        eligibleKinds_.reserve(visible.eligiblePaths.size());
        for (const auto& [kind, paths] : visible.eligibleByKind) {
            for (std::string_view path : paths) eligibleKinds_.emplace(path, kind);
        }
    }
    std::map<DevCleanupKind, size_t> selectedByKind;
    for (const std::string& path : selected) {
        const auto found = eligibleKinds_.find(path);
        if (found != eligibleKinds_.end()) ++selectedByKind[found->second];
    }
    DevCleanupGroupList::Inputs inputs;
    inputs.result = model_.scanState().result;
    inputs.selected = &selected;
    inputs.activity = {model_.scanState().isScanning, model_.move().isMoving, model_.move().needsRescanAfterMove};
    for (const DevCleanupKind kind : kAllDevCleanupKinds) {
        const auto items = visible.itemsByKind.find(kind);
        if (items == visible.itemsByKind.end()) continue;
        DevCleanupGroupList::Card card;
        card.kind = kind;
        card.total = items->second.size();
        const size_t shown = paging_.shown(kind, card.total);
        card.items.assign(items->second.begin(), items->second.begin() + static_cast<std::ptrdiff_t>(shown));
        const auto eligible = visible.eligibleByKind.find(kind);
        if (eligible != visible.eligibleByKind.end()) card.eligible = eligible->second.size();
        card.selected = selectedByKind[kind];
        const auto bytes = visible.bytesByKind.find(kind);
        card.bytes = bytes == visible.bytesByKind.end() ? 0 : bytes->second;
        inputs.cards.push_back(std::move(card));
    }
    groups_->setInputs(std::move(inputs));
    if (scrollToTop_) {
        scrollToTop_ = false;
        groups_->scrollToTop();
    }
}

// --- Actions

void DevCleanupView::appeared() {
    if (!model_.scanState().result && !model_.scanState().isScanning) model_.scan();
    refresh_.runNow();
}

bool DevCleanupView::mayClose() const {
    return Rules::canClose(model_.isMoving());
}

std::string DevCleanupView::homeFolder() const {
    return homeFolder_.empty() ? Paths::homeDirectory() : homeFolder_;
}

void DevCleanupView::searchFolder(const std::string& folder) {
    search_->clear();
    model_.setScope(folder);
}

void DevCleanupView::chooseFolder() {
    // The panel stands on its own; the window may be closed before it answers, and the search
    // it asks for still starts (the model outlives the window).
    QPointer<DevCleanupView> self(this);
    DevCleanupModel* model = &model_;
    folderChooser_.chooseFolderLater(model_.scanState().scope, text(Rules::kPromptChooseFolder), &model_,
                                     [self, model](std::optional<std::string> folder) {
                                         if (!folder) return;
                                         if (self) {
                                             self->searchFolder(*folder);
                                         } else {
                                             model->setScope(*folder);
                                         }
                                     });
}

void DevCleanupView::selectVisible() {
    const DevCleanupVisibleCache::Value& visible =
        visibleCache_.visible(model_.scanState().result, Rules::query(search_->text()));
    std::set<std::string> paths;
    for (std::string_view path : visible.eligiblePaths) paths.emplace(path);
    model_.selectPaths(paths);
}

void DevCleanupView::toggleGroup(DevCleanupKind kind) {
    const DevCleanupVisibleCache::Value& visible =
        visibleCache_.visible(model_.scanState().result, Rules::query(search_->text()));
    const auto eligible = visible.eligibleByKind.find(kind);
    if (eligible == visible.eligibleByKind.end()) return;
    model_.togglePaths(std::set<std::string>(eligible->second.begin(), eligible->second.end()));
}

void DevCleanupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
}

// --- What is on screen

QString DevCleanupView::scopeText() const {
    return scope_->text();
}

bool DevCleanupView::scopeIsPath() const {
    return scopeIsPath_;
}

QString DevCleanupView::footprintText() const {
    return footprint_->text();
}

QString DevCleanupView::measuredText() const {
    return measured_->isVisibleTo(this) ? measured_->text() : QString();
}

QString DevCleanupView::progressText() const {
    if (side_->currentIndex() == kIdlePage) return unreadable_->isVisibleTo(this) ? unreadableText_->text() : QString();
    QString lines = progressFirst_->isVisibleTo(this) ? progressFirst_->text() : progressWrapped_->text();
    if (progressSecond_->isVisibleTo(this)) lines += QLatin1Char('\n') + progressSecond_->text();
    return lines;
}

QString DevCleanupView::bannerText() const {
    return banner_->isVisibleTo(this) ? bannerText_->text() : QString();
}

QString DevCleanupView::countText() const {
    return count_->text();
}

QString DevCleanupView::selectionText() const {
    return selectionLine_->text() + QLatin1Char('\n') + selectionNote_->text();
}

QString DevCleanupView::emptyTitle() const {
    if (shownArea_ == MainArea::noMatches) return noMatches_->title();
    return shownArea_ == MainArea::empty ? empty_->title() : QString();
}

QString DevCleanupView::emptyDescription() const {
    if (shownArea_ == MainArea::noMatches) return noMatches_->description();
    return shownArea_ == MainArea::empty ? empty_->description() : QString();
}

QWidget* DevCleanupView::emptyDescriptionLabel() const {
    if (shownArea_ == MainArea::noMatches) return noMatches_->descriptionLabel();
    return shownArea_ == MainArea::empty ? empty_->descriptionLabel() : nullptr;
}

QString DevCleanupView::emptySymbol() const {
    if (shownArea_ == MainArea::noMatches) return noMatches_->symbol();
    return shownArea_ == MainArea::empty ? empty_->symbol() : QString();
}
