#include "ViewKit/SearchFields.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>

#include "ViewKit/AccessibleItems.h"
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

// A field entered by Tab selects its text, and tells assistive technology of the selection and
// the caret before Qt tells it of the focus. Orca takes a caret move in a focused field for the
// focus, silently, and then hears the focus as nothing new: the field is never read. Orca passes
// over a caret move when a later one of the same field waits, so the caret is told once more after
// the focus, and the focus is read.
class CaretToldAfterFocus final : public QObject {
public:
    explicit CaretToldAfterFocus(QLineEdit* field) : QObject(field), field_(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_ || event->type() != QEvent::FocusIn || !AccessibleItems::listening()) return false;
        // Qt tells of the focus once the focus-in is handled: the caret follows on the next turn.
        QMetaObject::invokeMethod(
            field_,
            [field = field_] {
                if (!field->hasFocus()) return;
                QAccessibleTextCursorEvent moved(field, field->cursorPosition());
                AccessibleItems::tell(&moved);
            },
            Qt::QueuedConnection);
        return false;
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
    new CaretToldAfterFocus(field);
    field->setFrame(false);
    ThemeBinding::setColor(field, {QPalette::Base}, Theme::background().withOpacity(0));
    ThemeBinding::setColor(field, {QPalette::Text}, Theme::ink());
    ThemeBinding::setColor(field, {QPalette::PlaceholderText}, Theme::secondary());
}

}  // namespace SearchFields
