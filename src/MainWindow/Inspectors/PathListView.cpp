/*
 * Draws and hit-tests rows of equal height without a widget for each. A row's place follows from
 * its index, the row height and the scroll bar's value, and painting, clicks and tool tips share
 * the same row and button geometry, so a button reacts where it is drawn. New rows or a new size
 * recompute the scroll range, while pointer moves only change the hovered index and ask for a
 * repaint. Clicks and context menus leave as signals carrying indexes into the current rows.
 */
#include "MainWindow/Inspectors/PathListView.h"

#include "MainWindow/Inspectors/SheetParts.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {

QFont pathFont() { return ViewFonts::font(11, QFont::Normal, FontDesign::monospaced); }
QFont detailFont() { return ViewFonts::font(10); }
QFont buttonFont() { return ViewFonts::font(11, QFont::Medium); }

}  // namespace

PathListView::PathListView(Style style, QWidget* parent) : QAbstractScrollArea(parent), style_(std::move(style)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow a free pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

void PathListView::setRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    // The index belonged to the old rows and could now name another row or lie past the end; the
    // next pointer move sets it again.
    hovered_.reset();
    updateScrollRange();
    viewport()->update();
}

void PathListView::setEmptyText(const QString& text) {
    emptyText_ = PlainText::forLabel(text);
    viewport()->update();
}

// The maximum is the part of the content that does not fit: 100 rows of 38 pixels in a viewport
// 500 high give 3800 - 500 = 3300. Content that fits gives 0, so there is nothing to scroll. This
// must run whenever the row count or the viewport height changes.
void PathListView::updateScrollRange() {
    const int content = static_cast<int>(rows_.size()) * style_.rowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(style_.rowHeight);
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void PathListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// The scroll value is subtracted: at scroll 100 with rows 38 high, row 10 starts at 380 - 100 =
// 280. Rows scrolled out above get a negative top.
QRectF PathListView::rowRect(size_t row) const {
    return QRectF(0, static_cast<double>(row) * style_.rowHeight - verticalScrollBar()->value(),
                  viewport()->width(), style_.rowHeight);
}

QRectF PathListView::buttonRect(size_t row, int button) const {
    const QRectF rect = rowRect(row);
    const QFontMetricsF metrics(buttonFont());
    double right = rect.right() - 10;
    // Buttons are laid out from the right edge, so a button's place depends on the widths of those
    // after it. In a viewport 400 wide with text widths 40 and 60, the second box spans 322 to 390
    // and the first 268 to 316.
    for (int i = static_cast<int>(style_.buttons.size()) - 1; i >= 0; --i) {
        const double width = metrics.horizontalAdvance(style_.buttons[i]) + 8;
        const QRectF box(right - width, rect.top(), width, rect.height());
        if (i == button)
            return box;
        right -= width + 6;
    }
    // An index that matches no button gives an empty rectangle.
    return {};
}

std::optional<size_t> PathListView::rowAt(const QPoint& point) const {
    // Integer division rounds towards zero, so without this test a point 5 pixels above an
    // unscrolled list would count as row 0.
    if (point.y() < 0)
        return std::nullopt;
    const auto row = static_cast<size_t>((point.y() + verticalScrollBar()->value()) / style_.rowHeight);
    if (row >= rows_.size())
        return std::nullopt;
    return row;
}

void PathListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (rows_.empty()) {
        if (!emptyText_.isEmpty()) {
            painter.setPen(Theme::secondary().resolved());
            painter.setFont(ViewFonts::font(12));
            painter.drawText(QRectF(viewport()->rect()).adjusted(18, 18, -18, -18), Qt::AlignLeft | Qt::AlignTop,
                             emptyText_);
        }
        return;
    }
    // At scroll 100 with rows 38 high and a viewport 500 high, rows 2 to 15 are painted, including
    // those cut off at either edge. The last index is capped because the rows may end above the
    // bottom of the viewport.
    const int first = verticalScrollBar()->value() / style_.rowHeight;
    const int last = std::min<int>(static_cast<int>(rows_.size()) - 1,
                                   (verticalScrollBar()->value() + viewport()->height()) / style_.rowHeight);
    const QFontMetricsF buttonMetrics(buttonFont());
    for (int i = first; i <= last; ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        const QRectF rect = rowRect(static_cast<size_t>(i));
        if (hovered_ == static_cast<size_t>(i))
            painter.fillRect(rect, Painting::withOpacity(Theme::accentSoft().resolved(), style_.highlightOpacity));
        painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1),
                         Painting::withOpacity(Theme::border().resolved(), 0.5));
        SymbolCatalog::paint(painter, QRectF(rect.left() + 10, rect.center().y() - 7, 14, 14), style_.symbol,
                             Theme::secondary().resolved());
        // `right` is the edge the text must stay left of. It starts before the first button, or at
        // the margin when there are none, and moves further left once the trailing text is placed.
        double right = style_.buttons.isEmpty() ? rect.right() - 10 : buttonRect(i, 0).left() - 8;
        painter.setFont(buttonFont());
        painter.setPen(Theme::accent().resolved());
        for (int b = 0; b < style_.buttons.size(); ++b)
            painter.drawText(buttonRect(i, b), Qt::AlignCenter, style_.buttons[b]);
        if (!row.trailing.isEmpty()) {
            painter.setFont(ViewFonts::font(11, QFont::Medium));
            painter.setPen(Theme::secondary().resolved());
            const double width = QFontMetricsF(painter.font()).horizontalAdvance(row.trailing) + 1;
            painter.drawText(QRectF(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, row.trailing);
            right -= width + 10;
        }
        const double left = rect.left() + 38;
        // In a narrow viewport the buttons and trailing text can leave no room; the width is then
        // 0 rather than negative.
        const double textWidth = std::max(0.0, right - 8 - left);
        const QString path = SheetParts::name(row.path);
        painter.setFont(pathFont());
        painter.setPen(Theme::ink().resolved());
        const double pathHeight = QFontMetricsF(pathFont()).height();
        const double detailHeight = row.detail.isEmpty() ? 0 : QFontMetricsF(detailFont()).height() + 2;
        // Path and detail are centred as one block, so a row without a detail has its path in the
        // middle. Heights of 14 and 12 + 2 put the top 14 pixels above the centre.
        const double top = rect.center().y() - (pathHeight + detailHeight) / 2;
        painter.drawText(QRectF(left, top, textWidth, pathHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         ViewFonts::elidedMiddle(path, pathFont(), textWidth));
        if (!row.detail.isEmpty()) {
            painter.setFont(detailFont());
            painter.setPen(Theme::secondary().resolved());
            painter.drawText(QRectF(left, top + pathHeight + 2, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(detailFont()).elidedText(PlainText::forLabel(row.detail), Qt::ElideRight,
                                                                    textWidth));
        }
    }
    (void)buttonMetrics;
}

void PathListView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<size_t> row = rowAt(event->position().toPoint());
    // Repaints only when the pointer crosses into another row or off the rows, not on each move
    // within one.
    if (row != hovered_) {
        hovered_ = row;
        viewport()->update();
    }
}

void PathListView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (hovered_) {
        hovered_.reset();
        viewport()->update();
    }
}

void PathListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<size_t> row = rowAt(event->position().toPoint());
    if (!row)
        return;
    // The boxes are recomputed at the current scroll position. A release on the row but outside
    // its buttons emits nothing.
    for (int b = 0; b < style_.buttons.size(); ++b) {
        if (buttonRect(*row, b).contains(event->position()))
            emit buttonClicked(static_cast<int>(*row), b);
    }
}

void PathListView::contextMenuEvent(QContextMenuEvent* event) {
    if (const std::optional<size_t> row = rowAt(event->pos()))
        emit contextMenuRequested(static_cast<int>(*row), event->globalPos());
}

bool PathListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<size_t> row = rowAt(help->pos())) {
            QString tip = PlainText::forToolTip(SheetParts::name(rows_[*row].path));
            // The row's path is the default tip, and a button under the pointer replaces it with
            // its own help. The loop stops at the shorter list, so a button without a help entry
            // keeps the path.
            for (int b = 0; b < style_.buttons.size() && b < style_.buttonHelp.size(); ++b) {
                if (buttonRect(*row, b).contains(help->pos()))
                    tip = PlainText::forToolTip(style_.buttonHelp[b]);
            }
            QToolTip::showText(help->globalPos(), tip, viewport());
        } else {
            QToolTip::hideText();
        }
        // Returning true marks the tool tip event as handled, so the base class does not process
        // it as well.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
