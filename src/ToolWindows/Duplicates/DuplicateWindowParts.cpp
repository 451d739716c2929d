#include "ToolWindows/Duplicates/DuplicateWindowParts.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"

namespace {

constexpr int kScopeHeight = 27;
constexpr int kScopePadding = 10;

}  // namespace

// --- ScopeButton

ScopeButton::ScopeButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    AccessibleItems::makeChoice(this, QAccessible::RadioButton);
    setText(PlainText::forLabel(title));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ScopeButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    AccessibleItems::setChosen(this, selected);
    updateGeometry();
    update();
}

QFont ScopeButton::currentFont() const {
    return ViewFonts::font(11, selected_ ? QFont::DemiBold : QFont::Medium);
}

QSize ScopeButton::sizeHint() const {
    // Wide enough for the semibold title, so selecting does not move its neighbour.
    const QFontMetricsF metrics(ViewFonts::font(11, QFont::DemiBold));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kScopePadding, kScopeHeight};
}

void ScopeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double fill = selected_ ? 0.8 : 0.2;
    if (isDown()) fill += 0.15;
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.fillPath(Painting::capsule(QRectF(rect())), Painting::withOpacity(Theme::accentSoft().resolved(), fill));
    if (FocusRing::shows(this)) FocusRing::paint(painter, Painting::capsule(QRectF(rect())));
    painter.setFont(currentFont());
    painter.setPen((selected_ ? Theme::ink() : Theme::secondary()).resolved());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- DuplicateNoticeView

class DuplicateNoticeView::Symbol : public QWidget {
public:
    explicit Symbol(const Style& style) : style_(style) {
        const int side = static_cast<int>(std::ceil(style.symbolPoints * 1.15));
        setFixedSize(side, side);
        AccessibleItems::setHidden(this);
    }
    void setName(const QString& name) {
        name_ = name;
        update();
    }
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(style_.symbolOpacity);
        SymbolCatalog::paint(painter, QRectF(rect()), name_, style_.symbolColour.resolved(), style_.symbolWeight);
    }

private:
    Style style_;
    QString name_;
};

DuplicateNoticeView::Style DuplicateNoticeView::noticeStyle() {
    return Style{};
}

DuplicateNoticeView::Style DuplicateNoticeView::introStyle() {
    Style style;
    style.symbolPoints = 46;
    style.symbolWeight = QFont::ExtraLight;
    style.symbolColour = Theme::accent();
    style.symbolOpacity = 0.7;
    style.title = FontStyle{15, QFont::DemiBold, FontDesign::rounded};
    style.maximumTextWidth = 360;
    return style;
}

DuplicateNoticeView::DuplicateNoticeView(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    // Where the window is too short for the notice (on a small screen), it scrolls rather than
    // laying its parts over one another.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(SheetParts::scrolling(content));
    auto* column = new QVBoxLayout(content);
    column_ = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);
    symbol_ = new Symbol(style_);
    title_ = new TextLine(QString(), style_.title, Theme::ink());
    title_->setKeepsWidth(true);
    description_ = new Paragraph(QString(), style_.description, Theme::secondary());
    description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    description_->setFixedWidth(style_.maximumTextWidth);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(description_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void DuplicateNoticeView::setContent(const QString& symbol, const QString& title, const QString& description) {
    symbol_->setName(symbol);
    title_->setText(title);
    description_->setParagraphText(description);
    // The column leaves a wrapped label one line; it gets the height its text needs at its width.
    description_->setFixedHeight(description_->heightForWidth(style_.maximumTextWidth));
}

void DuplicateNoticeView::addFooter(QWidget* footer) {
    column_->insertSpacing(column_->count() - 1, 10 - column_->spacing());
    column_->insertWidget(column_->count() - 1, footer, 0, Qt::AlignHCenter);
}

QString DuplicateNoticeView::symbol() const {
    return symbol_->name();
}

QString DuplicateNoticeView::title() const {
    return title_->text();
}

QString DuplicateNoticeView::description() const {
    return description_->text();
}
