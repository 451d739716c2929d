#include "ViewKit/BreakingParagraph.h"

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ThemeBinding.h"

#include <QEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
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
    whole_ = PlainText::withVisibleControls(text);
    const QString& shown = whole_;
    setPlainText(shown);
    measured_->setPlainText(shown);
    ThemeBinding::setColor(this, {QPalette::Text}, colour);
    ThemeBinding::setColor(this, {QPalette::Base}, Theme::background().withOpacity(0));
    AccessibleNames::setName(this, PlainText::spoken(shown));
}

void BreakingParagraph::setMaxLines(int lines) {
    maxLines_ = std::max(0, lines);
    fittedWidth_ = -1;
    showFitted();
    updateGeometry();
}

int BreakingParagraph::lineCount(const QString& text, int width) const {
    if (measured_->toPlainText() != text) measured_->setPlainText(text);
    measured_->setTextWidth(std::max(1, width));
    measured_->size();  // lays the text out
    int lines = 0;
    for (QTextBlock block = measured_->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

QString BreakingParagraph::fittedText(int width) const {
    if (maxLines_ <= 0 || width <= 0) return whole_;
    if (width == fittedWidth_) return fitted_;
    fittedWidth_ = width;
    fitted_ = ViewFonts::shortenedInTheMiddle(
        whole_, [this, width](const QString& candidate) { return lineCount(candidate, width) <= maxLines_; });
    return fitted_;
}

void BreakingParagraph::showFitted() {
    const QString shown = fittedText(width());
    if (toPlainText() == shown) return;
    setPlainText(shown);
    setToolTip(shown == whole_ ? QString() : whole_);
}

int BreakingParagraph::heightForWidth(int width) const {
    const QString text = fittedText(width);
    if (measured_->toPlainText() != text) measured_->setPlainText(text);
    measured_->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measured_->size().height()));
}

QMimeData* BreakingParagraph::createMimeDataFromSelection() const {
    const QString shown = toPlainText();
    if (shown == whole_) return QTextEdit::createMimeDataFromSelection();
    // The shown text is the whole one's head, "…" and its tail: a selection over the "…" stands
    // for all that it leaves out.
    const qsizetype head = shown.indexOf(QChar(0x2026));
    const qsizetype tail = shown.size() - head - 1;
    const auto inWhole = [&](qsizetype at) { return at <= head ? at : at - head - 1 + whole_.size() - tail; };
    const QTextCursor cursor = textCursor();
    const qsizetype from = inWhole(cursor.selectionStart());
    const qsizetype to = inWhole(cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(whole_.mid(from, to - from));
    return data;
}

QSize BreakingParagraph::sizeHint() const {
    if (measured_->toPlainText() != whole_) measured_->setPlainText(whole_);
    measured_->setTextWidth(-1);
    const int width = static_cast<int>(std::ceil(measured_->idealWidth()));
    return {width, heightForWidth(width)};
}

QSize BreakingParagraph::minimumSizeHint() const {
    return {0, heightForWidth(std::max(1, width()))};
}

void BreakingParagraph::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    showFitted();
    updateGeometry();
}

void BreakingParagraph::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measured_->setDefaultFont(font());
        fittedWidth_ = -1;
        showFitted();
        updateGeometry();
    }
}
