#include "ViewKit/ScreenReader.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PlainText.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

namespace {

constexpr const char* kProgressProperty = "tavrikScreenReaderProgressSpoken";

// What a window has to say, as a notification: it appears (is shown) with each announcement,
// which is what Orca reads wherever the focus is. It is no child of the window's tree: it only
// ever appears.
class AnnouncementAccessible final : public QAccessibleInterface {
public:
    explicit AnnouncementAccessible(QWidget* window) : window_(window) {}

    void setWords(const QString& words) { words_ = words; }

    bool isValid() const override { return window_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    // The application's: a screen reader reads the ancestors of what it announces, and a
    // window would have it read the whole window before each announcement.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? words_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> window_;
    QString words_;
};

// The announcement object of each window that announced something, until the window goes.
std::map<const QWidget*, QAccessible::Id>& announcers() {
    static std::map<const QWidget*, QAccessible::Id> byWindow;
    return byWindow;
}

AnnouncementAccessible* announcerOf(QWidget* window) {
    auto& byWindow = announcers();
    if (const auto found = byWindow.find(window); found != byWindow.end())
        return static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(found->second));
    auto* made = new AnnouncementAccessible(window);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    byWindow.emplace(window, id);
    QObject::connect(window, &QObject::destroyed, [window, id] {
        announcers().erase(window);
        QAccessible::deleteAccessibleInterface(id);
    });
    return made;
}

}  // namespace

namespace ScreenReader {

void say(QWidget* source, const QString& text) {
    const QString words = PlainText::spoken(text);
    if (!source || !source->isVisible() || words.isEmpty()) return;
    // The deadline of the source's next progress announcement, kept with the source.
    source->setProperty(kProgressProperty, QDeadlineTimer::current().deadline() + kProgressIntervalMs);
    AnnouncementAccessible* announcer = announcerOf(source->window());
    announcer->setWords(words);
    if (!AccessibleItems::listening()) return;
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    AccessibleItems::tell(&shown);
}

void sayProgress(QWidget* source, const QString& text) {
    if (!source) return;
    const QVariant next = source->property(kProgressProperty);
    if (next.isValid() && QDeadlineTimer::current().deadline() < next.toLongLong()) return;
    say(source, text);
}

void sayNewContents(QWidget* view, const QString& summary, const QString& key, int part) {
    say(view, summary);
    if (view && view->hasFocus() && !key.isEmpty()) AccessibleItems::notifyFocus(view, key, part);
}

void moveFocus(QWidget* widget) {
    if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
    widget->setFocus(Qt::OtherFocusReason);
}

QAccessibleInterface* lastSaid(QWidget* window) {
    const auto found = announcers().find(window);
    return found == announcers().end() ? nullptr : QAccessible::accessibleInterface(found->second);
}

}  // namespace ScreenReader

void AnnouncedState::follow(QWidget* source, const QString& state, const QString& text) {
    if (state_ == state) return;
    const bool first = !state_.has_value();
    state_ = state;
    if (!first) ScreenReader::say(source, text);
}
