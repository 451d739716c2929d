#pragma once
// Presents sheets over a window: window-modal dialogs, each holding one content widget, known by
// a key. Sheets come up one at a time, whoever asks: a sheet asked for while another is up waits
// in a queue and comes up when the one before it has gone, in the order they were asked for.
// A sheet leaves either through `dismiss` (its owner's state changed; a waiting one just leaves
// the queue) or because the user closed it (Escape, the window's close button), which runs the
// owner's `onUserClose` so the owner's state follows. A sheet may refuse the user's close for a
// while (`mayUserClose`), e.g. while the work it shows must not be left.
//
// A sheet holds its window while it is up, as a modal sheet does on every desktop (WindowHold):
// nothing in the window acts (keys, pointer, hover, drops, assistive technology), the window
// cannot be closed (but by the application quitting), and activating the window (a click beside
// the sheet, Alt+Tab, a taskbar) brings the sheet forward with the keys in it; the window manager
// is told the sheet is modal to its window. The window's menu bar stays live, so File › Quit can
// be chosen over any sheet, with the keys or the pointer. A sheet holds the whole window unless it
// is presented as holding only the window's content; the menus' owner offers nothing but Quit
// while a sheet holds the whole window (`holdsWholeWindow`), and every command over one that
// holds only the content, so the commands can act on the sheet's own subject (Help › Check for
// Updates… over Update Settings).
//
// A message (a QMessageBox the application shows) is a sheet too: `presentMessage` puts the box
// itself up as the sheet, waiting its turn like any other and holding its window the same way.
//
// A sheet belongs to its window on screen: asked for while the window is on its way there (shown
// but not yet exposed, as at launch), it waits until the window is exposed, so that the window
// manager maps it as the window's own dialog, above the window and centred on it, rather than
// over a window it does not know yet. A hidden window's sheets come up at once, with no window
// manager to place them.
//
// Sheets of a sheet (a tool window's own confirmation, a message over Update Settings) use a
// SheetHost of their own made on that sheet's content (`over`), so they stack on it instead of
// waiting behind it; what answers the frontmost sheet goes to `frontmost`. A sheet is titled with
// its content's window title when the content has one, else with the window's.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

class SheetHost : public QObject {
    Q_OBJECT
public:
    // What a sheet holds while it is up.
    enum class Holds {
        window,   // the whole window: of its menu bar, only Quit acts
        content,  // everything of the window but its menu bar
    };

    explicit SheetHost(QWidget* window);
    ~SheetHost() override;

    // The host of the sheets over the window `widget` is in: that window's own (made on first
    // use), or, where that window is a sheet, the host of the sheets stacked on it (made on its
    // content, or on the message that is the sheet).
    static SheetHost& over(QWidget* widget);
    // The host of the sheets over the frontmost sheet of this window (over the sheets stacked on
    // the one up now, and so on); this host when no sheet is up.
    SheetHost& frontmost();

    // The window the sheets are presented over.
    QWidget* window() const { return window_; }

    // Asks for the sheet `key` holding `content` (taken over). It comes up now when no sheet is up
    // and none waits, else after those before it. Does nothing (and deletes `content`) when `key`
    // is up or waiting already. `mayUserClose`, when given, is asked before Escape or the close
    // button closes the sheet; false keeps it up. A sheet not given a fixed size (whose content
    // does not fix its own) opens at its content's size hint, each side within the room on screen.
    void present(const QString& key, QWidget* content, std::function<void()> onUserClose,
                 std::optional<QSize> fixedSize = std::nullopt, std::function<bool()> mayUserClose = {},
                 Holds holds = Holds::window);
    // Asks for the sheet `key` that is `box` itself, a message made for it (taken over; its own
    // buttons close it, and it is deleted once it went), as `present` asks for a sheet. The box
    // is shown by the host when its turn comes, as a sheet of the window (not as a modal dialog of
    // the toolkit's). `onUserClose` runs when it closes by its own buttons, Escape or its close
    // button, not by `dismiss`.
    void presentMessage(const QString& key, QDialog* box, std::function<void()> onUserClose = {},
                        Holds holds = Holds::window);
    // What the sheet holding `content` is about ("Downloads, 3 MB, /home/pat/Downloads"): a
    // screen reader says it as the sheet comes up, after the sheet's own title. Call before
    // `present`.
    static void setSubject(QWidget* content, const QString& subject);
    // The sheet holding `content` stands for a window of its own (a tool's): assistive technology
    // is told it is a window, named by its title, not a dialog whose every text is read again each
    // time a sheet over it goes. Call before `present`.
    static void setStandsForWindow(QWidget* content);
    // Takes the sheet down (the next waiting one comes up), or out of the queue while it waits.
    // `onUserClose` is not run. Nothing for a key neither up nor waiting.
    void dismiss(const QString& key);
    // Up or waiting.
    bool isPresented(const QString& key) const;
    // Up now.
    bool isShown(const QString& key) const;
    // The key of the sheet up now; empty when none is.
    QString shownKey() const;
    // A sheet up now holds the whole window, not only its content.
    bool holdsWholeWindow() const;
    // The keys waiting, in the order they will come up.
    QStringList waitingKeys() const;
    // The dialog of the sheet up now under `key`, or null (also while it waits).
    QDialog* sheet(const QString& key) const;
    // While false, the user cannot close the sheet `key` (Escape and its window's close button do
    // nothing); its own buttons and `dismiss` still can. Every sheet starts closable.
    void setUserClosable(const QString& key, bool closable);
    // Puts the frontmost sheet over the window (the one up now, or one stacked on it), if any,
    // above its window and gives it the keyboard: for whoever raised the window over it.
    void raiseShown();

signals:
    // A sheet came up.
    void sheetShown(const QString& key);
    // The last sheet up went, and none came up after it.
    void sheetsGone();

private:
    struct Request {
        QString key;
        QPointer<QWidget> content;  // the message box itself for a message
        bool isMessage = false;
        std::function<void()> onUserClose;
        std::optional<QSize> fixedSize;
        std::function<bool()> mayUserClose;
        Holds holds = Holds::window;
    };
    void showNext();
    void show(Request request);
    // The sheet's window: a frame made for a content, or the message made a sheet of the window.
    QDialog* frame(const Request& request);
    QDialog* showable(QDialog* box);
    // The host made on `on`, if any.
    static SheetHost* existingOn(QWidget* on);

    QWidget* window_;
    QString shownKey_;
    QPointer<QDialog> shown_;
    QDialog* showing_ = nullptr;  // the same, to know it as it is deleted
    Holds shownHolds_ = Holds::window;
    std::deque<Request> waiting_;
    QStringList heldKeys_;
    bool waitingForWindow_ = false;  // for the window to be exposed before the next sheet
};
