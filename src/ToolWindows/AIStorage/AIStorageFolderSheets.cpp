#include "ToolWindows/AIStorage/AIStorageFolderSheets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "DiskMap/FolderChooser.h"
#include "ToolWindows/AIStorage/AIStorageViewRules.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/WindowTitles.h"

using SheetParts::text;
namespace Rules = AIStorageViewRules;

namespace {

QPushButton* plainButton(const QString& title, ControlStyle::Tint tint = ControlStyle::Tint::none) {
    QPushButton* button = SheetParts::button(title);
    ControlStyle::setProminent(button, tint);
    return button;
}

QComboBox* picker(const std::vector<std::pair<QString, int>>& options, int current) {
    auto* box = new QComboBox;
    for (const auto& [label, value] : options) box->addItem(label, value);
    box->setCurrentIndex(box->findData(current));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QLabel* pickerLabel(const char* title) {
    auto* label = new QLabel(text(title));
    label->setTextFormat(Qt::PlainText);
    label->setFont(ViewFonts::font(12));
    return label;
}

}  // namespace

// --- AIStorageSheetColumn

AIStorageSheetColumn::AIStorageSheetColumn(int width, int spacing, QWidget* parent) : QWidget(parent) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
}

AIStorageToolID AIStorageSheetColumn::selectedTool() const {
    return static_cast<AIStorageToolID>(tool_->currentData().toInt());
}

AIStorageKind AIStorageSheetColumn::selectedKind() const {
    return static_cast<AIStorageKind>(kind_->currentData().toInt());
}

void AIStorageSheetColumn::setSelectedTool(AIStorageToolID tool) {
    tool_->setCurrentIndex(tool_->findData(static_cast<int>(tool)));
}

void AIStorageSheetColumn::setSelectedKind(AIStorageKind kind) {
    kind_->setCurrentIndex(kind_->findData(static_cast<int>(kind)));
}

void AIStorageSheetColumn::fitHeight() {
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(width()));
    // The sheet around a column that got shorter shrinks with it.
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && dialog != static_cast<QWidget*>(this)) dialog->adjustSize();
}

void AIStorageSheetColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
}

QWidget* AIStorageSheetColumn::header(double mascotSize, const char* title, const char* subtitle,
                                      const ViewEnvironment& environment) {
    // The sheet is called by its title, not by the tool window it stands on.
    setWindowTitle(WindowTitles::named(text(title)));
    auto* titles = new QWidget;
    auto* column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new TextLine(text(title), {20, QFont::Bold, FontDesign::rounded}, Theme::ink()));
    column->addWidget(new TextLine(text(subtitle), {12}, Theme::secondary()));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new PimmoMascot(mascotSize, environment.mascotArtwork()), 0, Qt::AlignVCenter);
    layout->addWidget(titles, 1, Qt::AlignVCenter);
    return row;
}

QWidget* AIStorageSheetColumn::pickers(AIStorageToolID tool, AIStorageKind kind) {
    std::vector<std::pair<QString, int>> tools;
    for (AIStorageToolID each : kAllAIStorageToolIDs)
        tools.emplace_back(text(displayName(each)), static_cast<int>(each));
    std::vector<std::pair<QString, int>> kinds;
    for (AIStorageKind each : kAllAIStorageKinds) kinds.emplace_back(text(title(each)), static_cast<int>(each));
    tool_ = picker(tools, static_cast<int>(tool));
    kind_ = picker(kinds, static_cast<int>(kind));
    tool_->setAccessibleName(text(Rules::kToolPicker));
    kind_->setAccessibleName(text(Rules::kTypePicker));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(pickerLabel(Rules::kToolPicker));
    layout->addWidget(tool_);
    layout->addSpacing(14);
    layout->addWidget(pickerLabel(Rules::kTypePicker));
    layout->addWidget(kind_);
    layout->addStretch(1);
    return row;
}

QWidget* AIStorageSheetColumn::warning(const char* message) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.circle"), 11, Theme::review(), QFont::Normal, 14),
                      0, Qt::AlignTop);
    layout->addWidget(new Paragraph(text(message), {11}, Theme::reviewText()), 1);
    row->hide();
    return row;
}

QPushButton* AIStorageSheetColumn::cancelButton(QWidget* parent) {
    QPushButton* button = plainButton(text(Rules::kCancel));
    button->setParent(parent);
    connect(button, &QPushButton::clicked, this, &AIStorageSheetColumn::dismissRequested);
    return button;
}

// --- AIStorageAddLocationView

AIStorageAddLocationView::AIStorageAddLocationView(OnAdd onAdd, FolderChooser& chooser, std::string home,
                                                   ViewEnvironment environment, QWidget* parent)
    : AIStorageSheetColumn(kWidth, 18, parent), onAdd_(std::move(onAdd)), chooser_(chooser), home_(std::move(home)) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(header(50, Rules::kAddTitle, Rules::kAddSubtitle, environment));

    // The folder field: its label over a box with the chosen path and the panel button.
    auto* field = new QWidget;
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(8);
    fieldLayout->addWidget(new TextLine(text(Rules::kFolderLabel), {12, QFont::DemiBold}, Theme::ink()));
    auto* box = new Panel(Theme::surface(), 1, 10);
    box->setBorder(Theme::border(), 1);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(10, 10, 10, 10);
    boxLayout->setSpacing(9);
    boxLayout->addWidget(new SymbolIcon(QStringLiteral("folder"), 12, Theme::accent(), QFont::Normal, 16));
    placeholder_ = new TextLine(text(Rules::kFolderPlaceholder), {11}, Theme::secondary());
    path_ = new TextLine(QString(), {11, QFont::Normal, FontDesign::monospaced}, Theme::ink());
    boxLayout->addWidget(placeholder_, 1);
    boxLayout->addWidget(path_, 1);
    boxLayout->addSpacing(5);
    choose_ = plainButton(text(Rules::kChoose));
    boxLayout->addWidget(choose_);
    fieldLayout->addWidget(box);
    column->addWidget(field);

    column->addWidget(pickers(AIStorageToolID::other, AIStorageKind::models));
    column->addWidget(new Paragraph(text(Rules::kAddNote), {11}, Theme::secondary()));
    refusal_ = warning(Rules::kAddRefused);
    column->addWidget(refusal_);

    cancel_ = cancelButton();
    add_ = plainButton(text(Rules::kAddAndScan), ControlStyle::Tint::accent);
    column->addWidget(SheetParts::row({cancel_, nullptr, add_}, 8));
    SheetParts::setDefaultButton(this, nullptr);
    // What the sheet is for comes first: choosing the folder.
    SheetButtons::setFirstFocus(choose_);

    connect(choose_, &QPushButton::clicked, this, &AIStorageAddLocationView::chooseFolder);
    connect(add_, &QPushButton::clicked, this, &AIStorageAddLocationView::add);
    refresh();
}

void AIStorageAddLocationView::chooseFolder() {
    // The panel runs an event loop of its own, in which the sheet may be taken down.
    const QPointer<AIStorageAddLocationView> alive(this);
    const std::optional<std::string> chosen = chooser_.chooseFolderWithMessage(
        Rules::addPanelStart(folder_, home_), text(Rules::kUseFolder), text(Rules::kPanelMessage));
    // A cancelled panel keeps the earlier folder and any refusal.
    if (!alive || !chosen) return;
    folder_ = chosen;
    refusal_->hide();
    refresh();
}

void AIStorageAddLocationView::add() {
    if (!Rules::canAdd(folder_)) return;
    if (onAdd_(*folder_, selectedTool(), selectedKind())) {
        emit dismissRequested();
        return;
    }
    refusal_->show();
    fitHeight();
}

bool AIStorageAddLocationView::showsRefusal() const {
    return !refusal_->isHidden();
}

QString AIStorageAddLocationView::folderText() const {
    return folder_ ? path_->text() : placeholder_->text();
}

bool AIStorageAddLocationView::showsPlaceholder() const {
    return !placeholder_->isHidden();
}

void AIStorageAddLocationView::refresh() {
    placeholder_->setVisible(!folder_);
    path_->setVisible(folder_.has_value());
    if (folder_) path_->setText(SheetParts::name(*folder_));
    PlainText::setButtonText(choose_, text(folder_ ? Rules::kChange : Rules::kChoose));
    add_->setEnabled(Rules::canAdd(folder_));
    fitHeight();
}

// --- AIStorageEditLocationView

AIStorageEditLocationView::AIStorageEditLocationView(AIStorageCustomLocation location, OnSave onSave,
                                                     ViewEnvironment environment, QWidget* parent)
    : AIStorageSheetColumn(kWidth, 16, parent), location_(std::move(location)), onSave_(std::move(onSave)) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(header(48, Rules::kEditTitle, Rules::kEditSubtitle, environment));

    auto* box = new Panel(Theme::surface(), 1, 10);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(11, 11, 11, 11);
    boxLayout->addWidget(new WrappedLines(SheetParts::name(location_.path), {11, QFont::Normal, FontDesign::monospaced},
                                          Theme::secondary(), 2));
    column->addWidget(box);

    column->addWidget(pickers(location_.tool, location_.kind));
    failed_ = warning(Rules::kSaveRefused);
    column->addWidget(failed_);

    cancel_ = cancelButton();
    save_ = plainButton(text(Rules::kSaveAndScan), ControlStyle::Tint::accent);
    column->addWidget(SheetParts::row({cancel_, nullptr, save_}, 8));
    SheetParts::setDefaultButton(this, nullptr);

    connect(tool_, &QComboBox::currentIndexChanged, this, &AIStorageEditLocationView::refresh);
    connect(kind_, &QComboBox::currentIndexChanged, this, &AIStorageEditLocationView::refresh);
    connect(save_, &QPushButton::clicked, this, &AIStorageEditLocationView::save);
    refresh();
}

void AIStorageEditLocationView::save() {
    if (onSave_(selectedTool(), selectedKind())) {
        emit dismissRequested();
        return;
    }
    failed_->show();
    fitHeight();
}

bool AIStorageEditLocationView::showsWarning() const {
    return !failed_->isHidden();
}

void AIStorageEditLocationView::refresh() {
    save_->setEnabled(Rules::canSave(selectedTool(), selectedKind(), location_));
    fitHeight();
}

// --- AIStorageAlertView

AIStorageAlertView::AIStorageAlertView(const QString& title, const QString& message, QWidget* parent)
    : AIStorageSheetColumn(340, 10, parent) {
    setWindowTitle(WindowTitles::named(title));
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(20, 20, 20, 20);
    auto* heading = new QWidget;
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(8);
    headingLayout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.circle"), 15, Theme::review(),
                                            QFont::DemiBold, 20));
    headingLayout->addWidget(new TextLine(title, {14, QFont::Bold}, Theme::ink()), 1);
    column->addWidget(heading);
    column->addWidget(new Paragraph(message, {12}, Theme::secondary()));
    ok_ = plainButton(QStringLiteral("OK"));
    column->addSpacing(4);
    column->addWidget(SheetParts::row({nullptr, ok_}, 8));
    SheetParts::setDefaultButton(this, ok_);
    connect(ok_, &QPushButton::clicked, this, &AIStorageSheetColumn::dismissRequested);
    fitHeight();
}
