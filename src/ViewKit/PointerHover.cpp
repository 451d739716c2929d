#include "ViewKit/PointerHover.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

std::function<QPoint()>& pointerSource() {
    static std::function<QPoint()> source;
    return source;
}

QPoint pointer() {
    const std::function<QPoint()>& source = pointerSource();
    return source ? source() : QCursor::pos();
}

std::vector<PointerHover*>& everyHover() {
    static std::vector<PointerHover*> hovers;
    return hovers;
}

bool isAlive(const PointerHover* hover) {
    const std::vector<PointerHover*>& alive = everyHover();
    return std::find(alive.begin(), alive.end(), hover) != alive.end();
}

// Whether `window` stands on `base`: `base` is `window` or one of the windows it was opened over.
bool standsOn(const QWidget* window, const QWidget* base) {
    for (const QWidget* at = window; at; at = at->parentWidget() ? at->parentWidget()->window() : nullptr) {
        if (at == base) return true;
    }
    return false;
}

// A window that holds the windows it was opened over while it is up: a modal one, or a sheet
// (which holds its window's input without being modal).
bool holdsWhatItStandsOn(const QWidget* window) {
    return window->windowModality() != Qt::NonModal || window->windowType() == Qt::Sheet;
}

// A modal window or a sheet of the application holds `window`: the pointer does nothing there.
bool heldByModal(const QWidget* window) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [window](const QWidget* modal) {
        if (modal == window || !modal->isVisible() || !holdsWhatItStandsOn(modal)) return false;
        // A window opened over the modal one (a sheet of the sheet) is not held by it.
        if (standsOn(window, modal)) return false;
        return modal->windowModality() == Qt::ApplicationModal || standsOn(modal, window);
    });
}

// A window whose coming or going may leave the pointer over something else: a popup (a menu, a
// list of choices), a dialog or a sheet, or any modal window.
bool movesThePointersPlace(const QWidget* window) {
    switch (window->windowType()) {
        case Qt::Popup:
        case Qt::Dialog:
        case Qt::Sheet:
            return true;
        default:
            return window->windowModality() != Qt::NonModal;
    }
}

std::optional<QPointF> positionAt(const QWidget* widget, const QPoint& global) {
    if (!widget || !widget->isVisible()) return std::nullopt;
    const QWidget* window = widget->window();
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != window) return std::nullopt;
    if (heldByModal(window)) return std::nullopt;
    const QWidget* under = QApplication::widgetAt(global);
    if (!under || (under != widget && !widget->isAncestorOf(under))) return std::nullopt;
    return QPointF(widget->mapFromGlobal(global));
}

// Whether `widget` is what a scroll area scrolls: the content it moves inside its viewport.
bool isScrolledContent(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const auto* area = viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

// Sees the application's popups and dialogs come and go: after each closes, and as a modal one
// opens, every PointerHover rechecks; and sees a scroll area scroll: each PointerHover inside
// what it moved rechecks, as rows moved under a still pointer.
class WindowWatch final : public QObject {
public:
    using QObject::QObject;

    static void ensure() {
        static QPointer<WindowWatch> watch;
        if (watch || !qApp) return;
        watch = new WindowWatch(qApp);
        qApp->installEventFilter(watch);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move && watched->isWidgetType()) {
            const auto* moved = static_cast<const QWidget*>(watched);
            if (isScrolledContent(moved)) PointerHover::recheckSoonWithin(moved);
            return false;
        }
        if ((type != QEvent::Hide && type != QEvent::Show) || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<const QWidget*>(watched);
        if (!widget->isWindow() || !movesThePointersPlace(widget)) return false;
        // A popup opening leaves the hover under it as it is: the menu is about that item.
        if (type == QEvent::Show && !holdsWhatItStandsOn(widget)) return false;
        PointerHover::recheckAllSoon();
        return false;
    }
};

}  // namespace

// Runs the rechecks asked for soon, all in one turn and from one reading of the pointer, after
// the events already waiting: a low priority puts it behind the layout requests that rows just
// rebuilt have posted, and behind those they post in turn.
class PointerHoverBatch final : public QObject {
public:
    static PointerHoverBatch& shared() {
        if (!batch()) batch() = new PointerHoverBatch(qApp);
        return *batch();
    }
    // None before the first ask, and after the application went.
    static PointerHoverBatch* existing() { return batch(); }

    void add(PointerHover* hover) {
        if (std::find(pending_.begin(), pending_.end(), hover) != pending_.end()) return;
        pending_.push_back(hover);
        if (pending_.size() == 1) QCoreApplication::postEvent(this, new QEvent(run()), Qt::LowEventPriority);
    }
    void remove(PointerHover* hover) { std::erase(pending_, hover); }

protected:
    bool event(QEvent* event) override {
        if (event->type() != run()) return QObject::event(event);
        std::vector<PointerHover*> due;
        due.swap(pending_);
        const QPoint global = pointer();
        // A follow may delete other hovers (rows that go with the change it causes): each is
        // looked up again before it runs.
        for (PointerHover* hover : due) {
            if (isAlive(hover)) hover->follow(global);
        }
        return true;
    }

private:
    using QObject::QObject;
    static QPointer<PointerHoverBatch>& batch() {
        static QPointer<PointerHoverBatch> shared;
        return shared;
    }
    static QEvent::Type run() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    std::vector<PointerHover*> pending_;
};

PointerHover::PointerHover(QWidget* widget, Follow follow)
    : QObject(widget), widget_(widget), follow_(std::move(follow)) {
    WindowWatch::ensure();
    everyHover().push_back(this);
}

PointerHover::~PointerHover() {
    std::erase(everyHover(), this);
    if (PointerHoverBatch* batch = PointerHoverBatch::existing()) batch->remove(this);
}

void PointerHover::recheckSoon() {
    PointerHoverBatch::shared().add(this);
}

void PointerHover::recheckAllSoon() {
    for (PointerHover* hover : everyHover()) hover->recheckSoon();
}

void PointerHover::recheckSoonWithin(const QWidget* moved) {
    for (PointerHover* hover : everyHover()) {
        if (hover->widget_ && (hover->widget_ == moved || moved->isAncestorOf(hover->widget_))) hover->recheckSoon();
    }
}

void PointerHover::follow(const QPoint& global) {
    if (!widget_ || !follow_) return;
    // An open popup holds the pointer; its closing rechecks.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != widget_->window()) return;
    follow_(positionAt(widget_, global));
}

std::optional<QPointF> PointerHover::position(const QWidget* widget) {
    return positionAt(widget, pointer());
}

void PointerHover::setPointerSource(std::function<QPoint()> source) {
    pointerSource() = std::move(source);
}
