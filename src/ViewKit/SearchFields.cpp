#include "ViewKit/SearchFields.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>

#include "ViewKit/Theme.h"
#include "ViewKit/ThemeBinding.h"

namespace {

class EscapeClears final : public QObject {
public:
    explicit EscapeClears(QLineEdit* field) : QObject(field), field_(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_ || field_->text().isEmpty() || field_->isReadOnly()) return false;
        const bool override = event->type() == QEvent::ShortcutOverride;
        if (!override && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        // Claimed before any shortcut on Escape (a window's close) can take it.
        if (override) {
            event->accept();
            return true;
        }
        // As the user's own edit: the field reports it as typed, and it can be undone.
        field_->selectAll();
        field_->del();
        return true;
    }

private:
    QLineEdit* field_;
};

}  // namespace

namespace SearchFields {

void clearOnEscape(QLineEdit* field) {
    new EscapeClears(field);
}

void drawOnParent(QLineEdit* field) {
    field->setFrame(false);
    ThemeBinding::setColor(field, {QPalette::Base}, Theme::background().withOpacity(0));
    ThemeBinding::setColor(field, {QPalette::Text}, Theme::ink());
    ThemeBinding::setColor(field, {QPalette::PlaceholderText}, Theme::secondary());
}

}  // namespace SearchFields
