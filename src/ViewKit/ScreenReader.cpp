#include "ViewKit/ScreenReader.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/MenuKeys.h"
#include "ViewKit/PlainText.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <QAccessibleInterface>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr const char* kProgressProperty = "tavrikScreenReaderProgressSpoken";

// What a window has to say, as a notification: it appears (is shown) with its words, which is
// what Orca reads wherever the focus is. It is no child of the window's tree: it only ever
// appears. Each announcement is one of these with words of its own.
class AnnouncementAccessible final : public QAccessibleInterface {
public:
    AnnouncementAccessible(QWidget* window, const QString& words) : window_(window), words_(words) {}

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
    const QString words_;
};

// How many of a window's announcements are kept: a screen reader asks for an announcement's words
// when it gets to it, after those before it, so a few more than a burst holds.
constexpr size_t kKeptAnnouncements = 16;

// The announcements of each window that announced something, oldest first, until the window goes.
std::map<const QWidget*, std::deque<QAccessible::Id>>& announcers() {
    static std::map<const QWidget*, std::deque<QAccessible::Id>> byWindow;
    return byWindow;
}

AnnouncementAccessible* announce(QWidget* window, const QString& words) {
    auto& byWindow = announcers();
    auto found = byWindow.find(window);
    if (found == byWindow.end()) {
        found = byWindow.emplace(window, std::deque<QAccessible::Id>()).first;
        QObject::connect(window, &QObject::destroyed, [window] {
            const auto gone = announcers().find(window);
            if (gone == announcers().end()) return;
            for (const QAccessible::Id id : gone->second)
                QAccessible::deleteAccessibleInterface(id);
            announcers().erase(gone);
        });
    }
    auto* made = new AnnouncementAccessible(window, words);
    std::deque<QAccessible::Id>& kept = found->second;
    kept.push_back(QAccessible::registerAccessibleInterface(made));
    while (kept.size() > kKeptAnnouncements) {
        QAccessible::deleteAccessibleInterface(kept.front());
        kept.pop_front();
    }
    return made;
}

QString accessibleName(QWidget* control) {
    QAccessibleInterface* object = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    return object ? object->text(QAccessible::Name) : QString();
}

// --- Rebuilds

// What assistive technology was told of an object when a rebuild began.
struct Told {
    QString name;
    QString description;
    QString text;
    quint64 state = 0;
};

quint64 bitsOf(QAccessible::State state) {
    quint64 bits = 0;
    static_assert(sizeof(state) <= sizeof(bits));
    std::memcpy(&bits, &state, sizeof(state));
    return bits;
}

QAccessible::State stateOf(quint64 bits) {
    QAccessible::State state;
    std::memcpy(static_cast<void*>(&state), &bits, sizeof(state));
    return state;
}

QString textOf(QAccessibleInterface* object) {
    QAccessibleTextInterface* text = object->textInterface();
    if (!text) return {};
    const int count = text->characterCount();
    return count > 0 && count < 4096 ? text->text(0, count) : QString();
}

Told toldOf(QAccessibleInterface* object) {
    return {object->text(QAccessible::Name), object->text(QAccessible::Description), textOf(object),
            bitsOf(object->state())};
}

// The object the keyboard rests on in `window`: its focus widget, or the item inside it that
// has the focus (a painted list's row).
QAccessibleInterface* focusedObject(QWidget* window) {
    QWidget* focused = window->focusWidget();
    if (!focused) return nullptr;
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(focused);
    for (int depth = 0; object && depth < 8; ++depth) {
        QAccessibleInterface* inner = object->focusChild();
        if (!inner || inner == object) break;
        object = inner;
    }
    return object;
}

// The widgets inside `widget`, but for those of a part that is being deleted (its children go one
// by one, the rebuild ending with one of them), as pointers that stay valid while nothing is
// deleted.
std::vector<QPointer<QWidget>> partsStanding(QWidget* widget) {
    std::vector<QPointer<QWidget>> parts;
    std::vector<QObject*> pending{widget};
    while (!pending.empty()) {
        QObject* at = pending.back();
        pending.pop_back();
        const QObjectList& children = at->children();
        if (std::find(children.begin(), children.end(), nullptr) != children.end()) continue;
        for (QObject* child : children) {
            if (!child->isWidgetType()) continue;
            parts.emplace_back(static_cast<QWidget*>(child));
            pending.push_back(child);
        }
    }
    return parts;
}

// Whether `window` is there to be asked: not gone, nor going (its parts are being deleted).
bool standing(QWidget* window) {
    if (!window) return false;
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(window);
    return object && object->isValid();
}

bool holdsKind(QAccessible::Event type) {
    switch (type) {
    case QAccessible::Focus:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::StateChanged:
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::ValueChanged:
    case QAccessible::ObjectReorder:
        return true;
    default:
        return false;
    }
}

// What a window held while it rebuilds, and what it had told before.
class HeldWindow {
public:
    explicit HeldWindow(QWidget* anchor) : anchor_(anchor) {
        note();
        for (const auto& [id, told] : told_) began_.emplace(id, told.name);
    }

    // The window of the part the rebuild was asked for, as it stands now (a view may be put into
    // a window after its rebuild began).
    QWidget* window() const { return anchor_ ? anchor_->window() : nullptr; }
    QWidget* anchor() const { return anchor_; }
    int depth = 1;
    // While the user's input is handled, nothing is held.
    bool paused = false;
    // The window was activated again while it rebuilt (a sheet over it went): a screen reader
    // read another window meanwhile, and hears where the focus rests even where it began there.
    bool reactivated = false;

    // Whether `object`'s `event` is held. What the keyboard rests on is heard as it changes (a
    // button that turns into "Stop" under it), and while the user's input is handled, so is
    // where the focus goes: what passes is noted as told.
    bool hold(QAccessibleEvent* event, QAccessibleInterface* object) {
        const QAccessible::Id id = QAccessible::uniqueId(object);
        QAccessibleInterface* focused = standing(window()) ? focusedObject(window()) : nullptr;
        const bool isFocus = focused && QAccessible::uniqueId(focused) == id;
        const bool ofTheFocus = isFocus && event->type() != QAccessible::Focus &&
                                event->type() != QAccessible::ObjectShow && event->type() != QAccessible::ObjectHide;
        if ((paused && event->type() == QAccessible::Focus) || ofTheFocus) {
            if (event->type() == QAccessible::Focus) focus_ = id;
            if (told_.count(id)) told_[id] = toldOf(object);
            return false;
        }
        Held& held = held_[id];
        held.kinds.insert(event->type());
        if (event->type() == QAccessible::StateChanged)
            held.changed |= bitsOf(static_cast<QAccessibleStateChangeEvent*>(event)->changedStates());
        if (held.order == 0) held.order = ++count_;
        focusMoved_ = focusMoved_ || event->type() == QAccessible::Focus;
        return true;
    }

    // Tells what differs from what was told before, and notes what is told now (unless `last`).
    void tell(bool last = false) {
        std::vector<std::pair<QAccessible::Id, Held>> changed(held_.begin(), held_.end());
        held_.clear();
        std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        for (const auto& [id, held] : changed) {
            QAccessibleInterface* object = QAccessible::accessibleInterface(id);
            if (!object || !object->isValid()) continue;
            const auto before = told_.find(id);
            // A widget made meanwhile (every widget there was is noted) is read as it stands when
            // a screen reader gets to it: its names, texts and states, told for each part of a
            // list made anew, would flood it. So is a painted item (a map's tile, a list's row),
            // never noted: a map drawn anew changes the states of all its items, most of them
            // gone again by the time a screen reader would ask; the one the keys are on is told
            // as the focus.
            if (before == told_.end()) continue;
            tellObject(object, held, before);
        }
        if (std::exchange(focusMoved_, false) && standing(window())) {
            QAccessibleInterface* focused = focusedObject(window());
            const QAccessible::Id now = focused ? QAccessible::uniqueId(focused) : 0;
            if (focused && (now != focus_ || std::exchange(reactivated, false))) {
                QAccessibleEvent event(focused, QAccessible::Focus);
                pass(&event);
            }
        }
        if (!last) note();
    }

    static void pass(QAccessibleEvent* event);

    // `control`, under the keyboard, was renamed `name`. Taking back the name it had as the
    // rebuild began (a button that turned into "Stop" and back as a scan ran) is no news unless
    // the keyboard is still on it when the rebuild ends: it is held till then (true). Any other
    // name is said now, and a name held before is dropped. While the user's input is handled,
    // nothing is held.
    bool holdRename(QWidget* control, const QString& name) {
        const auto held = std::find_if(renamedBack_.begin(), renamedBack_.end(),
                                       [control](const auto& renamed) { return renamed.first == control; });
        if (held != renamedBack_.end()) renamedBack_.erase(held);
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(control);
        const auto began = object ? began_.find(QAccessible::uniqueId(object)) : began_.end();
        if (paused || began == began_.end() || began->second != name) return false;
        renamedBack_.emplace_back(control, name);
        return true;
    }
    // The renames held that still stand with the keyboard on their control, to be said as the
    // rebuild ends.
    std::vector<std::pair<QWidget*, QString>> renamesStanding() const;

    // A spoken state of `source` (`key` its follower) went from `before` to `state`, said as
    // `text`. While the rebuild lasts it is held (true): as it ends, the last text is said if the
    // state differs from the one it had as the rebuild began (a selection that empties as a scan
    // starts and comes back as it ends is no news). While the user's input is handled, nothing is
    // held, and what was held of it is dropped.
    bool holdState(const void* key, QWidget* source, const QString& before, const QString& state,
                   const QString& text) {
        auto held = std::find_if(states_.begin(), states_.end(),
                                 [key](const HeldState& held) { return held.key == key; });
        if (paused) {
            if (held != states_.end()) states_.erase(held);
            return false;
        }
        if (held == states_.end())
            held = states_.insert(states_.end(), HeldState{key, source, before, {}, {}});
        held->source = source;
        held->now = state;
        held->text = text;
        return true;
    }
    void forgetState(const void* key) {
        std::erase_if(states_, [key](const HeldState& held) { return held.key == key; });
    }
    // The held states that changed over the rebuild, with their texts, to be said as it ends.
    std::vector<std::pair<QWidget*, QString>> statesChanged() const {
        std::vector<std::pair<QWidget*, QString>> changed;
        for (const HeldState& held : states_)
            if (held.source && held.now != held.began) changed.emplace_back(held.source, held.text);
        return changed;
    }

private:
    struct Held {
        std::set<QAccessible::Event> kinds;
        quint64 changed = 0;
        int order = 0;
    };

    void tellObject(QAccessibleInterface* object, const Held& held, std::map<QAccessible::Id, Told>::const_iterator before) {
        const bool known = before != told_.end();
        const Told now = toldOf(object);
        const auto has = [&](QAccessible::Event kind) { return held.kinds.count(kind) > 0; };
        if (has(QAccessible::NameChanged) && (!known || now.name != before->second.name)) {
            QAccessibleEvent event(object, QAccessible::NameChanged);
            pass(&event);
        }
        if (has(QAccessible::DescriptionChanged) && (!known || now.description != before->second.description)) {
            QAccessibleEvent event(object, QAccessible::DescriptionChanged);
            pass(&event);
        }
        if ((has(QAccessible::TextInserted) || has(QAccessible::TextRemoved) || has(QAccessible::TextUpdated)) &&
            object->textInterface() && (!known || now.text != before->second.text)) {
            QAccessibleTextUpdateEvent event(object, 0, known ? before->second.text : QString(), now.text);
            pass(&event);
        }
        if (has(QAccessible::ValueChanged) && object->valueInterface()) {
            QAccessibleValueChangeEvent event(object, object->valueInterface()->currentValue());
            pass(&event);
        }
        // Children that changed (a map's items, a list's rows) are not told: the toolkit tells
        // such a change as each child added, a flood for a map of a hundred tiles. A screen
        // reader reads the children as they stand when it gets to them, and the item the keys
        // are on is told as the focus.
        quint64 states = held.changed;
        if (known) states &= now.state ^ before->second.state;
        if (states != 0) {
            QAccessibleStateChangeEvent event(object, stateOf(states));
            pass(&event);
        }
        // A part shown or hidden is told where it ends other than it began; what was made meanwhile
        // is told by its parent's report of a new child.
        if (known && (has(QAccessible::ObjectShow) || has(QAccessible::ObjectHide))) {
            const bool invisible = stateOf(now.state).invisible;
            if (invisible != stateOf(before->second.state).invisible) {
                QAccessibleEvent event(object, invisible ? QAccessible::ObjectHide : QAccessible::ObjectShow);
                pass(&event);
            }
        }
    }

    // Notes what assistive technology knows of each part of the window now.
    void note() {
        told_.clear();
        focus_ = 0;
        QWidget* const window = this->window();
        if (!standing(window)) return;
        QList<QWidget*> parts = window->findChildren<QWidget*>();
        parts.prepend(window);
        for (QWidget* part : parts) {
            if (part->window() != window) continue;
            if (QAccessibleInterface* object = QAccessible::queryAccessibleInterface(part))
                told_.emplace(QAccessible::uniqueId(object), toldOf(object));
        }
        if (QAccessibleInterface* focused = focusedObject(window)) focus_ = QAccessible::uniqueId(focused);
    }

    QPointer<QWidget> anchor_;
    std::map<QAccessible::Id, Told> told_;
    // The name of each part as the rebuild began.
    std::map<QAccessible::Id, QString> began_;
    std::vector<std::pair<QPointer<QWidget>, QString>> renamedBack_;
    struct HeldState {
        const void* key;
        QPointer<QWidget> source;
        QString began;
        QString now;
        QString text;
    };
    std::vector<HeldState> states_;
    std::map<QAccessible::Id, Held> held_;
    QAccessible::Id focus_ = 0;
    bool focusMoved_ = false;
    int count_ = 0;
};

std::vector<std::pair<QWidget*, QString>> HeldWindow::renamesStanding() const {
    std::vector<std::pair<QWidget*, QString>> standing;
    for (const auto& [control, name] : renamedBack_)
        if (control && control->hasFocus() && accessibleName(control) == name) standing.emplace_back(control, name);
    return standing;
}

std::vector<std::unique_ptr<HeldWindow>>& heldWindows() {
    static std::vector<std::unique_ptr<HeldWindow>> windows;
    return windows;
}

// The update handler that was there before the first rebuild began; put back after the last.
QAccessible::UpdateHandler& previousHandler() {
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

void holdOrPass(QAccessibleEvent* event);

void HeldWindow::pass(QAccessibleEvent* event) {
    if (const QAccessible::UpdateHandler handler = previousHandler()) {
        handler(event);
        return;
    }
    // No handler was installed: the event goes to the desktop's bridge as Qt sends it when none
    // is, and this one is back in place however that returns.
    QAccessible::installUpdateHandler(nullptr);
    struct Reinstall {
        ~Reinstall() { QAccessible::installUpdateHandler(&holdOrPass); }
    } reinstall;
    QAccessible::updateAccessibility(event);
}

// The window whose rebuild holds what `object` reports; null for one that passes.
HeldWindow* holderOf(QAccessibleInterface* object) {
    if (object->role() == QAccessible::Notification) return nullptr;
    QWidget* window = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(object->object())) {
        window = widget->window();
    } else if (QWindow* handle = object->window()) {
        for (const auto& held : heldWindows())
            if (held->window() && held->window()->windowHandle() == handle) window = held->window();
    }
    // A painted item (a map's tile, a list's row) that knows no window of its own yet is of the
    // window of the widget that paints it.
    for (QAccessibleInterface* above = object->parent(); !window && above; above = above->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(above->object())) window = widget->window();
    }
    if (!window) return nullptr;
    for (const auto& held : heldWindows())
        if (held->window() == window) return held.get();
    return nullptr;
}

// The window rebuilding that holds what `source` reports; null for none.
HeldWindow* holderOf(QWidget* source) {
    QAccessibleInterface* object = source ? QAccessible::queryAccessibleInterface(source) : nullptr;
    return object ? holderOf(object) : nullptr;
}

void holdOrPass(QAccessibleEvent* event) {
    if (holdsKind(event->type())) {
        if (QAccessibleInterface* object = event->accessibleInterface()) {
            if (HeldWindow* held = holderOf(object); held && held->hold(event, object)) return;
        }
    }
    HeldWindow::pass(event);
}

// What the user does in a window that rebuilds is told as it happens: what was held is told
// first, and where the input moves the focus passes, until the turn that handles it ends.
class InputWatch final : public QObject {
public:
    static InputWatch& shared() {
        static InputWatch* watch = [] {
            auto* made = new InputWatch;
            qApp->installEventFilter(made);
            return made;
        }();
        return *watch;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !heldWindows().empty()) {
            for (auto& held : heldWindows())
                if (held->window() == watched) held->reactivated = true;
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            // A modifier pressed alone does nothing in the window: a screen reader's user presses
            // Control to silence it, often while a scan runs.
            if (MenuKeys::isModifier(static_cast<QKeyEvent*>(event)->key())) return false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || heldWindows().empty()) return false;
        for (auto& held : heldWindows()) {
            if (held->window() != widget->window() || held->paused) continue;
            held->tell();
            held->paused = true;
            QMetaObject::invokeMethod(this, [window = QPointer<QWidget>(held->window())] { resume(window); },
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void resume(const QPointer<QWidget>& window) {
        for (auto& held : heldWindows())
            if (held->window() == window) held->paused = false;
    }
};

// Shows `words` as an announcement of `window` now.
void speak(QWidget* window, const QString& words) {
    AnnouncementAccessible* announcer = announce(window, words);
    if (!AccessibleItems::listening()) return;
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    AccessibleItems::tell(&shown);
}

// A screen reader reads the window that has the keyboard. An announcement of a window while a
// sheet over it has the keyboard (made by a button of the sheet that changed the window beneath,
// as "Explore inside" opens a folder, or by the sheet's going) would be cut as the window manager
// activates the window again a moment later and the screen reader reads that window and its
// focus. So it is held until its window is active again, and said on the turn after, behind what
// the activation tells; or said after kActivationWaitMs when the sheet stays (kGoneSheetWaitMs
// when it went already and no activation comes).
class ActivationWatch final : public QObject {
public:
    static constexpr int kActivationWaitMs = 1'500;
    static constexpr int kGoneSheetWaitMs = 300;

    static ActivationWatch& shared() {
        static ActivationWatch* watch = [] {
            auto* made = new ActivationWatch;
            qApp->installEventFilter(made);
            return made;
        }();
        return *watch;
    }

    // Whether `words` of `window` wait for its activation (then taken).
    bool holds(QWidget* window, const QString& words) {
        QWidget* active = QApplication::activeWindow();
        if (!active || active == window || window->isActiveWindow() || !active->parentWidget() ||
            active->parentWidget()->window() != window)
            return false;
        // A sheet that went a moment ago (hidden, its window still the active one) is followed
        // by the activation of the window beneath as soon as the window manager gets to it.
        const int wait = active->isVisible() ? kActivationWaitMs : kGoneSheetWaitMs;
        QTimer::singleShot(wait, this, [this, waiting = QPointer<QWidget>(window)] {
            if (waiting) sayHeld(waiting);
        });
        held_.push_back({window, words});
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowActivate || held_.empty() || !watched->isWidgetType()) return false;
        // Behind what the activation tells (the window and its focus).
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
            if (window) sayHeld(window);
        });
        return false;
    }

private:
    // Says what waits for `window`, or everything when null.
    void sayHeld(QWidget* window) {
        std::vector<std::pair<QPointer<QWidget>, QString>> held;
        std::swap(held, held_);
        for (auto& [waiting, words] : held) {
            if (window && waiting != window) {
                held_.emplace_back(waiting, words);
            } else if (waiting && waiting->isVisible()) {
                speak(waiting, words);
            }
        }
    }

    std::vector<std::pair<QPointer<QWidget>, QString>> held_;
};

}  // namespace

namespace ScreenReader {

void say(QWidget* source, const QString& text) {
    QString words = PlainText::spoken(text);
    // One announcement hands the screen reader a bounded text, whatever it names (a path can be
    // thousands of characters long): the rest is cut, between two characters.
    if (words.size() > kLongestAnnouncement) {
        words.truncate(kLongestAnnouncement);
        if (words.back().isHighSurrogate()) words.chop(1);
    }
    if (!source || !source->isVisible() || words.isEmpty()) return;
    // The deadline of the source's next progress announcement, kept with the source.
    source->setProperty(kProgressProperty, QDeadlineTimer::current().deadline() + kProgressIntervalMs);
    QWidget* window = source->window();
    if (ActivationWatch::shared().holds(window, words)) return;
    speak(window, words);
}

Renaming::Renaming(QWidget* control) : control_(control), before_(accessibleName(control)) {}

Renaming::~Renaming() {
    if (!control_ || !control_->hasFocus()) return;
    const QString name = accessibleName(control_);
    if (name == before_) return;
    // A window that rebuilds may hold it till it ends.
    if (HeldWindow* held = holderOf(control_.data()); held && held->holdRename(control_, name)) return;
    say(control_, name);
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
    return found == announcers().end() ? nullptr : QAccessible::accessibleInterface(found->second.back());
}

Rebuild::Rebuild(QWidget* window) : window_(window) {
    if (!window_) return;
    auto& windows = heldWindows();
    for (auto& held : windows) {
        if (held->window() == window_->window()) {
            ++held->depth;
            return;
        }
    }
    if (windows.empty()) previousHandler() = QAccessible::installUpdateHandler(&holdOrPass);
    windows.push_back(std::make_unique<HeldWindow>(window_));
    InputWatch::shared();
}

Rebuild::~Rebuild() {
    auto& windows = heldWindows();
    auto held = std::find_if(windows.begin(), windows.end(), [this](const auto& held) {
        return window_ ? held->window() == window_->window() : !held->anchor();
    });
    if (held == windows.end() || (*held)->depth > 1) {
        if (held != windows.end()) --(*held)->depth;
        return;
    }
    // A widget added to a layout that is on screen shows on the loop's next turn: shown now,
    // while the window is still held, it is one of those made meanwhile (a list made anew).
    if (QWidget* window = (*held)->window(); standing(window)) {
        for (const QPointer<QWidget>& part : partsStanding(window)) {
            if (part && !part->isWindow() && part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                part->parentWidget() && part->parentWidget()->isVisible())
                QCoreApplication::sendPostedEvents(part, QEvent::MetaCall);
        }
        held = std::find_if(windows.begin(), windows.end(), [window](const auto& held) { return held->window() == window; });
        if (held == windows.end()) return;
    }
    --(*held)->depth;
    std::unique_ptr<HeldWindow> ending = std::move(*held);
    windows.erase(held);
    // A window that goes (or whose part the rebuild was for goes) has nothing left to tell.
    const bool tells = standing(ending->anchor()) && standing(ending->window());
    if (tells) ending->tell(true);
    if (windows.empty()) {
        // Put back what was there before, unless someone put a handler of their own in place
        // meanwhile (it stays).
        const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
        const QAccessible::UpdateHandler previous = std::exchange(previousHandler(), nullptr);
        QAccessible::installUpdateHandler(current == &holdOrPass ? previous : current);
    }
    if (tells) {
        for (const auto& [source, text] : ending->statesChanged())
            say(source, text);
        for (const auto& [control, name] : ending->renamesStanding()) say(control, name);
    }
}

}  // namespace ScreenReader

AnnouncedState::~AnnouncedState() {
    for (const auto& held : heldWindows())
        held->forgetState(this);
}

void AnnouncedState::follow(QWidget* source, const QString& state, const QString& text) {
    if (state_ == state) return;
    const std::optional<QString> before = std::exchange(state_, state);
    if (!before) return;
    // A window that rebuilds tells what its states came to as it ends.
    if (HeldWindow* held = holderOf(source); held && held->holdState(this, source, *before, state, text))
        return;
    ScreenReader::say(source, text);
}

AnnouncedCount::AnnouncedCount() {
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    QObject::connect(&typing_, &QTimer::timeout, [this] { pause(); });
}

void AnnouncedCount::follow(QWidget* source, const QString& query, const QString& text) {
    source_ = source;
    text_ = text;
    // A count that comes later for the same query (a search still running) is news too.
    const QString state = query + QChar(0) + text;
    if (!said_) {
        said_ = state;
        state_ = state;
        return;
    }
    if (state == state_) return;
    state_ = state;
    typing_.start();
}

void AnnouncedCount::pause() {
    if (state_ == said_) return;
    said_ = state_;
    ScreenReader::say(source_, text_);
}
