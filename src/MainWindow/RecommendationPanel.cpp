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

#include <cmath>

#include "App/Theme.h"
#include "MainWindow/Inspectors/SidebarSections.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ViewTimeline.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

using RecommendationPanelRules::Section;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* textLabel(double points, int weight, std::optional<QColor> colour = std::nullopt,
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
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 7),
                         Painting::withOpacity(Theme::accentSoft(), 0.55));
        SymbolCatalog::paint(painter, QRectF(7.5, 7.5, 12, 12), symbol_, Theme::accent(), QFont::Medium);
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
    void setContent(const QString& title, const QString& symbol, double opacity) {
        symbol_ = symbol;
        opacity_ = opacity;
        PlainText::setButtonText(this, title);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        return {10 + 13 + 5 + fontMetrics().horizontalAdvance(text()) + 10, 27};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity_);
        const QPainterPath shape = Painting::capsule(QRectF(rect()));
        painter.fillPath(shape, Painting::withOpacity(Theme::accentSoft(), 0.72));
        Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::accent(), 0.2));
        SymbolCatalog::paint(painter, QRectF(10, (height() - 13) / 2.0, 13, 13), symbol_, Theme::accent(),
                             QFont::DemiBold);
        painter.setPen(QColor(Theme::accent()));
        painter.setFont(font());
        painter.drawText(QRectF(28, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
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
    QSize sizeHint() const override { return {60, 35}; }
    QSize minimumSizeHint() const override { return {30, 35}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 9), Painting::withOpacity(Theme::accentSoft(), 0.38));
        const double icon = 11;
        const double gap = 5;
        const double room = std::max(0.0, width() - 6 - icon - gap);
        ViewFonts::FittedText title = ViewFonts::fitted(text(), font(), room, 0.85);
        // At the smallest size a title that still does not fit is cut at its end.
        if (title.text != text())
            title.text = QFontMetricsF(title.font).elidedText(text(), Qt::ElideRight, room);
        const double textWidth = std::min(room, QFontMetricsF(title.font).horizontalAdvance(title.text));
        const double left = (width() - (icon + gap + textWidth)) / 2;
        SymbolCatalog::paint(painter, QRectF(left, (height() - icon) / 2, icon, icon), symbol_, Theme::accent(),
                             QFont::DemiBold);
        painter.setFont(title.font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(left + icon + gap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title.text);
    }

private:
    QString symbol_;
};

// A count chip of the footer: symbol and text in one colour on a capsule of it at 10 %.
class Chip final : public QWidget {
public:
    Chip(const QString& symbol, ThemeColor colour, QWidget* parent = nullptr)
        : QWidget(parent), symbol_(symbol), colour_(colour) {
        setFont(ViewFonts::font(10, QFont::Medium));
        setFixedHeight(23);
    }
    void setText(const QString& text) {
        text_ = text;
        setFixedWidth(sizeHint().width());
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override { return {7 + 12 + 4 + fontMetrics().horizontalAdvance(text_) + 7, 23}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = colour_;
        painter.fillPath(Painting::capsule(QRectF(rect())), Painting::withOpacity(colour, 0.1));
        SymbolCatalog::paint(painter, QRectF(7, 5.5, 12, 12), symbol_, colour, QFont::Medium);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(QRectF(23, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString symbol_;
    ThemeColor colour_;
    QString text_;
};

// The Clean button: white symbol and title centred on the reclaim colour, faded while disabled.
class ProminentButton final : public QPushButton {
public:
    ProminentButton() {
        setFont(ViewFonts::font(13, QFont::DemiBold));
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    void setSymbol(const QString& symbol) {
        symbol_ = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? (isDown() ? 0.85 : 1.0) : 0.45);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 7), QColor(Theme::reclaim()));
        const double icon = 14;
        const double gap = 7;
        const double room = std::max(0.0, width() - 24 - icon - gap);
        const QString title = fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(room));
        const double textWidth = std::min(room, QFontMetricsF(font()).horizontalAdvance(title));
        const double left = (width() - (icon + gap + textWidth)) / 2;
        SymbolCatalog::paint(painter, QRectF(left, (height() - icon) / 2, icon, icon), symbol_, Qt::white,
                             QFont::DemiBold);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(left + icon + gap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title);
    }

private:
    QString symbol_;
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

RecommendationPanelSections RecommendationPanelSections::standard(ViewEnvironment environment) {
    return {[environment](QWidget* parent) -> RecommendationGroupSlot* {
                return new RecommendationGroup(environment, parent);
            },
            [environment](QWidget* parent) -> LargestFilesSlot* { return new LargestFilesGroup(environment, parent); }};
}

RecommendationPanel::RecommendationPanel(RecommendationPanelSections sections, ViewEnvironment environment,
                                         QWidget* parent)
    : QWidget(parent), sections_(std::move(sections)), environment_(environment) {
    if (!sections_.recommendationGroup || !sections_.largestFiles) sections_ = RecommendationPanelSections::standard(environment_);
    setFixedWidth(static_cast<int>(RecommendationPanelRules::kPanelWidth));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(18, 18, 18, 18);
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
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolTiles(false)) {
        auto* tile = new ToolTile(entry);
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
    preview_ = preview;
    row->addWidget(preview_);
    return header;
}

QWidget* RecommendationPanel::buildFooter() {
    auto* footer = new QWidget;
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
    footprintBlock_ = new QWidget;
    auto* footprint = new QVBoxLayout(footprintBlock_);
    footprint->setContentsMargins(0, 0, 0, 0);
    footprint->setSpacing(1);
    footprint_ = textLabel(13, QFont::Bold, std::nullopt, FontDesign::rounded);
    footprint->addWidget(footprint_);
    QLabel* caption = textLabel(10, QFont::Normal, Theme::secondary());
    caption->setText(QString::fromUtf8(RecommendationPanelRules::kFootprintCaption));
    footprint->addWidget(caption);
    footprintBlock_->setToolTip(QString::fromUtf8(RecommendationPanelRules::kFootprintTooltip));
    totals->addWidget(footprintBlock_);
    totals->addSpacing(4);
    totals->addStretch(1);
    safeChip_ = new Chip(QStringLiteral("checkmark.circle.fill"), Theme::reclaim());
    reviewChip_ = new Chip(QStringLiteral("eye.circle.fill"), Theme::review());
    totals->addWidget(safeChip_);
    totals->addWidget(reviewChip_);
    rows->addLayout(totals);

    // Buttons
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    selectSafe_ = new QPushButton;
    selectSafe_->setFont(ViewFonts::font(12, QFont::Medium));
    selectSafe_->setCursor(Qt::PointingHandCursor);
    connect(selectSafe_, &QPushButton::clicked, this, &RecommendationPanel::selectSafePressed);
    buttons->addWidget(selectSafe_);
    clearAll_ = new QPushButton(QStringLiteral("Clear all"));
    clearAll_->setFlat(true);
    clearAll_->setFont(ViewFonts::font(11, QFont::Medium));
    setTextColour(clearAll_, Theme::secondary());
    clearAll_->setToolTip(QString::fromUtf8(RecommendationPanelRules::kClearAllTooltip));
    clearAll_->setCursor(Qt::PointingHandCursor);
    connect(clearAll_, &QPushButton::clicked, this, &RecommendationPanel::clearAllPressed);
    buttons->addWidget(clearAll_);
    buttons->addStretch(1);
    copy_ = new QPushButton;
    copy_->setFont(ViewFonts::font(12, QFont::Medium));
    copy_->setIconSize(QSize(13, 13));
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this, &RecommendationPanel::copyPressed);
    buttons->addWidget(copy_);
    rows->addLayout(buttons);

    // Clean
    clean_ = new ProminentButton;
    connect(clean_, &QPushButton::clicked, this, &RecommendationPanel::cleanPressed);
    rows->addWidget(clean_);
    return footer;
}

void RecommendationPanel::setInputs(const RecommendationPanelInputs& inputs) {
    inputs_ = inputs;
    if (listGeneration_ != inputs_.scanGeneration) rebuildList();
    refreshHeader();
    refreshList();
    refreshFooter();
}

void RecommendationPanel::refreshHeader() {
    const bool scanning = inputs_.card.isScanning;
    jumpMenu_->clear();
    const std::vector<RecommendationPanelRules::JumpItem> items = RecommendationPanelRules::jumpMenu(
        static_cast<int64_t>(inputs_.safe.size()), static_cast<int64_t>(inputs_.review.size()),
        static_cast<int64_t>(inputs_.largestFiles.size()));
    for (const RecommendationPanelRules::JumpItem& item : items) {
        QAction* action = PlainText::addMenuAction(jumpMenu_, qs(item.title));
        connect(action, &QAction::triggered, this, [this, section = item.section] { emit sectionJumpChosen(section); });
    }
    jumpButton_->setEnabled(!items.empty());

    toolsMenu_->clear();
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolsMenu(scanning)) {
        QAction* action = PlainText::addMenuAction(toolsMenu_, qs(entry.title));
        action->setIcon(SymbolCatalog::qicon(qs(entry.symbol), Theme::accent(), Theme::secondary()));
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, tool = entry.tool] { emit toolChosen(tool); });
    }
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
    for (size_t i = 0; i < tiles.size() && i < tiles_.size(); ++i) tiles_[i]->setEnabled(tiles[i].enabled);

    std::vector<std::string> reviewIDs;
    for (const Recommendation& item : inputs_.review) reviewIDs.push_back(item.id);
    reviewNote_->setVisible(RecommendationPanelRules::showsReviewNote(reviewIDs, inputs_.selectedIDs));
}

void RecommendationPanel::rebuildList() {
    listGeneration_ = inputs_.scanGeneration;
    listScroll_.jumpTo(0);
    scrolling_ = false;
    auto* list = new QScrollArea;
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The card shows through the list.
    list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 6, 0);
    stack->setSpacing(0);

    safeGroup_ = sections_.recommendationGroup(content);
    reviewGroup_ = sections_.recommendationGroup(content);
    filesGroup_ = sections_.largestFiles(content);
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
    stack->addStretch(1);
    list->setWidget(content);
    content->setAutoFillBackground(false);  // the scroll area turns it on

    if (list_) {
        layout_->replaceWidget(list_, list);
        list_->deleteLater();
        list_->hide();
    } else {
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
    filesGroup_->setVisible(!inputs_.largestFiles.empty());
    filesGroup_->setInputs(inputs_.largestFiles, inputs_.largestFilesPartial, inputs_.largestFilesExpanded);

    const RecommendationPanelRules::StatusCard card = RecommendationPanelRules::statusCard(inputs_.card);
    card_->setVisible(card.kind != RecommendationPanelRules::StatusCardKind::none);
    scanningMascot_->setVisible(card.kind == RecommendationPanelRules::StatusCardKind::scanning);
    restingMascot_->setVisible(card.kind == RecommendationPanelRules::StatusCardKind::empty);
    cardTitle_->setText(qs(card.title));
    cardSubtitle_->setText(qs(card.subtitle));
    cardScanAgain_->setVisible(card.showsScanAgain);
}

void RecommendationPanel::refreshFooter() {
    const RecommendationPanelRules::Footer f = RecommendationPanelRules::footer(inputs_.footer);
    footprint_->setText(qs(f.footprint));
    static_cast<Chip*>(safeChip_)->setText(qs(f.safeChip));
    static_cast<Chip*>(reviewChip_)->setText(qs(f.reviewChip));
    footprintBlock_->setAccessibleName(qs(f.totalsAccessibility));

    PlainText::setButtonText(selectSafe_, qs(f.selectSafeTitle));
    selectSafe_->setEnabled(f.selectSafeEnabled);
    clearAll_->setEnabled(f.clearAllEnabled);

    PlainText::setButtonText(copy_, qs(f.copyTitle));
    copy_->setIcon(SymbolCatalog::qicon(qs(f.copySymbol), palette().color(QPalette::ButtonText),
                                        palette().color(QPalette::Disabled, QPalette::ButtonText)));
    PlainText::setToolTip(copy_, qs(f.copyTooltip));
    copy_->setEnabled(f.copyEnabled);

    static_cast<ProminentButton*>(clean_)->setSymbol(
        f.cleanShowsProgress ? QStringLiteral("arrow.triangle.2.circlepath") : qs(f.cleanSymbol));
    // One line, cut at the end when the current item's title is long (when painted).
    PlainText::setButtonText(clean_, qs(f.cleanTitle));
    PlainText::setToolTip(clean_, qs(f.cleanTooltip));
    clean_->setAccessibleName(qs(f.cleanAccessibility));
    clean_->setEnabled(f.cleanEnabled);
}

bool RecommendationPanel::scrollToAnchor(const std::string& anchor) {
    QWidget* target = anchorWidget(anchor);
    if (!target || !list_) return false;
    if (QWidget* content = list_->widget()) content->layout()->activate();
    const double now = environment_.viewTimeline().now();
    scrollAnchor_ = target;
    scrollAnimation_ = Animation::easeOut(0.22).unlessReduced(environment_.motionPreferences().reduceMotion());
    listScroll_.jumpTo(list_->verticalScrollBar()->value());
    listScroll_.setTarget(target->y(), scrollAnimation_, now);
    scrolling_ = true;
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
    scrolling_ = listScroll_.isAnimating(now);
    return scrolling_;
}

QWidget* RecommendationPanel::anchorWidget(const std::string& anchor) const {
    if (!listGeneration_) return nullptr;
    const int64_t g = *listGeneration_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::safe, g)) return safeGroup_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::review, g)) return reviewGroup_;
    if (anchor == RecommendationPanelRules::sectionAnchor(Section::largestFiles, g)) return filesGroup_;
    return nullptr;
}

QString RecommendationPanel::footprintText() const {
    return footprint_->text();
}
QString RecommendationPanel::safeChipText() const {
    return static_cast<Chip*>(safeChip_)->text();
}
QString RecommendationPanel::reviewChipText() const {
    return static_cast<Chip*>(reviewChip_)->text();
}

void RecommendationPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), 13);
    painter.fillPath(card, QColor(Theme::surface()));
    Painting::strokeInside(painter, card, 1, Painting::withOpacity(Theme::border(), 0.75));
}

void RecommendationPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit shownOnScreen();
}
