#include "MainWindow/Details/PathListView.h"

#include "ViewKit/SheetParts.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/CopyFeedbackState.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

#include <QPainter>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

QFont pathFont() { return ViewFonts::font(11, QFont::Normal, FontDesign::monospaced); }
QFont detailFont() { return ViewFonts::font(10); }
QFont buttonFont() { return ViewFonts::font(11, QFont::Medium); }
QFont sizeFont() { return ViewFonts::font(11, QFont::Medium); }

}  // namespace

// Paints a path row; region 0 is the row body, region b + 1 the row's button b.
class PathListView::Delegate : public PaintedRowDelegate {
public:
    explicit Delegate(Style style) : style(std::move(style)) {}

    // The button's title, or "Copied" while its row's copy confirms.
    QString label(size_t row, int button) const {
        if (button == style.copyButton) {
            const auto found = copies.find(row);
            if (found != copies.end() && found->second->feedbackProgress() > 0.5)
                return QString::fromUtf8(CopyFeedbackButton::kCopiedText);
        }
        return style.buttons[button];
    }

    // Where button `button` lies in a row of `size`, in the row's coordinates. A copy button
    // keeps the width of its longer label, so the row does not shift when it confirms.
    QRectF buttonRect(const QSizeF& size, int button) const {
        const QFontMetricsF metrics(buttonFont());
        double right = size.width() - 10;
        for (int i = static_cast<int>(style.buttons.size()) - 1; i >= 0; --i) {
            double width = metrics.horizontalAdvance(style.buttons[i]) + 8;
            if (i == style.copyButton)
                width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(CopyFeedbackButton::kCopiedText)) + 8);
            const QRectF box(right - width, 0, width, size.height());
            if (i == button)
                return box;
            right -= width + 6;
        }
        return {};
    }

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override {
        const Row& row = rows[static_cast<size_t>(index)];
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        const QSizeF size = rect.size();
        if (const double shown = highlight->value(std::to_string(index)); shown > 0)
            painter.fillRect(QRectF(QPointF(), size),
                             Painting::withOpacity(Theme::accentSoft().resolved(), style.highlightOpacity * shown));
        // A rule between rows: below the last one lies the rounded foot of the list's panel.
        if (static_cast<size_t>(index) + 1 < rows.size())
            painter.fillRect(QRectF(0, size.height() - 1, size.width(), 1),
                             Painting::withOpacity(Theme::border().resolved(), 0.5));
        SymbolCatalog::paint(painter, QRectF(10, size.height() / 2 - 7, 14, 14), style.symbol,
                             Theme::secondary().resolved());
        painter.setFont(buttonFont());
        for (int b = 0; b < style.buttons.size(); ++b) {
            const bool hot = state.hoveredRegion == b + 1;
            painter.setPen(hot ? Theme::ink().resolved() : Theme::accent().resolved());
            painter.drawText(buttonRect(size, b), Qt::AlignCenter, label(static_cast<size_t>(index), b));
        }
        double right = style.buttons.isEmpty() ? size.width() - 10 : buttonRect(size, 0).left() - 8;
        if (!row.trailing.isEmpty()) {
            painter.setFont(sizeFont());
            painter.setPen(Theme::secondary().resolved());
            const double width = QFontMetricsF(sizeFont()).horizontalAdvance(row.trailing) + 1;
            painter.drawText(QRectF(right - width, 0, width, size.height()), Qt::AlignVCenter, row.trailing);
            right -= width + 10;
        }
        const double left = 38;
        const double textWidth = std::max(0.0, right - 8 - left);
        const double pathHeight = QFontMetricsF(pathFont()).height();
        const double detailHeight = row.detail.isEmpty() ? 0 : QFontMetricsF(detailFont()).height() + 2;
        const double top = size.height() / 2 - (pathHeight + detailHeight) / 2;
        painter.setFont(pathFont());
        painter.setPen(Theme::ink().resolved());
        painter.drawText(QRectF(left, top, textWidth, pathHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ViewFonts::elidedMiddle(SheetParts::name(row.path), pathFont(), textWidth));
        if (!row.detail.isEmpty()) {
            painter.setFont(detailFont());
            painter.setPen(Theme::secondary().resolved());
            painter.drawText(
                QRectF(left, top + pathHeight + 2, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                ViewFonts::elided(PlainText::forLabel(row.detail), detailFont(), textWidth, Qt::ElideRight));
        }
        painter.restore();
    }

    int regionAt(int, const QPointF& point, const QSizeF& size) const override {
        for (int b = 0; b < style.buttons.size(); ++b) {
            if (buttonRect(size, b).contains(point))
                return b + 1;
        }
        return kBodyRegion;
    }

    QString toolTip(int index, int region) const override {
        if (region > 0 && region <= style.buttonHelp.size())
            return style.buttonHelp[region - 1];
        return SheetParts::name(rows[static_cast<size_t>(index)].path);
    }

    AccessibleItem accessibleItem(int index) const override {
        AccessibleItem item;
        const Row& row = rows[static_cast<size_t>(index)];
        item.label = PlainText::forLabel(SheetParts::name(row.path));
        if (!row.trailing.isEmpty())
            item.value = row.trailing;
        item.hint = row.detail;
        return item;
    }

    // The path's texts (read only), then its buttons, each named with the path it acts on: the
    // keys stop at the buttons.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        if (style.buttons.isEmpty()) return {};
        const Row& row = rows[static_cast<size_t>(index)];
        PaintedControl texts;
        texts.region = kBodyRegion;
        texts.rect = QRectF(QPointF(), size);
        texts.focusable = false;
        texts.item = accessibleItem(index);
        texts.item.role = QAccessible::StaticText;
        texts.item.pressable = false;
        std::vector<PaintedControl> all{texts};
        const QString path = SheetParts::name(row.path);
        for (int b = 0; b < style.buttons.size(); ++b) {
            PaintedControl button = PaintedControl::of(b + 1, 0, buttonRect(size, b).adjusted(0, 6, 0, -6),
                                                       QAccessible::Button, label(static_cast<size_t>(index), b));
            button.item.value = PlainText::forLabel(path);
            if (b < style.buttonHelp.size()) button.item.hint = style.buttonHelp[b];
            all.push_back(std::move(button));
        }
        return all;
    }

    bool isAnimating() const override {
        for (const auto& [row, state] : copies) {
            if (state->isAnimating())
                return true;
        }
        return false;
    }

    Style style;
    std::vector<Row> rows;
    std::map<size_t, std::unique_ptr<CopyFeedbackState>> copies;  // rows copied from, by place
    MotionValues* highlight = nullptr;  // each row's highlight, by place
};

PathListView::PathListView(Style style, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(std::make_unique<Delegate>(std::move(style))), environment_(environment) {
    list_ = new PaintedRowList(*delegate_, environment, this);
    list_->setRowHeight(delegate_->style.rowHeight);
    // The keys stop at the rows' buttons, if they have any.
    list_->setKeyboardNavigable(!delegate_->style.buttons.isEmpty());
    // The highlight follows the pointer over 0.12 s (at once under reduce motion).
    delegate_->highlight = new MotionValues(list_, environment);
    connect(list_, &PaintedRowList::rowHovered, this, [this](const std::string& id, bool hovering) {
        delegate_->highlight->set(id, hovering ? 1 : 0, Animation::house(0.12), 0);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    connect(list_, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) {
        if (region <= 0)
            return;
        if (region - 1 == delegate_->style.copyButton)
            copyRow(static_cast<size_t>(std::stoul(id)));
        else
            emit buttonClicked(std::stoi(id), region - 1);
    });
    connect(list_, &PaintedRowList::rowContextMenuRequested, this,
            [this](const std::string& id, const QPoint& at) { emit contextMenuRequested(std::stoi(id), at); });
}

PathListView::~PathListView() = default;

void PathListView::copyRow(size_t row) {
    if (row >= delegate_->rows.size())
        return;
    auto& state = delegate_->copies[row];
    if (!state) {
        const std::string id = std::to_string(row);
        state = std::make_unique<CopyFeedbackState>(environment_.clipboardToUse(), environment_.viewTimeline(), this,
                                                    [this, id] { list_->rowsChanged({id}); });
    }
    state->press(delegate_->rows[row].path, {}, environment_.motionPreferences().reduceMotion());
    list_->rowsChanged({std::to_string(row)});
}

QString PathListView::buttonLabel(size_t row, int button) const { return delegate_->label(row, button); }

void PathListView::setRows(std::vector<Row> rows) {
    delegate_->copies.clear();
    delegate_->highlight->clear();
    delegate_->rows = std::move(rows);
    // Rows are known by their place: the same path may be listed twice.
    std::vector<std::string> ids;
    for (size_t i = 0; i < delegate_->rows.size(); ++i)
        ids.push_back(std::to_string(i));
    list_->clearHover();
    list_->setRows(std::move(ids));
    list_->rowsChanged();
    list_->setVisible(!delegate_->rows.empty());
    update();
}

void PathListView::setEmptyText(const QString& text) {
    emptyText_ = PlainText::forLabel(text);
    update();
}

const std::vector<PathListView::Row>& PathListView::rows() const { return delegate_->rows; }

double PathListView::highlight(size_t row) const { return delegate_->highlight->value(std::to_string(row)); }

std::optional<size_t> PathListView::hoveredRow() const {
    if (const auto& id = list_->hoveredRow())
        return static_cast<size_t>(std::stoul(*id));
    return std::nullopt;
}

void PathListView::paintEvent(QPaintEvent*) {
    if (!delegate_->rows.empty() || emptyText_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(Theme::secondary().resolved());
    painter.setFont(ViewFonts::font(12));
    painter.drawText(QRectF(rect()).adjusted(18, 18, -18, -18), Qt::AlignLeft | Qt::AlignTop, emptyText_);
}
