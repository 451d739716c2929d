#include "ToolWindows/AIStorage/AIStorageGroupList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ItemNumbers.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

namespace Rules = AIStorageViewRules;
using Part = AIStorageGroupList::Part;

namespace {

constexpr double kHeaderHeight = 58;  // 12 + the 34-point tile + 12
constexpr double kInset = 14;
constexpr double kRowLeading = 58;
constexpr double kRowPadding = 9;
constexpr double kMarkWidth = 20;
constexpr double kGap = 10;
constexpr double kTitleGap = 7;
constexpr double kLineGap = 3;
constexpr double kRevealSide = 24;
constexpr double kSymbolBox = 14;
constexpr int kParts = 6;

QColor colour(Rules::Tone tone) {
    switch (tone) {
        case Rules::Tone::ink:
            return Theme::ink().resolved();
        case Rules::Tone::secondary:
            return Theme::secondary().resolved();
        case Rules::Tone::review:
            return Theme::review().resolved();
        case Rules::Tone::accent:
            return Theme::accent().resolved();
        case Rules::Tone::reclaim:
            return Theme::reclaim().resolved();
    }
    return Theme::ink().resolved();
}

// A status line's colour: the tones as small text.
QColor statusColour(Rules::Tone tone) {
    if (tone == Rules::Tone::review) return Theme::reviewText().resolved();
    if (tone == Rules::Tone::reclaim) return Theme::reclaimText().resolved();
    return colour(tone);
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

struct Fonts {
    QFont name = ViewFonts::font(14, QFont::DemiBold, FontDesign::rounded);
    QFont total = ViewFonts::font(14, QFont::Bold, FontDesign::rounded, true);
    QFont label = ViewFonts::font(12, QFont::Medium);
    QFont badge = ViewFonts::font(10, QFont::Medium);
    QFont path = ViewFonts::font(10, QFont::Normal, FontDesign::monospaced);
    QFont status = ViewFonts::font(11, QFont::DemiBold, FontDesign::standard, true);
    QFont button = ViewFonts::font(11);
    double titleHeight = std::max(QFontMetricsF(label).height(), QFontMetricsF(badge).height() + 4);
    double pathHeight = QFontMetricsF(path).height();
    double rowHeight = std::ceil(kRowPadding + titleHeight + kLineGap + pathHeight + kRowPadding);
};

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

double advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Where the parts of one row lie, in card coordinates, for a card `width` wide.
struct RowGeometry {
    QRectF row;
    QRectF mark;
    QRectF trailing;
    QRectF status;
    QRectF titleLine;
    QRectF label;
    QRectF badge;
    QRectF added;
    QRectF warning;
    QRectF nested;
    QRectF path;
    QString shownLabel;
    QString shownPath;
};

RowGeometry layOutRow(const AIStorageCardRow& cardRow, size_t index, double width) {
    const Fonts& f = fonts();
    RowGeometry g;
    const double top = kHeaderHeight + static_cast<double>(index) * (1 + f.rowHeight) + 1;
    g.row = QRectF(0, top, width, f.rowHeight);
    const double middle = top + f.rowHeight / 2;
    g.mark = QRectF(kRowLeading, middle - kMarkWidth / 2, kMarkWidth, kMarkWidth);

    const Rules::Row& row = cardRow.row;
    if (row.trailing == Rules::Trailing::replace) {
        const double w = advance(f.button, QString::fromUtf8(Rules::kReplace)) + 16;
        g.trailing = QRectF(width - kInset - w, middle - 11, w, 22);
    } else {
        g.trailing = QRectF(width - kInset - kRevealSide, middle - kRevealSide / 2, kRevealSide, kRevealSide);
    }
    const double statusWidth = std::ceil(advance(f.status, text(row.status)));
    g.status = QRectF(g.trailing.left() - kGap - statusWidth, top, statusWidth, f.rowHeight);

    const double left = kRowLeading + kMarkWidth + kGap;
    const double right = std::max(left, g.status.left() - kGap);
    const double columnWidth = right - left;
    g.titleLine = QRectF(left, top + kRowPadding, columnWidth, f.titleHeight);
    g.path = QRectF(left, g.titleLine.bottom() + kLineGap, columnWidth, f.pathHeight);

    // The badges keep their width; the label takes what is left and is shortened at its end.
    const QString kind = text(std::string(title(cardRow.location.kind)));
    const double badgeWidth = advance(f.badge, kind) + 12;
    double badges = kTitleGap + badgeWidth;
    const double addedWidth = row.added ? advance(f.badge, QString::fromUtf8(Rules::kAdded)) : 0;
    if (row.added) badges += kTitleGap + addedWidth;
    if (row.warningHelp) badges += kTitleGap + kSymbolBox;
    if (row.nested) badges += kTitleGap + kSymbolBox;
    const QString label = PlainText::fromBytes(cardRow.location.label);
    const double labelWidth = std::max(0.0, std::min(advance(f.label, label), columnWidth - badges));
    g.shownLabel = ViewFonts::elided(label, f.label, labelWidth + 1, Qt::ElideRight);
    g.label = QRectF(left, g.titleLine.top(), labelWidth, f.titleHeight);
    double x = g.label.right() + kTitleGap;
    const double lineMiddle = g.titleLine.center().y();
    const double badgeHeight = QFontMetricsF(f.badge).height() + 4;
    g.badge = QRectF(x, lineMiddle - badgeHeight / 2, badgeWidth, badgeHeight);
    x = g.badge.right() + kTitleGap;
    if (row.added) {
        g.added = QRectF(x, g.titleLine.top(), addedWidth, f.titleHeight);
        x = g.added.right() + kTitleGap;
    }
    if (row.warningHelp) {
        g.warning = QRectF(x, lineMiddle - kSymbolBox / 2, kSymbolBox, kSymbolBox);
        x = g.warning.right() + kTitleGap;
    }
    if (row.nested) g.nested = QRectF(x, lineMiddle - kSymbolBox / 2, kSymbolBox, kSymbolBox);

    g.shownPath = ViewFonts::elidedMiddle(PlainText::fromBytes(cardRow.displayPath), f.path, columnWidth);
    return g;
}

QRectF partOf(const RowGeometry& g, Part part) {
    switch (part) {
        case Part::body:
            return g.row;
        case Part::mark:
            return g.mark;
        case Part::trailing:
            return g.trailing;
        case Part::path:
            return QRectF(g.path.topLeft(), QSizeF(std::min(g.path.width(), advance(fonts().path, g.shownPath)),
                                                  g.path.height()));
        case Part::warning:
            return g.warning;
        case Part::nested:
            return g.nested;
    }
    return {};
}

}  // namespace

// Paints the cards; region 1 + number × 6 + part is a part of a location's row, by the location's
// own number (ItemNumbers) rather than its row, so that a held region stays with its location
// whatever the order of the rows. Nothing answers on the header.
class AIStorageGroupList::Delegate : public PaintedRowDelegate {
public:
    explicit Delegate(const std::vector<AIStorageCard>& cards) : cards_(cards) {}

    int region(const AIStorageCardRow& row, Part part) const {
        return 1 + locationNumbers_.numberOf(row.location.path) * kParts + static_cast<int>(part);
    }
    // The row of card `index` and the part `region` stands for; none when the card no longer
    // shows its location.
    std::optional<std::pair<size_t, Part>> decode(int index, int region) const {
        if (region <= 0) return std::nullopt;
        const std::string* path = locationNumbers_.identityOf((region - 1) / kParts);
        if (!path) return std::nullopt;
        const std::vector<AIStorageCardRow>& rows = cards_[static_cast<size_t>(index)].rows;
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].location.path == *path) return std::pair{row, static_cast<Part>((region - 1) % kParts)};
        }
        return std::nullopt;
    }

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override {
        const AIStorageCard& card = cards_[static_cast<size_t>(index)];
        const Fonts& f = fonts();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        const double width = rect.width();
        const QPainterPath shape = Painting::roundedRect(QRectF(0, 0, width, rect.height()), 14);
        painter.fillPath(shape, Theme::surface().resolved());
        Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::border().resolved(), 0.7));

        // Header: tile, name, total.
        const QRectF tile(kInset, 12, 34, 34);
        painter.fillPath(Painting::roundedRect(tile, 10), Theme::accentSoft().resolved());
        const QString symbol = SymbolCatalog::contains(text(card.symbol)) ? text(card.symbol) : QStringLiteral("sparkles");
        const double box = 17 * 1.5;
        SymbolCatalog::paint(painter, QRectF(tile.center().x() - box / 2, tile.center().y() - box / 2, box, box), symbol,
                             Theme::accent().resolved());
        const QString total = text(SizeText::string(card.total, false));
        const double totalWidth = std::ceil(advance(f.total, total));
        painter.setPen(Theme::ink().resolved());
        painter.setFont(f.total);
        const QRectF totalRect(width - kInset - totalWidth, 0, totalWidth, kHeaderHeight);
        painter.drawText(totalRect, Qt::AlignVCenter | Qt::AlignRight, total);
        const double nameLeft = tile.right() + 10;
        painter.setFont(f.name);
        painter.drawText(QRectF(nameLeft, 0, std::max(0.0, totalRect.left() - 10 - nameLeft), kHeaderHeight),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         ViewFonts::elided(PlainText::fromBytes(card.name), f.name,
                                           std::max(0.0, totalRect.left() - 10 - nameLeft), Qt::ElideRight));

        for (size_t i = 0; i < card.rows.size(); ++i) {
            const RowGeometry g = layOutRow(card.rows[i], i, width);
            painter.fillRect(QRectF(kRowLeading, g.row.top() - 1, width - kRowLeading, 1),
                             Painting::withOpacity(Theme::border().resolved(), 0.55));
            paintLocation(painter, card.rows[i], g, state);
        }
    }

    void paintLocation(QPainter& painter, const AIStorageCardRow& cardRow, const RowGeometry& g,
                       const PaintedRowState& state) const {
        const Fonts& f = fonts();
        const Rules::Row& row = cardRow.row;
        const auto hovered = [&](Part part) { return state.hoveredRegion == region(cardRow, part); };
        const auto pressed = [&](Part part) { return state.pressedRegion == region(cardRow, part); };

        if (row.mark != Rules::LeadingMark::none) {
            const double points = row.mark == Rules::LeadingMark::select ? 17 : row.mark == Rules::LeadingMark::lock ? 16 : 12;
            const double box = std::min(kMarkWidth, points * 1.2);
            painter.save();
            if (row.mark == Rules::LeadingMark::select && !row.markEnabled) painter.setOpacity(0.4);
            else if (pressed(Part::mark)) painter.setOpacity(0.6);
            SymbolCatalog::paint(painter, QRectF(g.mark.center().x() - box / 2, g.mark.center().y() - box / 2, box, box),
                                 text(row.markSymbol), colour(row.markTone));
            painter.restore();
        }

        painter.setFont(f.label);
        painter.setPen(Theme::ink().resolved());
        painter.drawText(g.label.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, g.shownLabel);

        painter.fillPath(Painting::capsule(g.badge), Painting::withOpacity(Theme::accentSoft().resolved(), 0.72));
        painter.setFont(f.badge);
        painter.setPen(Theme::accent().resolved());
        painter.drawText(g.badge, Qt::AlignCenter, text(std::string(title(cardRow.location.kind))));
        if (row.added) {
            painter.setPen(Theme::reclaimText().resolved());
            painter.drawText(g.added.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromUtf8(Rules::kAdded));
        }
        if (row.warningHelp)
            SymbolCatalog::paint(painter, g.warning, QStringLiteral("exclamationmark.circle"), Theme::review().resolved());
        if (row.nested)
            SymbolCatalog::paint(painter, g.nested, QStringLiteral("square.on.square"), Theme::secondary().resolved());

        painter.setFont(f.path);
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(g.path, Qt::AlignVCenter | Qt::AlignLeft, g.shownPath);

        painter.setFont(f.status);
        painter.setPen(statusColour(row.statusTone));
        painter.drawText(g.status.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignRight, text(row.status));

        painter.save();
        if (pressed(Part::trailing)) painter.setOpacity(0.6);
        if (row.trailing == Rules::Trailing::replace) {
            const QPainterPath button = Painting::roundedRect(g.trailing, 6);
            QColor fill = Theme::surface().resolved();
            if (hovered(Part::trailing)) fill = Painting::blended(fill, Theme::ink().resolved(), 0.05);
            painter.fillPath(button, fill);
            Painting::strokeInside(painter, button, 1, Theme::border().resolved());
            painter.setFont(f.button);
            painter.setPen(Theme::ink().resolved());
            painter.drawText(g.trailing, Qt::AlignCenter, QString::fromUtf8(Rules::kReplace));
        } else {
            if (hovered(Part::trailing))
                painter.fillPath(Painting::roundedRect(g.trailing, 6),
                                 Painting::withOpacity(Theme::accentSoft().resolved(), 0.6));
            const double box = 11 * 1.5;
            SymbolCatalog::paint(painter,
                                 QRectF(g.trailing.center().x() - box / 2, g.trailing.center().y() - box / 2, box, box),
                                 QStringLiteral("arrow.up.right"), Theme::accent().resolved(), QFont::DemiBold);
        }
        painter.restore();
    }

    int regionAt(int index, const QPointF& point, const QSizeF& size) const override {
        const AIStorageCard& card = cards_[static_cast<size_t>(index)];
        const Fonts& f = fonts();
        if (point.y() < kHeaderHeight) return kNoRegion;
        const auto row = static_cast<size_t>((point.y() - kHeaderHeight) / (1 + f.rowHeight));
        if (row >= card.rows.size()) return kNoRegion;
        const RowGeometry g = layOutRow(card.rows[row], row, size.width());
        for (Part part : {Part::mark, Part::trailing, Part::warning, Part::nested, Part::path}) {
            if (partOf(g, part).contains(point)) return region(card.rows[row], part);
        }
        return region(card.rows[row], Part::body);
    }

    bool isRegionEnabled(int index, int region) const override {
        const std::optional<std::pair<size_t, Part>> decoded = decode(index, region);
        if (!decoded) return false;
        const auto [row, part] = *decoded;
        const Rules::Row& r = cards_[static_cast<size_t>(index)].rows[row].row;
        if (part == Part::mark) return r.mark == Rules::LeadingMark::select && r.markEnabled;
        return part == Part::trailing;
    }

    QString toolTip(int index, int region) const override {
        const std::optional<std::pair<size_t, Part>> decoded = decode(index, region);
        if (!decoded) return {};
        return partHelp(cards_[static_cast<size_t>(index)].rows[decoded->first], decoded->second);
    }

    static QString partHelp(const AIStorageCardRow& cardRow, Part part) {
        const Rules::Row& r = cardRow.row;
        switch (part) {
            case Part::mark:
                return text(r.markHelp);
            case Part::trailing:
                return text(r.trailingHelp);
            case Part::path:
                return PlainText::fromBytes(cardRow.location.path);
            case Part::warning:
                return r.warningHelp ? text(*r.warningHelp) : QString();
            case Part::nested:
                return r.nested ? QString::fromUtf8(Rules::kNestedHelp) : QString();
            case Part::body:
                return {};
        }
        return {};
    }

    // The card's name and total (read only), then a line per location: its selection button (or
    // its link or lock mark, read only), its texts and marks (read only) and its trailing button.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        const AIStorageCard& card = cards_[static_cast<size_t>(index)];
        std::vector<PaintedControl> controls;
        const auto add = [&](int region, int line, const QRectF& rect, QAccessible::Role role, const QString& label) {
            controls.push_back(PaintedControl::of(region, line, rect, role, label));
            return &controls.back();
        };
        const auto readOnly = [](PaintedControl* control) {
            control->focusable = false;
            control->item.pressable = false;
            return control;
        };
        PaintedControl* name = readOnly(add(0, 0, QRectF(0, 0, size.width(), kHeaderHeight), QAccessible::Heading,
                                            PlainText::fromBytes(card.name)));
        name->item.value = text(SizeText::string(card.total, false));
        name->item.hint = QString::number(card.rows.size()) + QStringLiteral(" locations");

        for (size_t i = 0; i < card.rows.size(); ++i) {
            const AIStorageCardRow& cardRow = card.rows[i];
            const Rules::Row& row = cardRow.row;
            const RowGeometry g = layOutRow(cardRow, i, size.width());
            const int line = static_cast<int>(i) + 1;
            // Named with the tool's name: every tool has its "Logs" and its "Cache".
            const QString label = PlainText::fromBytes(card.name) + QStringLiteral(" ") +
                                  PlainText::fromBytes(cardRow.location.label);
            const QString about = text(std::string(title(cardRow.location.kind))) + QStringLiteral(" \u00B7 ") +
                                  PlainText::fromBytes(cardRow.location.path);
            if (row.mark == Rules::LeadingMark::select) {
                PaintedControl* toggle = add(region(cardRow, Part::mark), line, g.mark.adjusted(-2, -2, 2, 2),
                                             QAccessible::CheckBox, label);
                toggle->radius = 12;
                toggle->item.hint = about;
                toggle->item.value = text(row.status);
                toggle->item.checkable = true;
                toggle->item.checked = row.markSymbol == "checkmark.circle.fill";
                toggle->item.disabled = !row.markEnabled;
                toggle->item.disabledReason = text(row.markDisabledReason);
                toggle->item.hasMenu = true;
            } else if (row.mark != Rules::LeadingMark::none) {
                readOnly(add(region(cardRow, Part::mark), line, g.mark, QAccessible::Graphic, text(row.markHelp)));
            }
            PaintedControl* texts = readOnly(add(region(cardRow, Part::body), line, g.titleLine.united(g.path),
                                                 QAccessible::StaticText, label));
            texts->item.value = text(row.status);
            texts->item.hint = about + (row.added ? QStringLiteral(". ") + QString::fromUtf8(Rules::kAdded) : QString());
            if (row.warningHelp)
                readOnly(add(region(cardRow, Part::warning), line, g.warning, QAccessible::Graphic, text(*row.warningHelp)));
            if (row.nested)
                readOnly(add(region(cardRow, Part::nested), line, g.nested, QAccessible::Graphic,
                             QString::fromUtf8(Rules::kNestedLabel)))
                    ->item.hint = QString::fromUtf8(Rules::kNestedHelp);
            const bool replace = row.trailing == Rules::Trailing::replace;
            PaintedControl* trailing =
                add(region(cardRow, Part::trailing), line, g.trailing, QAccessible::Button,
                    replace ? QString::fromUtf8(Rules::kReplace)
                            : PlatformWords::text(PlatformWords::kShowNamedLead) + label +
                                  PlatformWords::text(PlatformWords::kInFileManager));
            trailing->item.hint = replace ? text(row.trailingHelp) + QStringLiteral(": ") + label : about;
            trailing->item.hasMenu = true;
        }
        return controls;
    }

private:
    const std::vector<AIStorageCard>& cards_;
    mutable ItemNumbers locationNumbers_;  // by location path, for the list's life
};

AIStorageGroupList::AIStorageGroupList(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(std::make_unique<Delegate>(cards_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new PaintedRowList(*delegate_, environment, this);
    list_->setKeyboardNavigable(true);
    list_->setAccessibleName(QString::fromUtf8(Rules::kGroupListName));
    list_->setRowSpacing(10);
    list_->setContentMargins(QMarginsF(0, 0, 0, 8));
    layout->addWidget(list_);

    connect(list_, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) {
        const int index = list_->indexOf(id);
        if (index < 0) return;
        const std::optional<std::pair<size_t, Part>> decoded = delegate_->decode(index, region);
        if (!decoded) return;
        const auto [row, part] = *decoded;
        const AIStorageCardRow& cardRow = cards_[static_cast<size_t>(index)].rows[row];
        if (part == Part::mark) emit toggleRequested(cardRow.location.path);
        if (part == Part::trailing) {
            if (cardRow.row.trailing == Rules::Trailing::replace) emit replaceRequested(cardRow.location.path);
            else emit revealRequested(cardRow.location.path);
        }
    });
    // A location's menu: right click anywhere on its row, or the menu key on its buttons.
    connect(list_, &PaintedRowList::regionMenuRequested, this,
            [this](const std::string& id, int region, const QPoint& global) {
                const int index = list_->indexOf(id);
                if (index < 0) return;
                const std::optional<std::pair<size_t, Part>> decoded = delegate_->decode(index, region);
                if (decoded) emit menuRequested(cards_[static_cast<size_t>(index)].rows[decoded->first].location.path, global);
            });
}

AIStorageGroupList::~AIStorageGroupList() = default;

double AIStorageGroupList::cardHeight(size_t rows) {
    return kHeaderHeight + static_cast<double>(rows) * (1 + fonts().rowHeight);
}

void AIStorageGroupList::setCards(std::vector<AIStorageCard> cards) {
    cards_ = std::move(cards);
    std::vector<std::string> ids;
    std::vector<double> heights;
    ids.reserve(cards_.size());
    heights.reserve(cards_.size());
    for (const AIStorageCard& card : cards_) {
        ids.push_back(card.id);
        heights.push_back(cardHeight(card.rows.size()));
    }
    list_->setRows(std::move(ids), std::move(heights));
    list_->rowsChanged();
}

QRectF AIStorageGroupList::partRect(const std::string& path, Part part) const {
    for (size_t c = 0; c < cards_.size(); ++c) {
        const AIStorageCard& card = cards_[c];
        for (size_t r = 0; r < card.rows.size(); ++r) {
            if (card.rows[r].location.path != path) continue;
            const QRectF cardRect = list_->rowRect(static_cast<int>(c));
            const QRectF inCard = partOf(layOutRow(card.rows[r], r, cardRect.width()), part);
            if (inCard.isEmpty()) return {};
            return inCard.translated(cardRect.topLeft() + QPointF(list_->pos()));
        }
    }
    return {};
}

QString AIStorageGroupList::toolTip(const std::string& path, Part part) const {
    for (const AIStorageCard& card : cards_) {
        for (const AIStorageCardRow& row : card.rows) {
            if (row.location.path == path) return Delegate::partHelp(row, part);
        }
    }
    return {};
}
