#include "MainWindow/Details/SidebarSections.h"

#include "Platform/Clipboard.h"
#include "Scanning/PlatformWords.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/StatusViewPainting.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Scanning/FinderActions.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using SheetParts::name;
using SheetParts::text;

namespace {

QVBoxLayout* stack(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}


// What both groups share: rows known by their record's identifier, and the end of a row's
// hover when the group collapses or the row goes away.
const std::string& idOf(const Recommendation& item) { return item.id; }
const std::string& idOf(const LargeFile& file) { return file.path; }

template <typename Record>
const Record* findRecord(const std::vector<Record>& records, const std::string& id) {
    for (const Record& record : records) {
        if (idOf(record) == id)
            return &record;
    }
    return nullptr;
}

template <typename Record>
std::vector<std::string> idsOf(const std::vector<Record>& records) {
    std::vector<std::string> ids;
    for (const Record& record : records)
        ids.push_back(idOf(record));
    return ids;
}

// The record whose hover ends because its row is no longer shown: it left the list, or the
// owner collapsed the group.
template <typename Record>
std::optional<Record> hoverEndedByNewRows(SidebarRules::RowHover& hover, const std::vector<Record>& before,
                                          const std::vector<Record>& after, bool isExpanded) {
    const auto id = hover.rowsChanged(isExpanded ? idsOf(after) : std::vector<std::string>{});
    if (const Record* ended = id ? findRecord(before, *id) : nullptr)
        return *ended;
    return std::nullopt;
}

// The pointer entered the row `id` (`entered`) or left it: the hover follows, the rows are
// restated, and the owner tells of the record when it is still listed.
template <typename Record, typename Restate, typename Tell>
void followHover(SidebarRules::RowHover& hover, const std::vector<Record>& records, const std::string& id,
                 bool entered, const Restate& restate, const Tell& tell) {
    if (entered)
        hover.enter(id);
    else
        hover.leave();
    restate();
    if (const Record* record = findRecord(records, id))
        tell(*record, entered);
}

// After rows were rebuilt: a row under the pointer that now shows another record hovers that
// record, the owner told as if the pointer had moved; and each row reads the pointer's place
// again once the layout has put it where it now stands (a row that moved away from a still
// pointer reports that it was left).
template <typename Row, typename Record, typename Restate, typename Tell>
void settleHover(SidebarRules::RowHover& hover, const std::vector<Row>& rows, const std::vector<Record>& records,
                 const Restate& restate, const Tell& tell) {
    std::optional<std::string> under;
    for (const Row& row : rows) {
        if (row.widget->isHovered())
            under = row.id;
        row.widget->recheckHover();
    }
    if (!under || under == hover.hovered())
        return;
    const std::optional<std::string> before = hover.hovered();
    hover.enter(*under);
    restate();
    if (const Record* left = before ? findRecord(records, *before) : nullptr)
        tell(*left, false);
    if (const Record* entered = findRecord(records, *under))
        tell(*entered, true);
}

// The record whose hover ends because the header collapses the group.
template <typename Record>
std::optional<Record> hoverEndedByCollapse(SidebarRules::RowHover& hover, const std::vector<Record>& records,
                                           bool isExpanded) {
    if (!isExpanded)
        return std::nullopt;
    const auto id = hover.collapse(idsOf(records));
    if (const Record* ended = id ? findRecord(records, *id) : nullptr)
        return *ended;
    return std::nullopt;
}

// Rows replaced by a new list go at once; rows of a group that closes stay until it has closed.
template <typename Row>
void discardRows(std::vector<Row>& rows, RowStack& stack, bool closing) {
    std::vector<QWidget*> widgets;
    for (Row& row : rows)
        widgets.push_back(row.widget);
    rows.clear();
    if (closing) {
        stack.letGo(widgets);
        return;
    }
    for (QWidget* widget : widgets) {
        widget->hide();
        widget->deleteLater();
    }
}

// A symbol that is moved 2 points towards the trailing side while its row is hovered.
class NudgedIcon : public SymbolIcon {
public:
    NudgedIcon(const ViewEnvironment& environment, const QString& name, double points, const ThemeColor& colour)
        : SymbolIcon(name, points, colour, QFont::Normal, 14), motion_(new MotionValues(this, environment)) {}
    MotionValues* motion() const { return motion_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        const double nudge = motion_->value("nudge");
        offset_ = QPointF(layoutDirection() == Qt::RightToLeft ? -nudge : nudge, 0);
        SymbolIcon::paintEvent(event);
    }

private:
    MotionValues* motion_;
};

// A new list keeps the rows there are and shows its records in them: only the rows it lacks
// are made and those past its end go, so a refresh does not build the group again. A group
// that closes lets its rows go (they stay drawn while it closes); one that opens makes them anew.
template <typename Row, typename Record, typename Make, typename Show>
void showInRows(std::vector<Row>& rows, RowStack& stack, bool isExpanded, const std::vector<Record>& records,
                const Make& makeRow, const Show& showRecord) {
    if (!isExpanded || rows.empty())
        discardRows(rows, stack, !isExpanded);
    stack.setOpen(isExpanded);
    if (!isExpanded)
        return;
    for (size_t i = records.size(); i < rows.size(); ++i) {
        rows[i].widget->hide();
        rows[i].widget->deleteLater();
    }
    if (rows.size() > records.size())
        rows.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (i == rows.size())
            rows.push_back(makeRow());
        showRecord(rows[i], records[i]);
    }
}

// The record a row's widget (or a part of it) shows now; empty once the row is gone.
template <typename Row>
std::string rowID(const std::vector<Row>& rows, const QWidget* widget) {
    for (const Row& row : rows) {
        if (row.widget == widget)
            return row.id;
    }
    return {};
}

// Passes a row's pointer reports to its owner with the record the row shows when it reports (a
// reused row shows another one than when it was made).
template <typename Owner, typename Row>
void connectRowReports(Owner* owner, HoverRow* widget, const std::vector<Row>& rows,
                       void (Owner::*hovered)(const std::string&, bool),
                       void (Owner::*clicked)(const std::string&)) {
    const auto forward = [widget, &rows](auto report) {
        return [widget, &rows, report] {
            if (const std::string id = rowID(rows, widget); !id.empty())
                report(id);
        };
    };
    QObject::connect(widget, &HoverRow::entered, owner,
                     forward([owner, hovered](const std::string& id) { (owner->*hovered)(id, true); }));
    QObject::connect(widget, &HoverRow::left, owner,
                     forward([owner, hovered](const std::string& id) { (owner->*hovered)(id, false); }));
    QObject::connect(widget, &HoverRow::clicked, owner,
                     forward([owner, clicked](const std::string& id) { (owner->*clicked)(id); }));
}

template <typename Row>
const Row* findRow(const std::vector<Row>& rows, const std::string& id) {
    for (const Row& row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// A row whose context menu offers actions of its owner.
class MenuRow : public HoverRow {
public:
    std::function<void(QMenu&)> fillMenu;
    ShareBar* bar = nullptr;

protected:
    // The share bar lies 7 points in from both sides, 3 points above the bottom edge.
    void resizeEvent(QResizeEvent* event) override {
        HoverRow::resizeEvent(event);
        if (bar)
            bar->setGeometry(7, height() - 5, std::max(0, width() - 14), 2);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!fillMenu)
            return;
        // A popup, not a nested event loop: the row may be rebuilt while the menu is open.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        fillMenu(*menu);
        menu->popup(event->globalPos());
    }
};


// The mark of a selected recommendation: a 3 by 29 point capsule in the group's colour, at the
// row's leading edge, vertically centred.
class SelectionBar final : public QWidget {
public:
    SelectionBar(ThemeColor colour, QWidget* row) : QWidget(row), colour_(colour) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, (row->height() - 29) / 2, 3, 29);
    }
    void setColour(const ThemeColor& colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::capsule(QRectF(rect())), colour_.resolved());
    }

private:
    ThemeColor colour_;
};

// A large file's kind: its symbol on a 22-point rounded tile of the soft accent, which deepens,
// as the symbol takes the accent, under the pointer.
class KindTile final : public SymbolIcon {
public:
    explicit KindTile(const QString& symbol) : SymbolIcon(symbol, 12, Theme::secondary(), QFont::Normal, 22) {}
    void setHovered(bool hovered) {
        if (hovered == hovered_) return;
        hovered_ = hovered;
        setColour(hovered ? Theme::accent() : Theme::secondary());
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF tile(QRectF(rect()).center() - QPointF(11, 11), QSizeF(22, 22));
            painter.fillPath(Painting::roundedRect(tile, 6), Painting::withOpacity(Theme::accentSoft(), hovered_ ? 0.8 : 0.3));
        }
        SymbolIcon::paintEvent(event);
    }

private:
    bool hovered_ = false;
};

}  // namespace

std::vector<FontStyle> sidebarSectionFonts() {
    return {{12, QFont::DemiBold},  // a recommendation's title and size
            {10, QFont::Normal, FontDesign::monospaced},  // its subtitle, a file's path
            {11, QFont::DemiBold},  // a group's pill and title, a file's size
            {9, QFont::Medium},  // the selection count
            {11, QFont::Medium},  // a group's size
            {12, QFont::Medium},  // a file's name
            {10, QFont::DemiBold},  // the file count
            {10}};  // the size threshold
}

SelectionRing::SelectionRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(17, 17);
    AccessibleItems::setHidden(this);
}

void SelectionRing::setEnvironment(const ViewEnvironment& environment) {
    if (!motion_)
        motion_ = new MotionValues(this, environment);
}

void SelectionRing::setRing(double fraction, const ThemeColor& colour) {
    fraction_ = fraction;
    colour_ = colour;
    if (motion_)
        motion_->set("fraction", fraction, Animation::house(0.24));
    update();
}

double SelectionRing::shownFraction() const { return motion_ ? motion_->value("fraction", fraction_) : fraction_; }

DisclosureChevron::DisclosureChevron(const ViewEnvironment& environment, QWidget* parent)
    : SymbolIcon(QStringLiteral("chevron.down"), 9, Theme::secondary(), QFont::DemiBold, 12, parent),
      motion_(new MotionValues(this, environment)) {}

void DisclosureChevron::setExpanded(bool expanded) {
    motion_->set("turn", expanded ? 0 : 90, Animation::house(0.2));
    update();
}

double DisclosureChevron::turn() const { return motion_->value("turn"); }

void DisclosureChevron::paintEvent(QPaintEvent* event) {
    // Down turned towards the trailing side: anticlockwise left to right, clockwise right to left.
    rotation_ = layoutDirection() == Qt::RightToLeft ? turn() : -turn();
    SymbolIcon::paintEvent(event);
}

RowStack::RowStack(const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), rows_(stack(this, 0)), motion_(new MotionValues(this, environment)) {
    motion_->setFrameHook([this] { apply(); });
}

void RowStack::setOpen(bool open) {
    open_ = open;
    if (open) {
        // Rows still closing from before give way to the new ones.
        for (QWidget* widget : std::exchange(leaving_, {}))
            widget->deleteLater();
    }
    motion_->set("open", open ? 1 : 0, Animation::house(0.2));
}

void RowStack::letGo(const std::vector<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setEnabled(false);
        QObject::disconnect(widget, nullptr, parent(), nullptr);
        for (QObject* child : widget->findChildren<QObject*>())
            QObject::disconnect(child, nullptr, parent(), nullptr);
        leaving_.push_back(widget);
    }
}

double RowStack::openness() const { return motion_->value("open", open_ ? 1 : 0); }

void RowStack::apply() {
    const double open = std::clamp(openness(), 0.0, 1.0);
    if (!motion_->isAnimating()) {
        setMaximumHeight(open_ ? QWIDGETSIZE_MAX : 0);
        if (!open_) {
            for (QWidget* widget : std::exchange(leaving_, {})) {
                widget->hide();
                widget->deleteLater();
            }
        }
        return;
    }
    setMaximumHeight(static_cast<int>(std::round(open * rows_->sizeHint().height())));
}

void SelectionRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen track(Painting::withOpacity(colour_.resolved(), 0.2), 2, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);
    const double fraction = std::min(shownFraction(), 1.0);
    if (fraction <= 0)
        return;
    StatusViewPainting::strokeArc(painter, circle.center(), circle.width() / 2, 0, fraction, 2,
                                  colour_.resolved(), Qt::RoundCap);
}

RecommendationSection::RecommendationSection(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* layout = stack(this, 0);
    header_ = new HoverRow;
    header_->setSeparator(false);
    header_->setCursor(Qt::PointingHandCursor);
    ring_ = new SelectionRing;
    count_ = new TextLine(QString(), {9, QFont::Medium}, Theme::secondary(), Qt::ElideRight);
    count_->setKeepsWidth(true);
    size_ = new TextLine(QString(), {11, QFont::Medium}, Theme::secondary());
    size_->setKeepsWidth(true);
    disclosure_ = new DisclosureChevron(environment_);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    headerLayout->setSpacing(7);
    headerLayout->addWidget(ring_);
    pill_ = new Pill(QString(), {11, QFont::DemiBold}, Theme::reclaim(), Theme::reclaim(), 0.13, 9, 4);
    headerLayout->addWidget(pill_);
    headerLayout->addWidget(count_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(size_);
    headerLayout->addWidget(disclosure_);
    header_->setObjectName(QStringLiteral("header"));
    connect(header_, &HoverRow::clicked, this, &RecommendationSection::toggleExpanded);
    ring_->setEnvironment(environment_);
    layout->addWidget(header_);
    rowStack_ = new RowStack(environment_, this);
    layout->addWidget(rowStack_);
    setVisible(false);
}

ThemeColor RecommendationSection::groupColour() const {
    return kind_ == RecommendationKind::safe ? Theme::reclaim() : Theme::review();
}

const Recommendation* RecommendationSection::item(const std::string& id) const { return findRecord(items_, id); }

void RecommendationSection::setInputs(const QString& title, int64_t bytes, RecommendationKind kind,
                                      const std::vector<Recommendation>& items,
                                      const std::set<std::string>& selectedIDs, bool isExpanded) {
    // A hovered row that goes away (new list, or the group collapsed by its owner) ends its
    // hover, as when the pointer leaves it.
    const std::optional<Recommendation> ended = hoverEndedByNewRows(hover_, items_, items, isExpanded);

    const bool sameRows = items.size() == items_.size() &&
                          std::equal(items.begin(), items.end(), items_.begin(), [](const auto& a, const auto& b) {
                              return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle &&
                                     a.bytes == b.bytes;
                          });
    const bool rebuild = !sameRows || kind != kind_ || isExpanded != isExpanded_;
    title_ = title;
    bytes_ = bytes;
    kind_ = kind;
    items_ = items;
    selectedIDs_ = selectedIDs;
    isExpanded_ = isExpanded;
    if (rebuild)
        rebuildRows();
    refreshStates();
    if (ended)
        emit hoverChanged(*ended, false);
    settleHover(hover_, rows_, items_, [this] { refreshStates(); },
                [this](const Recommendation& item, bool in) { emit hoverChanged(item, in); });
}

void RecommendationSection::setInputs(RecommendationKind kind, int64_t bytes, const DiskMapState::Map& map,
                                      const DiskMapState::Selection& selection, bool isExpanded) {
    std::vector<Recommendation> items;
    std::copy_if(map.recommendations.begin(), map.recommendations.end(), std::back_inserter(items),
                 [kind](const Recommendation& item) { return item.kind == kind; });
    setInputs(text(::title(kind)), bytes, kind, items, selection.selectedIDs, isExpanded);
}

void RecommendationSection::rebuildRows() {
    showInRows(rows_, *rowStack_, isExpanded_, items_, [this] { return makeRow(); },
               [this](Row& row, const Recommendation& item) { showItem(row, item); });
}

RecommendationSection::Row RecommendationSection::makeRow() {
    Row row;
    auto* widget = new HoverRow;
    widget->setEnvironment(environment_);
    widget->setFixedHeight(48);
    widget->setCursor(Qt::PointingHandCursor);
    auto* check = new QCheckBox;
    auto* texts = new QWidget;
    auto* textLayout = stack(texts, 2);
    textLayout->addStretch(1);
    row.title = new TextLine(QString(), {12, QFont::DemiBold}, Theme::ink());
    row.subtitle = new TextLine(QString(), {10, QFont::Normal, FontDesign::monospaced}, Theme::secondary());
    textLayout->addWidget(row.title);
    textLayout->addWidget(row.subtitle);
    textLayout->addStretch(1);
    row.size = new TextLine(QString(), {12, QFont::DemiBold}, Theme::ink());
    row.size->setKeepsWidth(true);
    auto* arrow = new SymbolIcon(QStringLiteral("chevron.right"), 9, Theme::secondary(), QFont::Bold, 12);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(7, 0, 7, 0);
    layout->setSpacing(10);
    layout->addWidget(check);
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    body->addWidget(texts, 1);
    body->addWidget(row.size);
    body->addWidget(arrow);
    layout->addLayout(body, 1);
    connect(check, &QCheckBox::toggled, this, [this, widget](bool on) {
        if (const std::string id = rowID(rows_, widget); !id.empty())
            setChecked(id, on);
    });
    connectRowReports(this, widget, rows_, &RecommendationSection::rowHovered, &RecommendationSection::rowClicked);
    rowStack_->rows()->addWidget(widget);
    row.widget = widget;
    row.checkBox = check;
    row.chevron = arrow;
    row.selectionBar = new SelectionBar(groupColour(), widget);
    return row;
}

void RecommendationSection::showItem(Row& row, const Recommendation& recommendation) {
    const bool isSelected = selectedIDs_.count(recommendation.id) > 0;
    if (row.id != recommendation.id) {
        // Another record's row starts untinted, as a new one.
        if (!row.id.empty())
            row.widget->setBackground(groupColour(), 0, 7, Animation::none());
        row.id = recommendation.id;
        row.wasSelected = isSelected;
    }
    row.widget->setObjectName(QString::fromStdString(row.id));
    AccessibleNames::setName(
        row.checkBox, PlainText::spoken(PlainText::forLabel(
                          text(SidebarRules::checkboxAccessibilityLabel(recommendation.title, kind_)))));
    row.title->setText(name(recommendation.title));
    // The app's own words (a count, a reason), read as words.
    row.subtitle->setText(text(SidebarRules::rowSubtitle(recommendation)));
    row.checkBox->setEnabled(!recommendation.noTrash);
    PlainText::setToolTip(row.checkBox,
                          recommendation.noTrash ? text(recommendation.noTrash.sentence()) : QString());
    const QString size = text(SizeText::string(recommendation.bytes));
    row.size->setText(size);
    PlainText::setToolTip(row.widget, QStringLiteral("Inspect ") + name(recommendation.title));
    AccessibleNames::setName(row.widget, PlainText::spoken(PlainText::forLabel(QStringLiteral("Inspect ") +
                                                                               name(recommendation.title) +
                                                                               QStringLiteral(", ") + size)));
    AccessibleNames::setDescription(row.widget,
                                    PlainText::spoken(text(SidebarRules::inspectAccessibilityHint(kind_))));
    static_cast<SelectionBar*>(row.selectionBar)->setColour(groupColour());
    row.selectionBar->setVisible(isSelected);
}

void RecommendationSection::refreshStates() {
    setVisible(!items_.empty());
    const ThemeColor colour = groupColour();
    const int selected = SidebarRules::selectedCount(items_, selectedIDs_);
    const int count = static_cast<int>(items_.size());
    ring_->setRing(SidebarRules::ringFraction(selected, count), colour);
    pill_->setText(PlainText::fromName(title_));
    pill_->setColours(colour, colour);
    count_->setText(text(SidebarRules::selectionCountText(selected, count)));
    size_->setText(text(SizeText::string(bytes_)));
    disclosure_->setExpanded(isExpanded_);
    AccessibleNames::setName(
        header_, PlainText::spoken(PlainText::forLabel(text(
                     SidebarRules::groupAccessibilityLabel(title_.toStdString(), bytes_, selected, count)))));
    AccessibleNames::setDescription(
        header_, isExpanded_ ? QStringLiteral("Collapse this group") : QStringLiteral("Expand this group"));
    for (Row& row : rows_) {
        const bool isSelected = selectedIDs_.count(row.id) > 0;
        const bool isHovered = hover_.hovered() == row.id;
        {
            QSignalBlocker blocker(row.checkBox);
            row.checkBox->setChecked(isSelected);
        }
        // A change of selection tints over 0.18 s, a change of hover over 0.12 s.
        const Animation tint = Animation::house(isSelected != row.wasSelected ? 0.18 : 0.12);
        row.wasSelected = isSelected;
        row.widget->setBackground(colour, SidebarRules::rowBackgroundOpacity(isSelected, isHovered), 7, tint);
        row.chevron->setColour(isHovered ? colour : Theme::secondary());
        // The path reads on the row's strongest tint, as it is while selected and hovered.
        row.subtitle->setColour(
            Theme::secondary().asSmallTextOnTint(colour.withOpacity(SidebarRules::rowBackgroundOpacity(true, true))));
        row.selectionBar->setVisible(isSelected);
    }
}

void RecommendationSection::setChecked(const std::string& id, bool checked) {
    if (checked)
        selectedIDs_.insert(id);
    else
        selectedIDs_.erase(id);
    refreshStates();
    emit selectedIDsChanged(selectedIDs_);
}

void RecommendationSection::rowHovered(const std::string& id, bool entered) {
    followHover(hover_, items_, id, entered, [this] { refreshStates(); },
                [this](const Recommendation& item, bool in) { emit hoverChanged(item, in); });
}

void RecommendationSection::rowClicked(const std::string& id) {
    const Recommendation* clicked = item(id);
    if (!clicked)
        return;
    const Recommendation copy = *clicked;
    emit hoverChanged(copy, false);
    hover_.leave();
    refreshStates();
    emit inspectRequested(copy);
}

void RecommendationSection::toggleExpanded() {
    if (const auto ended = hoverEndedByCollapse(hover_, items_, isExpanded_))
        emit hoverChanged(*ended, false);
    isExpanded_ = !isExpanded_;
    rebuildRows();
    refreshStates();
    emit expandedChanged(isExpanded_);
}

QCheckBox* RecommendationSection::checkBox(const std::string& id) const {
    const Row* found = findRow(rows_, id);
    return found ? found->checkBox : nullptr;
}

HoverRow* RecommendationSection::row(const std::string& id) const {
    const Row* found = findRow(rows_, id);
    return found ? found->widget : nullptr;
}

QString RecommendationSection::selectionText() const { return count_->text(); }
double RecommendationSection::ringFraction() const { return ring_->fraction(); }

ShareBar::ShareBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(2);
}

void ShareBar::setEnvironment(const ViewEnvironment& environment) {
    if (!motion_)
        motion_ = new MotionValues(this, environment);
}

void ShareBar::setShare(double share, bool hovered) {
    share_ = share;
    hovered_ = hovered;
    if (motion_)
        motion_->set("share", share, Animation::house(0.22));
    update();
}

void ShareBar::restart() {
    if (motion_)
        motion_->clear();
}

double ShareBar::shownShare() const { return motion_ ? motion_->value("share", share_) : share_; }

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(rect()), Painting::withOpacity(Theme::border().resolved(), 0.7));
    const QRectF filled(0, 0, width() * std::max(shownShare(), 0.0), height());
    if (filled.width() > 0)
        painter.fillPath(Painting::capsule(filled),
                         Painting::withOpacity(Theme::accent().resolved(), hovered_ ? 0.85 : 0.5));
}

LargeFileSection::LargeFileSection(FileManagerHandOff& fileManager, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), fileManager_(fileManager), environment_(environment) {
    auto* layout = stack(this, 0);
    header_ = new HoverRow;
    header_->setCursor(Qt::PointingHandCursor);
    header_->setSeparator(false);
    header_->setObjectName(QStringLiteral("header"));
    title_ = new TextLine(QString(), {11, QFont::DemiBold}, Theme::ink(), Qt::ElideRight);
    title_->setKeepsWidth(true);
    count_ = new TextLine(QString(), {10, QFont::DemiBold}, Theme::accent());
    count_->setKeepsWidth(true);
    auto* threshold = new TextLine(QStringLiteral("100 MB and larger"), {10}, Theme::secondary(), Qt::ElideRight);
    disclosure_ = new DisclosureChevron(environment_);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 17, 0, 7);
    headerLayout->setSpacing(7);
    headerLayout->addWidget(title_);
    headerLayout->addWidget(count_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(threshold);
    headerLayout->addWidget(disclosure_);
    connect(header_, &HoverRow::clicked, this, &LargeFileSection::toggleExpanded);
    // The line over the header.
    auto* line = new Panel(Theme::border(), 1, 0);
    line->setFixedHeight(1);
    layout->addWidget(line);
    layout->addWidget(header_);
    rowStack_ = new RowStack(environment_, this);
    layout->addWidget(rowStack_);
}

const LargeFile* LargeFileSection::file(const std::string& path) const { return findRecord(files_, path); }

void LargeFileSection::setInputs(const std::vector<LargeFile>& files, bool isPartial, bool isExpanded) {
    const std::optional<LargeFile> ended = hoverEndedByNewRows(hover_, files_, files, isExpanded);
    const bool sameRows = files.size() == files_.size() &&
                          std::equal(files.begin(), files.end(), files_.begin(), [](const auto& a, const auto& b) {
                              return a.path == b.path;
                          });
    const bool rebuild = !sameRows || isExpanded != isExpanded_;
    files_ = files;
    isPartial_ = isPartial;
    isExpanded_ = isExpanded;
    if (rebuild)
        rebuildRows();
    refreshStates();
    if (ended)
        emit hoverChanged(*ended, false);
    settleHover(hover_, rows_, files_, [this] { refreshStates(); },
                [this](const LargeFile& file, bool in) { emit hoverChanged(file, in); });
}

void LargeFileSection::setInputs(const DiskMapState::Map& map, const DiskMapState::ScanActivity& activity,
                                 bool isExpanded) {
    if (map.snapshot)
        setInputs(map.snapshot->largestFiles, false, isExpanded);
    else
        setInputs(activity.scanPreview.largestFiles, true, isExpanded);
}

void LargeFileSection::rebuildRows() {
    showInRows(rows_, *rowStack_, isExpanded_, files_, [this] { return makeRow(); },
               [this](Row& row, const LargeFile& file) { showFile(row, file.path); });
}

LargeFileSection::Row LargeFileSection::makeRow() {
    Row row;
    auto* widget = new MenuRow;
    widget->setEnvironment(environment_);
    widget->setFixedHeight(47);
    widget->setCursor(Qt::PointingHandCursor);
    row.icon = new KindTile(QString());
    auto* texts = new QWidget;
    auto* textLayout = stack(texts, 2);
    textLayout->addStretch(1);
    row.name = new TextLine(QString(), {12, QFont::Medium}, Theme::ink(), Qt::ElideRight);
    row.path = new TextLine(QString(), {10, QFont::Normal, FontDesign::monospaced}, Theme::secondary());
    textLayout->addWidget(row.name);
    textLayout->addWidget(row.path);
    textLayout->addStretch(1);
    row.size = new TextLine(QString(), {11, QFont::DemiBold}, Theme::ink());
    row.size->setKeepsWidth(true);
    auto* arrow = new NudgedIcon(environment_, QStringLiteral("arrow.up.forward.square"), 10, Theme::secondary());
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(7, 0, 7, 0);
    layout->setSpacing(9);
    layout->addWidget(row.icon);
    layout->addWidget(texts, 1);
    layout->addSpacing(5);
    layout->addWidget(row.size);
    layout->addWidget(arrow);
    auto* bar = new ShareBar(widget);
    bar->setEnvironment(environment_);
    widget->bar = bar;
    // The menu acts on the file the row shows when it opens.
    widget->fillMenu = [this, widget](QMenu& menu) {
        const std::string path = rowID(rows_, widget);
        connect(PlainText::addMenuAction(&menu, QStringLiteral("Copy path")), &QAction::triggered, this,
                [this, path] { copyPath(path); });
        connect(PlainText::addMenuAction(&menu, PlatformWords::text(PlatformWords::kShowInFileManager)),
                &QAction::triggered, this, [this, path] { revealFile(path); });
    };
    connectRowReports(this, widget, rows_, &LargeFileSection::rowHovered, &LargeFileSection::rowClicked);
    rowStack_->rows()->addWidget(widget);
    row.widget = widget;
    row.arrow = arrow;
    row.bar = bar;
    row.motion = arrow->motion();
    return row;
}

void LargeFileSection::showFile(Row& row, const std::string& path) {
    if (row.id != path && !row.id.empty()) {
        // Another file's row starts from rest: no share or nudge carried over from the last one.
        row.bar->restart();
        row.motion->clear();
    }
    row.id = path;
    row.widget->setObjectName(QString::fromStdString(path));
    row.icon->setSymbol(text(SidebarRules::fileKindSymbol(path)));
    row.name->setText(name(Paths::lastComponent(path)));
    row.path->setText(name(path));
    PlainText::setToolTip(row.widget, PlatformWords::text(PlatformWords::kShowNamedLead) + name(path) +
                                          PlatformWords::text(PlatformWords::kShowNamedMovedTail));
}

void LargeFileSection::refreshStates() {
    title_->setText(text(SidebarRules::largeFilesTitle(isPartial_)));
    count_->setText(QString::number(files_.size()));
    disclosure_->setExpanded(isExpanded_);
    AccessibleNames::setName(header_, PlainText::spoken(text(SidebarRules::largeFilesAccessibilityLabel(
                                          static_cast<int>(files_.size()), isExpanded_))));
    std::vector<int64_t> sizes;
    for (const LargeFile& candidate : files_)
        sizes.push_back(candidate.bytes);
    const int64_t largest = SidebarRules::largestSize(sizes);
    for (Row& row : rows_) {
        const bool hovered = hover_.hovered() == row.id;
        const LargeFile* rowFile = file(row.id);
        row.widget->setBackground(Theme::accentSoft(), hovered ? 0.42 : 0, 7, Animation::house(0.14));
        static_cast<KindTile*>(row.icon)->setHovered(hovered);
        row.arrow->setColour(hovered ? Theme::accent() : Theme::secondary());
        // The arrow leans towards the file on hover; it stays put under reduce motion.
        row.motion->set("nudge", hovered && !row.motion->reduceMotion() ? 2 : 0, Animation::house(0.14));
        row.bar->setShare(rowFile ? SidebarRules::sizeShare(rowFile->bytes, largest) : 0, hovered);
        // A file that grew or shrank keeps its row; its size and bar follow.
        const QString size = text(SizeText::string(rowFile ? rowFile->bytes : 0));
        row.size->setText(size);
        AccessibleNames::setName(
            row.widget,
            PlainText::spoken(PlainText::forLabel(
                PlatformWords::text(PlatformWords::kShowNamedLead) + name(Paths::lastComponent(row.id)) +
                QStringLiteral(", ") + size + PlatformWords::text(PlatformWords::kShowNamedSizedTail))));
    }
}

void LargeFileSection::rowHovered(const std::string& path, bool entered) {
    followHover(hover_, files_, path, entered, [this] { refreshStates(); },
                [this](const LargeFile& file, bool in) { emit hoverChanged(file, in); });
}

void LargeFileSection::rowClicked(const std::string& path) {
    const LargeFile* clicked = file(path);
    if (!clicked)
        return;
    emit hoverChanged(*clicked, false);
    hover_.leave();
    refreshStates();
    FinderActions::reveal(path, fileManager_);
}

void LargeFileSection::copyPath(const std::string& path) { environment_.clipboardToUse().setPlainText(path); }

void LargeFileSection::revealFile(const std::string& path) { FinderActions::reveal(path, fileManager_); }

void LargeFileSection::toggleExpanded() {
    if (const auto ended = hoverEndedByCollapse(hover_, files_, isExpanded_))
        emit hoverChanged(*ended, false);
    isExpanded_ = !isExpanded_;
    rebuildRows();
    refreshStates();
    emit expandedChanged(isExpanded_);
}

HoverRow* LargeFileSection::row(const std::string& path) const {
    const Row* found = findRow(rows_, path);
    return found ? found->widget : nullptr;
}

double LargeFileSection::arrowNudge(const std::string& path) const {
    const Row* found = findRow(rows_, path);
    return found ? found->motion->value("nudge") : 0;
}

QString LargeFileSection::titleText() const { return title_->text(); }

double LargeFileSection::share(const std::string& path) const {
    const Row* found = findRow(rows_, path);
    return found ? found->bar->share() : 0;
}
