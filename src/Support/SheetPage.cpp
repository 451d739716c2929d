#include "Support/SheetPage.h"

#include "ViewKit/ScreenFit.h"
#include "ViewKit/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

SheetPage::SheetPage(int width, int padding, int spacing, QWidget* parent) : QWidget(parent) {
    setFixedWidth(width);
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(spacing);
}

void SheetPage::fitHeight() {
    content_->activate();
    int height = content_->hasHeightForWidth() ? content_->heightForWidth(width()) : sizeHint().height();
    // In its sheet, no taller than the room the sheet is given on screen, that of the window it
    // stands on (as the sheet host measures it): what may shrink (an editor) does.
    if (QWidget* sheet = window(); sheet != this) {
        const QWidget* owner = sheet->parentWidget() ? sheet->parentWidget() : sheet;
        height = ScreenFit::within(QSize(width(), height), ScreenFit::room(owner)).height();
    }
    setFixedHeight(std::max(height, minimumSizeHint().height()));
    if (window() != this) window()->adjustSize();
}

void SheetPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
}
