#pragma once
// How a view tells a screen reader what changed on screen. A screen reader (Orca) reads what
// takes the keyboard focus and what a notification shows as it appears; it does not read a label
// that changes elsewhere. So a view calls one of these when what it shows changes in a way a
// sighted user notices:
//
// - `say`: a result, a total or a count that changed, a new page: spoken now, wherever the
//   focus is, as a notification of the window appearing. The notification hangs from the
//   application, not the window, so that the screen reader does not read the window first.
// - `sayProgress`: a step of long work, said now and then rather than at every step.
// - `sayNewContents`: a view shows other contents in place of the old ones (a folder opened in
//   a map): its summary is said, then the view's focused item is reported to the screen reader,
//   since the item it had reported is gone with the old contents.
// - `moveFocus`: the keyboard focus moves to a widget for the user (the map after a scan), told
//   as a move of the program's, so no focus ring shows that the keyboard did not ask for.
// - `Renaming`: a control may take a new name while the keyboard rests on it (a button that
//   turns into "Stop"): a screen reader does not read the focused control's new name, so it is said.
// - `Rebuild`: a window changes many of its parts at once (a scan replacing the map, a sheet
//   holding the window): while it lasts, assistive technology hears the result, not each step.
//
// Each announcement is an object of its own, holding its own words, and stays until later ones
// have taken its place: a screen reader reads the words of an announcement when it gets to it,
// which may be after the next one was made, so two in one turn are both heard, in order.
// Texts are spoken text (PlainText::spoken): names read as they are, the app's own words
// without isolates and "·". An announcement that repeats the last one of the window word for
// word is still spoken: the screen reader hears each appearance. GUI thread only.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAccessibleInterface;

namespace ScreenReader {

// Has `text` spoken now, wherever the focus is, its first kLongestAnnouncement characters at most.
// Nothing while `source` is not on screen or for an empty text. While a sheet over `source`'s
// window has the keyboard (its button changed the window beneath, as "Explore inside" does), it is
// said once that window is active again, after what its activation tells, or after a moment if
// the sheet stays: a screen reader drops what it says as the window manager activates a window.
inline constexpr qsizetype kLongestAnnouncement = 1000;
void say(QWidget* source, const QString& text);
// A step of long work (a progress line): said like `say`, but at most once in kProgressIntervalMs
// from the same `source`, so that a running search is heard now and then; a `say` from the
// source also holds its progress back for that long.
inline constexpr int kProgressIntervalMs = 10'000;
void sayProgress(QWidget* source, const QString& text);
// `view` (an AccessibleItemSource) shows new contents: `summary` is said, then, while the view
// has the keyboard focus, its item `key`, `part` is reported as focused (the item reports
// `focused` now). An empty key reports no item.
void sayNewContents(QWidget* view, const QString& summary, const QString& key, int part = -1);
// Gives `widget` the keyboard focus for the screen reader (its window's focus moves there; the
// reason is the program's, not the keyboard's).
void moveFocus(QWidget* widget);

// The notification `window` showed last (its name the words); null before any.
QAccessibleInterface* lastSaid(QWidget* window);

// Made before a change that may rename `control`: as it goes, the control's new name is said if
// the control holds the keyboard focus then and its name differs from the one it had (once; a
// name that ends where it began says nothing). While its window rebuilds, a control that takes
// back the name it had as the rebuild began ("Stop" turning into "Scan again" as the scan ends)
// is said as the rebuild ends, and only if the keyboard is still on it then: the keyboard often
// moves on (to the finished map), and what comes last stays what the rebuild brought.
class Renaming {
public:
    explicit Renaming(QWidget* control);
    ~Renaming();
    Renaming(const Renaming&) = delete;
    Renaming& operator=(const Renaming&) = delete;

private:
    QPointer<QWidget> control_;
    QString before_;
};

// While it lives, assistive technology hears of `window`'s changes as their result. A screen
// reader takes each change as it comes, and a window's worth of them (every part of a page shown
// and hidden, the focus passing through what is left as a page goes, names that change and
// change back) floods it: it drops what it was about to say. Held, the window's changes are told
// as they stand when the rebuild ends: a name, a description, a text, a state or a part shown or
// hidden only where it differs from before, nothing of a widget made meanwhile (a screen reader
// reads it as it stands when it gets to it), the focus only where it went elsewhere (the object
// it rests on, never those it passed through). What a window only asks to hear (its
// announcements) is not held, nor what the parts of other windows, the window's sheets among
// them, report. What the user does in the window while it lasts (a key, a click) is told as it
// happens: what was held so far is told first. Rebuilds of one window may overlap; the last to
// end tells.
class Rebuild {
public:
    explicit Rebuild(QWidget* window);
    ~Rebuild();
    Rebuild(const Rebuild&) = delete;
    Rebuild& operator=(const Rebuild&) = delete;

private:
    QPointer<QWidget> window_;
};

}  // namespace ScreenReader

// A state of a view whose changes are spoken: the text of each new state is said; the first
// state is only noted, as a screen reader reads what a window shows when it opens. While the
// source's window rebuilds, the text of the state it ends in is said as the rebuild ends, and
// only if that differs from the state it began in.
class AnnouncedState {
public:
    AnnouncedState() = default;
    ~AnnouncedState();
    AnnouncedState(const AnnouncedState&) = delete;
    AnnouncedState& operator=(const AnnouncedState&) = delete;
    void follow(QWidget* source, const QString& state, const QString& text);

private:
    std::optional<QString> state_;
};

// A count a view shows while the user types (a search's matches, a filter's groups shown): said
// once the typing pauses, kTypingPauseMs after the last change, in the words it has then. A
// screen reader echoes each key typed, and the echo of the next key would cut a count said at
// every keystroke: the last count, the one that stands, would never be heard. `query` is what the
// count answers; a pause that ends on the query and the count last said (or noted first) says
// nothing. The first query and count are only noted, as with AnnouncedState.
class AnnouncedCount {
public:
    static constexpr int kTypingPauseMs = 700;
    AnnouncedCount();
    AnnouncedCount(const AnnouncedCount&) = delete;
    AnnouncedCount& operator=(const AnnouncedCount&) = delete;
    void follow(QWidget* source, const QString& query, const QString& text);

private:
    void pause();

    std::optional<QString> said_;
    QString state_;
    QString text_;
    QPointer<QWidget> source_;
    QTimer typing_;
};
