/*
 * Builds message boxes in steps that depend on one another: the title and plain text first, then
 * the detail, then a symbol tied to the theme, and last the width of the label that the detail
 * brought into being.
 */
#include "ViewKit/AlertBoxes.h"

#include "ViewKit/PlainText.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/WindowTitles.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace AlertBoxes {

QMessageBox* make(QWidget* parent, AlertSymbol::Kind kind, const QString& name, const QString& text,
                  const QString& detail) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(WindowTitles::named(name));
    box->setTextFormat(Qt::PlainText);
    box->setText(PlainText::withVisibleControls(text));
    setDetail(box, detail);
    ThemeBinding::follow(box, [box, kind] {
        box->setIconPixmap(
            AlertSymbol::pixmap(kind, box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box)));
    });
    // QMessageBox creates this label only once it has informative text, so the lookup has to
    // follow setDetail.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        // The box takes the width its parts ask for at least; a wrapped detail asks for little.
        const QScreen* screen = box->screen();
        // A screen 600 wide gives 300, one 1920 wide the full 380.
        label->setMinimumWidth(screen ? std::min(kDetailWidth, screen->availableGeometry().width() / 2) : kDetailWidth);
    }
    return box;
}

void setDetail(QMessageBox* box, const QString& detail) {
    box->setInformativeText(PlainText::withVisibleControls(detail));
}

}  // namespace AlertBoxes
