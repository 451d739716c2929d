#pragma once
// A row of items that flows onto further lines when the width runs out, like words of a text:
// each item at its size hint, `spacing` apart on a line and `lineSpacing` between lines, lines
// aligned to the leading edge. Its height follows its width (heightForWidth), so a column holding
// it grows by a line rather than clipping a button or widening its window. Hidden items take no
// room. GUI thread only.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing, int lineSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};
