#include "ViewKit/BreakingParagraph.h"

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ThemeBinding.h"

#include <QEvent>
#include <QTextOption>

#include <cmath>

namespace {

QTextOption breaking() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

BreakingParagraph::BreakingParagraph(const QString& text, const FontStyle& style, const ThemeColor& colour,
                                     QWidget* parent)
    : QTextEdit(parent), measured_(new QTextDocument(this)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    document()->setDocumentMargin(0);
    measured_->setDocumentMargin(0);
    measured_->setDefaultTextOption(breaking());
    setFont(ViewFonts::font(style));
    measured_->setDefaultFont(font());
    const QString shown = PlainText::withVisibleControls(text);
    setPlainText(shown);
    measured_->setPlainText(shown);
    ThemeBinding::setColor(this, {QPalette::Text}, colour);
    ThemeBinding::setColor(this, {QPalette::Base}, Theme::background().withOpacity(0));
    AccessibleNames::setName(this, PlainText::spoken(shown));
}

int BreakingParagraph::heightForWidth(int width) const {
    measured_->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measured_->size().height()));
}

QSize BreakingParagraph::sizeHint() const {
    measured_->setTextWidth(-1);
    const int width = static_cast<int>(std::ceil(measured_->idealWidth()));
    return {width, heightForWidth(width)};
}

QSize BreakingParagraph::minimumSizeHint() const {
    return {0, heightForWidth(std::max(1, width()))};
}

void BreakingParagraph::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateGeometry();
}

void BreakingParagraph::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measured_->setDefaultFont(font());
        updateGeometry();
    }
}
