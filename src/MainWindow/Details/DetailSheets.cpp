#include "MainWindow/Details/DetailSheets.h"

#include "Platform/Clipboard.h"
#include "Cleanup/CleanupScript.h"
#include "Scanning/FinderActions.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/WindowTitles.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QPixmap>

#include <algorithm>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

using SheetParts::name;
using SheetParts::text;

namespace {

// A badge: the symbol on a tinted disc with a faint ring.
class Badge : public QWidget {
public:
    Badge(const QString& symbol, double points, const ThemeColor& colour, double fillOpacity, double ringOpacity,
          const ViewEnvironment& environment)
        : entrance_(new Entrance(this, Animation::springy(0.34, 0.82), environment)),
          symbol_(symbol), points_(points), colour_(colour), fillOpacity_(fillOpacity), ringOpacity_(ringOpacity) {
        setFixedSize(58, 58);
        AccessibleItems::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        entrance_->growIn(painter, size());
        const QColor colour = colour_.resolved();
        const QPainterPath circle = Painting::ellipse(rect());
        painter.fillPath(circle, Painting::withOpacity(colour, fillOpacity_));
        Painting::strokeInside(painter, circle, 1, Painting::withOpacity(colour, ringOpacity_));
        const double side = points_ * 1.2;
        SymbolCatalog::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol_, colour,
                             QFont::DemiBold);
    }

private:
    Entrance* entrance_;
    QString symbol_;
    double points_;
    ThemeColor colour_;
    double fillOpacity_;
    double ringOpacity_;
};

QWidget* titleColumn(QWidget* first, QWidget* second, int spacing) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(first);
    layout->addWidget(second);
    return column;
}

QPlainTextEdit* monospacedText(double points) {
    auto* edit = new QPlainTextEdit;
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(ViewFonts::font(points, QFont::Normal, FontDesign::monospaced));
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setTabChangesFocus(true);
    // Every line reads left to right, as the shell does, whatever a name in it is written in.
    QTextOption direction = edit->document()->defaultTextOption();
    direction.setTextDirection(Qt::LeftToRight);
    edit->document()->setDefaultTextOption(direction);
    ThemeBinding::setColor(edit, {QPalette::Base}, Theme::background().withOpacity(0));
    ThemeBinding::setColor(edit, {QPalette::Text}, Theme::ink());
    edit->viewport()->setAutoFillBackground(false);
    return edit;
}

// The line that says a shown script or command differs from what is copied (`copied`: "the
// copied script"), on its own row with the text's side margins; its whole sentence in the tip.
QWidget* marksNoteRow(const std::string& copied, int margin) {
    const QString note = QString::fromStdString(ScriptPreviewRules::marksNote(copied));
    auto* line = new TextLine(note, {10, QFont::Medium}, Theme::secondary(), Qt::ElideRight);
    PlainText::setToolTip(line, note);
    auto* row =
        SheetParts::row({new SymbolIcon(QStringLiteral("info.circle"), 10, Theme::secondary()), line}, 6);
    row->setObjectName(QStringLiteral("marks note"));
    row->layout()->setContentsMargins(margin, 0, margin, 0);
    row->setFixedHeight(26);
    return row;
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- Scan issues

ScanIssuesView::Inputs ScanIssuesView::Inputs::of(const ScanSnapshot& snapshot, ScanGapAction action) {
    Inputs inputs;
    inputs.count = snapshot.unreadableItems;
    inputs.paths = snapshot.unreadablePaths;
    if (snapshot.unreadableReasons)
        inputs.reasons = *snapshot.unreadableReasons;
    inputs.photosSkippedCount = snapshot.skippedPhotosLibraries;
    inputs.musicSkippedCount = snapshot.skippedMusicLibraries;
    inputs.action = action;
    return inputs;
}

ScanIssuesView::ScanIssuesView(const Inputs& inputs, FileManagerHandOff& fileManager, ViewEnvironment environment,
                               QWidget* parent)
    : SheetFrame(QSize(650, 450), 24, 14, parent), paths_(inputs.paths), fileManager_(fileManager),
      environment_(environment) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Scan Issues")));
    auto* done = SheetParts::button(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    content()->addWidget(SheetParts::row(
        {new Badge(QStringLiteral("folder.badge.questionmark"), 23, Theme::review(), 0.12, 0.25, environment),
         titleColumn(new TextLine(QStringLiteral("Map ready with gaps"), {21, QFont::Bold, FontDesign::rounded},
                                  Theme::ink()),
                     new TextLine(text(ScanIssuesRules::countLine(inputs.count)), {12}, Theme::secondary()), 3),
         nullptr, done},
        13));

    auto* box = new Panel(Theme::review(), 0.09, 9);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(11, 11, 11, 11);
    boxLayout->setSpacing(12);
    boxLayout->addWidget(new SymbolIcon(QStringLiteral("lock.open"), 15, Theme::review(), QFont::DemiBold));
    explanation_ = new Paragraph(
        text(ScanIssuesRules::explanation(inputs.action, inputs.photosSkippedCount, inputs.musicSkippedCount)), {11},
        Theme::secondary());
    boxLayout->addWidget(explanation_, 1);
    boxLayout->addSpacing(6);
    if (const auto button = ScanIssuesRules::actionButton(inputs.action)) {
        action_ = SheetParts::button(text(button->title));
        PlainText::setToolTip(action_, text(button->help));
        boxLayout->addWidget(action_);
        connect(action_, &QPushButton::clicked, this, [this] {
            emit dismissRequested();
            emit actionRequested();
        });
    }
    content()->addWidget(box);

    auto* pathsTitle = new TextLine(QStringLiteral("Paths"), {12, QFont::DemiBold}, Theme::ink());
    pathsTitle->setKeepsWidth(true);
    QWidget* sample = nullptr;
    if (const auto line = ScanIssuesRules::sampleLine(inputs.paths.size(), inputs.count)) {
        auto* sampleText = new TextLine(text(*line), {11}, Theme::secondary());
        sampleText->setKeepsWidth(true);
        sample = sampleText;
    }
    content()->addWidget(sample ? SheetParts::row({pathsTitle, nullptr, sample}, 8)
                                : SheetParts::row({pathsTitle, nullptr}, 8));

    PathListView::Style style;
    style.rowHeight = 48;
    style.symbol = QStringLiteral("folder.badge.questionmark");
    style.highlightOpacity = 0.46;
    style.buttons = {QStringLiteral("Reveal")};
    style.buttonHelp = {PlatformWords::text(PlatformWords::kShowItemOrNearestFolder)};
    list_ = new PathListView(style, environment);
    std::vector<PathListView::Row> rows;
    for (const std::string& path : inputs.paths) {
        const auto reason = inputs.reasons.find(path);
        rows.push_back({path, reason == inputs.reasons.end() ? QString() : fromUtf8(reason->second), {}});
    }
    list_->setRows(std::move(rows));
    auto* listPanel = new Panel(Theme::background(), 1, 8);
    listPanel->setBorder(Theme::border(), 0.7);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(list_);
    content()->addWidget(listPanel, 1);
    connect(list_, &PathListView::buttonClicked, this,
            [this](int row, int) { FinderActions::reveal(paths_[static_cast<size_t>(row)], fileManager_); });
    connect(list_, &PathListView::contextMenuRequested, this, [this](int row, const QPoint& at) {
        // A popup, not a nested event loop: the sheet may be taken down while the menu is open.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(PlainText::addMenuAction(menu, QStringLiteral("Copy path")), &QAction::triggered, this,
                [this, row] { copyPath(row); });
        connect(PlainText::addMenuAction(menu, PlatformWords::text(PlatformWords::kShowInFileManager)), &QAction::triggered, this,
                [this, row] { FinderActions::reveal(paths_[static_cast<size_t>(row)], fileManager_); });
        menu->popup(at);
    });

    copy_ = new CopyFeedbackButton(QStringLiteral("Copy shown paths"), QString(), {}, environment);
    copy_->setValueBytes(ScanIssuesRules::joinedLines(paths_));
    auto* note = new TextLine(QStringLiteral("Reveal opens the nearest available folder if an item moved."), {11},
                              Theme::secondary(), Qt::ElideRight);
    content()->addWidget(SheetParts::row({note, nullptr, copy_}, 8));
}

QString ScanIssuesView::explanationText() const { return explanation_->text(); }

void ScanIssuesView::copyPath(int row) {
    environment_.clipboardToUse().setPlainText(paths_.at(static_cast<size_t>(row)));
}

// --- Recommendation inspector

RecommendationInspector::RecommendationInspector(Recommendation item, std::map<std::string, int64_t> sizes,
                                                 bool needsFreshScan, std::function<bool()> canCopyCommand,
                                                 FileManagerHandOff& fileManager, ViewEnvironment environment,
                                                 QWidget* parent)
    : SheetFrame(QSize(650, 575), 24, 10, parent),
      item_(std::move(item)),
      sizes_(std::move(sizes)),
      fileManager_(fileManager),
      environment_(environment) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Recommendation")));
    namespace Rules = RecommendationInspectorRules;
    const ThemeColor colour = item_.kind == RecommendationKind::review ? Theme::review() : Theme::reclaim();
    sorted_ = Rules::sortedLocations(item_.paths, sizes_);

    // Header.
    auto* title = new TextLine(name(item_.title), {20, QFont::Bold}, Theme::ink());
    PlainText::setToolTip(title, name(item_.title));
    // The app's own words (a count, a reason), read as words.
    auto* subtitle = new WrappedLines(text(item_.subtitle), {12}, Theme::secondary(), 2);
    PlainText::setToolTip(subtitle, text(item_.subtitle));
    auto* done = SheetParts::button(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    auto* size = new TextLine(text(SizeText::string(item_.bytes)), {24, QFont::Bold, FontDesign::rounded}, Theme::ink());
    size->setKeepsWidth(true);
    auto* trailing = new QWidget;
    auto* trailingLayout = new QVBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(5);
    trailingLayout->addWidget(done, 0, Qt::AlignRight);
    trailingLayout->addWidget(size, 0, Qt::AlignRight);
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(new Badge(text(Rules::badgeSymbol(item_.kind)), 22, colour, 0.13, 0.26, environment), 0, Qt::AlignTop);
    headerLayout->addWidget(titleColumn(title, subtitle, 5), 1, Qt::AlignTop);
    headerLayout->addSpacing(8);
    headerLayout->addWidget(trailing, 0, Qt::AlignTop);
    content()->addWidget(header);

    // Callout.
    const Rules::Callout calloutText = Rules::callout(item_.kind, needsFreshScan);
    auto* callout = new Panel(colour, 0.1, 8);
    callout->setObjectName(QStringLiteral("callout"));
    callout->setMinimumHeight(34);
    // As tall as its text, however much room the sheet has below.
    callout->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* calloutLayout = new QHBoxLayout(callout);
    calloutLayout->setContentsMargins(11, 6, 11, 6);
    calloutLayout->setSpacing(7);
    calloutLayout->addWidget(new SymbolIcon(text(calloutText.symbol), 11, colour, QFont::Medium));
    calloutLayout->addWidget(
        new Paragraph(text(calloutText.text), {11, QFont::Medium}, colour.asSmallTextOnTint(colour.withOpacity(0.1))), 1);
    content()->addWidget(callout);

    // Locations header, filter, list.
    auto* locations = new TextLine(QStringLiteral("Locations"), {12, QFont::DemiBold}, Theme::ink());
    locations->setKeepsWidth(true);
    count_ = new TextLine(QString(), {11}, Theme::secondary());
    count_->setKeepsWidth(true);
    content()->addWidget(SheetParts::row({locations, nullptr, count_}, 8));
    if (Rules::showsFilterField(item_.paths.size())) {
        auto* field = new Panel(Theme::background(), 1, 7);
        field->setBorder(Theme::border(), 1);
        field->setFixedHeight(30);
        auto* fieldLayout = new QHBoxLayout(field);
        fieldLayout->setContentsMargins(10, 0, 10, 0);
        fieldLayout->setSpacing(8);
        fieldLayout->addWidget(new SymbolIcon(QStringLiteral("magnifyingglass"), 11, Theme::secondary()));
        filter_ = new QLineEdit;
        SearchFields::drawOnParent(filter_);
        filter_->setPlaceholderText(QStringLiteral("Filter locations"));
        filter_->setFont(ViewFonts::font(12));
        SearchFields::clearOnEscape(filter_);
        fieldLayout->addWidget(filter_, 1);
        clear_ = new QToolButton;
        clear_->setAutoRaise(true);
        clear_->setIcon(SymbolCatalog::qicon(QStringLiteral("xmark.circle.fill"), Theme::secondary(), Theme::border()));
        clear_->setAccessibleName(QStringLiteral("Clear location filter"));
        clear_->setVisible(false);
        fieldLayout->addWidget(clear_);
        content()->addWidget(field);
        connect(filter_, &QLineEdit::textChanged, this, [this] { refreshLocations(); });
        connect(clear_, &QToolButton::clicked, filter_, &QLineEdit::clear);
    }
    PathListView::Style style;
    style.buttons = {QStringLiteral("Copy"), QStringLiteral("Reveal")};
    style.buttonHelp = {QStringLiteral("Copy this location"), PlatformWords::text(PlatformWords::kShowThisLocation)};
    style.copyButton = 0;
    list_ = new PathListView(style, environment);
    list_->setEmptyText(QStringLiteral("No matching locations"));
    auto* listPanel = new Panel(Theme::background(), 1, 8);
    listPanel->setBorder(Theme::border(), 0.7);
    listPanel->setObjectName(QStringLiteral("locations"));
    listPanel_ = listPanel;
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(list_);
    // Up to the height its rows ask for (refreshLocations), sharing a short sheet with the command.
    listPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    content()->addWidget(listPanel, 2);
    connect(list_, &PathListView::buttonClicked, this, [this](int row, int) {
        FinderActions::reveal(shown_.at(static_cast<size_t>(row)), fileManager_);
    });

    // Command box.
    auto* commandBox = new Panel(Theme::background(), 1, 9);
    commandBox->setObjectName(QStringLiteral("command"));
    commandBox->setBorder(Theme::border(), 1);
    commandBox->setMaximumHeight(137);
    auto* commandLayout = new QVBoxLayout(commandBox);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(0);
    auto* commandTitle = new TextLine(text(Rules::commandTitle(item_.kind)), {11, QFont::DemiBold}, Theme::ink());
    auto* commandHeader = SheetParts::row(
        {new SymbolIcon(QStringLiteral("terminal.fill"), 11, colour), commandTitle, nullptr,
         new Pill(text(Rules::commandTag(item_.kind)), {9, QFont::Bold, FontDesign::monospaced}, colour, colour, 0.12,
                  7, 3)},
        8);
    commandHeader->layout()->setContentsMargins(12, 0, 12, 0);
    commandHeader->setFixedHeight(33);
    commandLayout->addWidget(commandHeader);
    auto* rule = new Panel(Theme::border(), 1, 0);
    rule->setFixedHeight(1);
    commandLayout->addWidget(rule);
    // What the copy holds exactly is shown with its hidden characters drawn as marks.
    if (ScriptPreviewRules::showsMarks(item_.command))
        commandLayout->addWidget(marksNoteRow("the copied command", 12));
    command_ = monospacedText(12);
    command_->setAccessibleName(text(Rules::commandTitle(item_.kind)));
    command_->setPlainText(fromUtf8(ScriptPreviewRules::shownText(item_.command)));
    command_->document()->setDocumentMargin(12);
    commandLayout->addWidget(command_, 1);
    content()->addWidget(commandBox, 1);
    // What the list and the command leave of the sheet stays above the footer.
    content()->addStretch(0);

    // Footer.
    copyLocations_ = new CopyFeedbackButton(QString(), QString(), {}, environment);
    auto* footer = new QHBoxLayout;
    footer->addWidget(copyLocations_);
    if (needsFreshScan) {
        // A stale map never lets the command be copied from here.
        scanAgain_ = SheetParts::button(QStringLiteral("Scan again"));
        PlainText::setToolTip(scanAgain_, QStringLiteral("Refresh this map before copying cleanup commands"));
        connect(scanAgain_, &QPushButton::clicked, this, &RecommendationInspector::rescanRequested);
        footer->addWidget(scanAgain_);
    } else {
        copyCommand_ = new CopyFeedbackButton(QStringLiteral("Copy command"), QString(),
                                              std::move(canCopyCommand), environment);
        // The command's own bytes: a name need not be UTF-8.
        copyCommand_->setValueBytes(item_.command);
        PlainText::setToolTip(copyCommand_,
                              QStringLiteral("Copies the full command for this recommendation, including all locations"));
        footer->addWidget(copyCommand_);
    }
    footer->addStretch(1);
    content()->addLayout(footer);
    refreshLocations();
}

void RecommendationInspector::setFilter(const QString& filter) {
    if (filter_)
        filter_->setText(filter);
}

void RecommendationInspector::refreshLocations() {
    namespace Rules = RecommendationInspectorRules;
    const std::string filter = filter_ ? filter_->text().toStdString() : std::string();
    const bool active = Rules::hasActiveFilter(filter);
    shown_ = Rules::filteredLocations(sorted_, filter);
    if (clear_)
        clear_->setVisible(!filter.empty());
    count_->setText(text(Rules::countLine(shown_.size(), item_.paths.size(), active)));
    std::vector<PathListView::Row> rows;
    for (const std::string& path : shown_) {
        const auto size = sizes_.find(path);
        rows.push_back({path, {}, size == sizes_.end() ? QString() : text(SizeText::string(size->second))});
    }
    list_->setRows(std::move(rows));
    // The list is as tall as its rows (or its empty text), up to 165 points, then scrolls; a
    // short sheet (a small screen) gives it less, down to two rows, rather than lay the command
    // over it.
    const int listHeight = Rules::locationsListHeight(shown_.size());
    listPanel_->setMaximumHeight(listHeight);
    listPanel_->setMinimumHeight(std::min(listHeight, Rules::locationsListHeight(2)));
    copyLocations_->setTitle(text(Rules::locationsCopyTitle(active)));
    copyLocations_->setValueBytes(ScanIssuesRules::joinedLines(shown_));
    copyLocations_->setEnabled(!shown_.empty());
}

QString RecommendationInspector::countText() const { return count_->text(); }
QString RecommendationInspector::commandText() const { return command_->toPlainText(); }

// --- Script preview

// Switching panes cross-fades over 0.18 s: a picture of the pane left lies over the new one and
// fades out while the new one fades in. Nothing of it shows under reduce motion or off screen.
class ScriptPreviewView::PaneFade : public QWidget {
public:
    PaneFade(QStackedWidget* panes, const ViewEnvironment& environment)
        : QWidget(panes), panes_(panes), motion_(new MotionValues(this, environment)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        motion_->setFrameHook([this] { step(); });
    }

    void switchTo(int index) {
        if (index == panes_->currentIndex())
            return;
        const bool fades = !motion_->reduceMotion() && panes_->isVisible();
        const QPixmap left = fades ? panes_->currentWidget()->grab() : QPixmap();
        finish();
        panes_->setCurrentIndex(index);
        if (left.isNull())
            return;
        left_ = left;
        effect_ = new QGraphicsOpacityEffect;
        effect_->setOpacity(0);
        panes_->currentWidget()->setGraphicsEffect(effect_);
        motion_->clear();
        motion_->set("in", 1, Animation::house(0.18), 0);
        setGeometry(panes_->rect());
        raise();
        show();
    }

    double opacity() const { return effect_ ? std::clamp(motion_->value("in", 1), 0.0, 1.0) : 1.0; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (left_.isNull())
            return;
        QPainter painter(this);
        painter.setOpacity(1 - opacity());
        painter.drawPixmap(0, 0, left_);
    }

private:
    void step() {
        if (!effect_)
            return;
        if (!motion_->isAnimating()) {
            finish();
            return;
        }
        effect_->setOpacity(opacity());
        update();
    }

    // The fade ends: the new pane stands plain, the picture goes.
    void finish() {
        if (effect_)
            panes_->currentWidget()->setGraphicsEffect(nullptr);  // deletes the effect
        effect_ = nullptr;
        left_ = {};
        hide();
    }

    QStackedWidget* panes_;
    MotionValues* motion_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    QPixmap left_;
};

ScriptPreviewView::ScriptPreviewView(std::vector<Recommendation> items, bool needsFreshScan,
                                     std::function<bool()> canCopyScript, ViewEnvironment environment, QWidget* parent)
    : SheetFrame(QSize(720, 580), 24, 16, parent), items_(std::move(items)) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Cleanup Script")));
    using namespace ScriptPreviewRules;
    const std::vector<Recommendation> safe = ofKind(items_, RecommendationKind::safe);
    const std::vector<Recommendation> review = ofKind(items_, RecommendationKind::review);
    const bool scriptMode = !safe.empty();
    const ModeTexts texts = modeTexts(scriptMode);
    // One generation serves both what is shown and what is copied.
    const std::string script = RecommendationBuilder::script(items_);

    auto* done = SheetParts::button(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    content()->addWidget(SheetParts::row(
        {new PimmoMascot(58, environment.mascotArtwork()),
         titleColumn(new TextLine(text(texts.title), {21, QFont::Bold, FontDesign::rounded}, Theme::ink()),
                     new TextLine(text(texts.subtitle), {12}, Theme::secondary(), Qt::ElideRight), 3),
         nullptr, done},
        12));

    // Summary cards.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(9);
    const auto card = [](int count, const QString& title, const QString& symbol, const ThemeColor& colour) {
        auto* panel = new Panel(colour, 0.1, 11);
        panel->setFixedHeight(54);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(13, 0, 13, 0);
        layout->setSpacing(10);
        layout->addWidget(new SymbolIcon(symbol, 14, colour, QFont::DemiBold, 24));
        auto* number = new TextLine(QString::number(count), {24, QFont::Bold, FontDesign::rounded, true}, Theme::ink());
        number->setKeepsWidth(true);
        layout->addWidget(number);
        layout->addWidget(new TextLine(title, {11, QFont::Medium}, Theme::secondary(), Qt::ElideRight), 1);
        return panel;
    };
    if (!safe.empty())
        cards->addWidget(card(static_cast<int>(safe.size()), QStringLiteral("Cleanup items"),
                              QStringLiteral("terminal.fill"), Theme::reclaim()));
    if (!review.empty())
        cards->addWidget(card(static_cast<int>(review.size()), QStringLiteral("Comment-only notes"),
                              QStringLiteral("text.bubble.fill"), Theme::review()));
    content()->addLayout(cards);

    if (blocksCopy(scriptMode, needsFreshScan)) {
        content()->addWidget(SheetParts::row(
            {new SymbolIcon(QStringLiteral("arrow.clockwise.circle"), 11, Theme::review(), QFont::Medium),
             new TextLine(QStringLiteral("This map changed. Scan again before copying cleanup commands."),
                          {11, QFont::Medium}, Theme::reviewText(), Qt::ElideRight),
             nullptr},
            6));
    }

    // Pane picker.
    overviewSegment_ = SheetParts::button(QStringLiteral("Overview"));
    fullSegment_ = SheetParts::button(text(texts.fullPaneSegment));
    auto* group = new QButtonGroup(this);
    for (QPushButton* segment : {overviewSegment_, fullSegment_}) {
        segment->setCheckable(true);
        group->addButton(segment);
    }
    overviewSegment_->setChecked(true);
    // The chosen segment stands out in the accent colours.
    ThemeBinding::follow(this, [this] {
        const QString style = QStringLiteral("QPushButton:checked { background: %1; color: %2; font-weight: 600; }")
                                  .arg(Theme::accentSoft().resolved().name(), Theme::accent().resolved().name());
        overviewSegment_->setStyleSheet(style);
        fullSegment_->setStyleSheet(style);
    });
    auto* picker = SheetParts::row({overviewSegment_, fullSegment_}, 0);
    picker->setFixedWidth(250);
    picker->setAccessibleName(QStringLiteral("Preview"));
    content()->addWidget(picker);
    connect(fullSegment_, &QPushButton::toggled, this, &ScriptPreviewView::showFullText);

    // Overview pane.
    auto* overview = new QWidget;
    auto* overviewLayout = new QVBoxLayout(overview);
    overviewLayout->setContentsMargins(2, 2, 2, 2);
    overviewLayout->setSpacing(12);
    const auto sectionTitle = [](const QString& title, const QString& subtitle, const ThemeColor& colour) {
        auto* dot = new Panel(colour, 1, 4);
        dot->setFixedSize(8, 8);
        auto* heading = new TextLine(title, {12, QFont::DemiBold}, Theme::ink());
        heading->setKeepsWidth(true);
        return SheetParts::row({dot, heading, new TextLine(subtitle, {11}, Theme::secondary(), Qt::ElideRight)}, 8);
    };
    const auto itemRow = [](const Recommendation& item) {
        const bool isSafe = item.kind == RecommendationKind::safe;
        const ThemeColor colour = isSafe ? Theme::reclaim() : Theme::review();
        auto* panel = new Panel(Theme::surface(), 1, 10);
        panel->setBorder(Theme::border(), 0.8);
        panel->setObjectName(QString::fromStdString(item.id));
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(11, 11, 11, 11);
        layout->setSpacing(11);
        auto* tile = new Panel(colour, 0.12, 8);
        tile->setFixedSize(30, 30);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new SymbolIcon(isSafe ? QStringLiteral("terminal.fill") : QStringLiteral("text.bubble.fill"),
                                             12, colour, QFont::DemiBold),
                              0, Qt::AlignCenter);
        layout->addWidget(tile);
        auto* size = new TextLine(text(SizeText::string(item.bytes)), {11, QFont::DemiBold, FontDesign::rounded, true},
                                  Theme::ink());
        size->setKeepsWidth(true);
        // The title wraps onto as many lines as it needs.
        auto* title = new Paragraph(name(item.title), {12, QFont::DemiBold}, Theme::ink());
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(3);
        auto* firstLine = new QHBoxLayout;
        firstLine->setSpacing(6);
        firstLine->addWidget(title, 1);
        firstLine->addWidget(size, 0, Qt::AlignTop);
        columnLayout->addLayout(firstLine);
        columnLayout->addWidget(new TextLine(text(item.subtitle), {11}, Theme::secondary(), Qt::ElideRight));
        layout->addWidget(column, 1);
        return panel;
    };
    if (!safe.empty()) {
        overviewLayout->addWidget(sectionTitle(QStringLiteral("Commands in the script"),
                                               QStringLiteral("These steps can run if you execute the copied script."),
                                               Theme::reclaim()));
        for (const Recommendation& item : safe)
            overviewLayout->addWidget(itemRow(item));
    }
    if (!review.empty()) {
        if (!safe.empty())
            overviewLayout->addSpacing(8);
        overviewLayout->addWidget(sectionTitle(QStringLiteral("For your review"),
                                               QStringLiteral("These entries are comments and cannot run."),
                                               Theme::review()));
        for (const Recommendation& item : review)
            overviewLayout->addWidget(itemRow(item));
    }
    overviewLayout->addStretch(1);

    // Full-text pane: the script, coloured line by line.
    auto* full = new Panel(Theme::background(), 1, 10);
    full->setBorder(Theme::border(), 1);
    auto* fullLayout = new QVBoxLayout(full);
    fullLayout->setContentsMargins(1, 1, 1, 1);
    fullLayout->setSpacing(0);
    const auto legendDot = [](const ThemeColor& colour) {
        auto* dot = new Panel(colour, 1, 3);
        dot->setFixedSize(6, 6);
        return dot;
    };
    auto* label = new TextLine(text(texts.fullPaneLabel), {11, QFont::DemiBold}, Theme::secondary());
    label->setKeepsWidth(true);
    auto* bar = new QWidget;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(14, 0, 14, 0);
    barLayout->setSpacing(8);
    barLayout->addWidget(new SymbolIcon(QStringLiteral("terminal.fill"), 10, Theme::accent(), QFont::Medium));
    barLayout->addWidget(label);
    barLayout->addStretch(1);
    if (texts.legendShowsCommands) {
        barLayout->addWidget(legendDot(Theme::reclaim()));
        barLayout->addWidget(new TextLine(QStringLiteral("commands"), {10, QFont::Medium}, Theme::secondary()));
    }
    barLayout->addWidget(legendDot(Theme::review()));
    barLayout->addWidget(new TextLine(QStringLiteral("review comments"), {10, QFont::Medium}, Theme::secondary()));
    bar->setFixedHeight(36);
    fullLayout->addWidget(bar);
    auto* rule = new Panel(Theme::border(), 1, 0);
    rule->setFixedHeight(1);
    fullLayout->addWidget(rule);
    if (showsMarks(script)) {
        fullLayout->addWidget(marksNoteRow(scriptMode ? "the copied script" : "the copied text", 14));
        auto* noteRule = new Panel(Theme::border(), 1, 0);
        noteRule->setFixedHeight(1);
        fullLayout->addWidget(noteRule);
    }
    fullText_ = monospacedText(11);
    fullText_->setAccessibleName(QStringLiteral("Cleanup script"));
    fullText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    fullText_->document()->setDocumentMargin(15);
    // The lines' colours are part of the text: written again in the colours of a new appearance.
    ThemeBinding::follow(fullText_, [edit = fullText_, lines = colouredLines(script)] {
        const QPoint scrolled(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
        edit->clear();
        QTextCursor cursor(edit->document());
        for (size_t i = 0; i < lines.size(); ++i) {
            QTextCharFormat format;
            switch (lines[i].tone) {
                case LineTone::review:
                    format.setForeground(Theme::reviewText().resolved());
                    break;
                case LineTone::secondary:
                    format.setForeground(Theme::secondary().resolved());
                    break;
                case LineTone::ink:
                    format.setForeground(Theme::ink().resolved());
                    break;
            }
            if (i > 0) cursor.insertBlock();
            cursor.insertText(fromUtf8(lines[i].text), format);
        }
        edit->horizontalScrollBar()->setValue(scrolled.x());
        edit->verticalScrollBar()->setValue(scrolled.y());
    });
    fullLayout->addWidget(fullText_, 1);

    panes_ = new QStackedWidget;
    panes_->addWidget(SheetParts::scrolling(overview, false, QStringLiteral("Overview")));
    panes_->addWidget(full);
    fade_ = new PaneFade(panes_, environment);
    content()->addWidget(panes_, 1);

    // Footer.
    auto* note = new TextLine(text(texts.footerNote), {11}, Theme::secondary(), Qt::ElideRight);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new SymbolIcon(QStringLiteral("checkmark.shield.fill"), 11, Theme::secondary()));
    footer->addWidget(note, 1);
    if (blocksCopy(scriptMode, needsFreshScan)) {
        // In the copy button's place, and as prominent: the one way on from a stale map.
        scanAgain_ = SheetParts::button(QStringLiteral("Scan again"));
        ProminentButton::mark(scanAgain_);
        connect(scanAgain_, &QPushButton::clicked, this, &ScriptPreviewView::rescanRequested);
        footer->addWidget(scanAgain_);
    } else {
        copy_ =
            new CopyFeedbackButton(text(texts.copyTitle), QString(), std::move(canCopyScript), environment);
        // The script's own bytes: a name need not be UTF-8.
        copy_->setValueBytes(script);
        ProminentButton::mark(copy_);
        footer->addWidget(copy_);
    }
    content()->addLayout(footer);
}

double ScriptPreviewView::paneOpacity() const { return fade_->opacity(); }

void ScriptPreviewView::showFullText(bool full) {
    fade_->switchTo(full ? 1 : 0);
    QSignalBlocker blocker(fullSegment_);
    fullSegment_->setChecked(full);
    overviewSegment_->setChecked(!full);
}

bool ScriptPreviewView::isShowingFullText() const { return panes_->currentIndex() == 1; }

QString ScriptPreviewView::shownText() const { return fullText_->toPlainText(); }
