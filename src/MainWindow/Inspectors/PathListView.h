#pragma once
// A scrolling list of paths painted by one widget: only the rows in view are drawn, so a list of
// thousands costs what the visible rows cost. Each row shows a symbol, the path on one line
// (shortened in the middle, the whole path as tool tip), an optional second line and size text,
// and a few text buttons at its trailing edge. The row under the pointer is highlighted. Rows
// report their buttons and their context menu through signals. GUI thread only.

#include "App/Theme.h"

#include <QAbstractScrollArea>

#include <optional>
#include <string>
#include <vector>

class PathListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Row {
        std::string path;
        QString detail;    // second line, or empty
        QString trailing;  // size text before the buttons, or empty
    };
    struct Style {
        int rowHeight = 38;
        QString symbol = QStringLiteral("folder");
        double highlightOpacity = 0.45;
        QStringList buttons;
        QStringList buttonHelp;
    };

    explicit PathListView(Style style, QWidget* parent = nullptr);

    void setRows(std::vector<Row> rows);
    // Shown instead of rows when there are none; empty shows nothing.
    void setEmptyText(const QString& text);
    const std::vector<Row>& rows() const { return rows_; }
    std::optional<size_t> hoveredRow() const { return hovered_; }
    // Where a row's button lies, in viewport coordinates (after scrolling).
    QRectF buttonRect(size_t row, int button) const;
    QRectF rowRect(size_t row) const;

signals:
    void buttonClicked(int row, int button);
    void contextMenuRequested(int row, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::optional<size_t> rowAt(const QPoint& point) const;
    void updateScrollRange();

    Style style_;
    std::vector<Row> rows_;
    QString emptyText_;
    std::optional<size_t> hovered_;
};
