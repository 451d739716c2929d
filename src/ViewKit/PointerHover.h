#pragma once
// Hover set from where the pointer is now. A widget hears of the pointer through its events:
// Enter, Move and Leave as the pointer crosses it. Past a popup menu or a modal sheet no Leave
// comes, and when what lies under a still pointer changes (rows rebuilt, a row moved away) no
// event comes at all: a hover kept from the events stays where the user no longer is.
//
// A view that hovers makes a PointerHover on itself with what it does with the pointer
// (`follow`): it is told the pointer's place over the view, or that the pointer is not over it,
//  - after any popup or dialog of the application closes, and when a modal one opens (it holds
//    the pointer from then on): for every PointerHover at once, on the next turn of the event
//    loop, when the closed window has left the screen;
//  - when a scroll area it lies in scrolls (the wheel, the keys, the scroll bar or the program):
//    on the next turn of the event loop, for every PointerHover in what it moved;
//  - when its owner asks: `recheck` at once, or `recheckSoon` after the layouts that are still
//    pending (rows just rebuilt or moved, whose places are not settled yet).
// A view whose rows are rebuilt under a still pointer calls one of these after the rebuild.
//
// The pointer is over a widget when the widget is shown, the pointer lies over it or over one of
// its children and no window of the application in front of it, no popup is open, and no modal
// window holds the widget's window. Where the pointer is comes from the desktop (QCursor::pos);
// tests set their own source. GUI thread only.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

class PointerHover : public QObject {
    Q_OBJECT
public:
    // Given the pointer's place in the widget's coordinates, or none when it is not over it.
    using Follow = std::function<void(const std::optional<QPointF>& position)>;

    // Lives as long as `widget` (its parent).
    PointerHover(QWidget* widget, Follow follow);
    ~PointerHover() override;

    // Tells `follow` where the pointer is, once the events already waiting (the layouts of rows
    // just rebuilt) have run. Several asks before then make one.
    void recheckSoon();

    // Where the pointer is over `widget` now, in its coordinates; none when it is not (see the
    // header).
    static std::optional<QPointF> position(const QWidget* widget);
    // Where the pointer is on the screen, in global coordinates: the desktop's by default. A test
    // gives its own; an empty function gives the desktop's back.
    static void setPointerSource(std::function<QPoint()> source);
    // Every PointerHover rechecks soon, as after a popup closed.
    static void recheckAllSoon();
    // Every PointerHover on `moved` or inside it rechecks soon (a scroll area moved it).
    static void recheckSoonWithin(const QWidget* moved);

private:
    friend class PointerHoverBatch;
    // Tells `follow_` where the pointer at `global` is over the widget.
    void follow(const QPoint& global);

    QPointer<QWidget> widget_;
    Follow follow_;
};
