#pragma once
// Accessibility for painted items. A view that paints many items in one widget (ring slices,
// tiles, rows, legend entries, the buttons inside a painted card) implements AccessibleItemSource;
// assistive technology then sees each item as a child of the widget, after the widget's real
// child widgets, with the item's role, name, description, state and place on screen, and its
// actions, which call back into the view: "press" (or "toggle" for a checkable item) and, for an
// item with a menu, "show menu".
//
// What a screen reader reads is the accessible name and description: Qt's bridge passes a value
// on only through a value interface, which these items have not. So an item's name is its label
// followed by its value (a size, a count, a status: "photo.jpg, 3 MB"), and its description is
// the reason a disabled item does nothing followed by its hint; both are spoken text
// (PlainText::spoken: plain, no direction isolates).
//
// A list of rows (a painted list) implements AccessibleRowSource instead: the widget is a list,
// every row is a child of it whether it is scrolled into view or not (one out of view reports
// itself off screen), and the controls drawn inside a row are children of that row. A row made
// of controls (a card) is a group named by its title, so a screen reader says the title when the
// focus moves into another card.
//
// An item is known by its key and, for a control inside an item (a row's button), by the part it
// is of that item: the identity is the pair, never a text composed of the two, so a key may hold
// any character. An item keeps its accessible object while it stays in the list. Call
// AccessibleItems::notifyChanged after the items changed and notifyFocus when the focused item
// moved. Decorative pictures call setHidden and are reported as invisible; a picture that tells
// something calls makePicture.
//
// Painted texts that carry state (a selection total, a progress line) implement
// AccessibleTextSource: they are static text with a read-only text interface, and announce each
// change of their text (notifyTextChanged). A screen reader speaks changes only of what has the
// focus, so what must be heard whatever has the focus (a result, a selection total, a new page)
// goes through ScreenReader.
// GUI thread only.

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

struct AccessibleItem {
    QString key;  // stable identity, such as the node's id
    QAccessible::Role role = QAccessible::ListItem;
    QRectF rect;  // in the widget's coordinates
    QString label;
    QString hint;
    // A size, count or status that goes with the label; read after it, as part of the name.
    QString value;
    bool selected = false;
    bool focused = false;
    bool disabled = false;
    // A control inside the item known by `key`: its number there (a row's region); -1 for the
    // item itself.
    int part = -1;
    // A toggle: reported checkable, and checked rather than selected.
    bool checkable = false;
    bool checked = false;
    // Why a disabled item does nothing; read before the hint.
    QString disabledReason = {};
    // The item does something when pressed (toggled); false for a text or a picture.
    bool pressable = true;
    // The item opens a menu of its own (a row's context menu).
    bool hasMenu = false;
    // The keyboard can stop at the item; false for a title or a card.
    bool focusable = true;
};

class AccessibleItemSource {
public:
    virtual ~AccessibleItemSource() = default;
    virtual std::vector<AccessibleItem> accessibleItems() const = 0;
    // The default action ("press", "toggle") of the item with `key`; nothing by default.
    virtual void activateAccessibleItem(const QString& key) { (void)key; }
    // The same for a control inside it (`part` ≥ 0); the item itself for -1.
    virtual void activateAccessiblePart(const QString& key, int part) {
        if (part < 0) activateAccessibleItem(key);
    }
    // "Show menu" of an item that has one; nothing by default.
    virtual void showAccessibleMenu(const QString& key, int part) {
        (void)key;
        (void)part;
    }
    // What the widget itself is: a plain container of its items, or a list of them (each item
    // then tells its place in the list).
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Client; }
};

// A list of rows: every row, in view or not, with the controls inside it. `accessibleItems`
// stays the items on screen now.
class AccessibleRowSource : public AccessibleItemSource {
public:
    virtual int accessibleRowCount() const = 0;
    // The row known by `key`; -1 when it is not listed.
    virtual int accessibleRowIndex(const QString& key) const = 0;
    // Row `index` itself (key set, part -1).
    virtual AccessibleItem accessibleRow(int index) const = 0;
    // The controls inside row `index` (key set, part ≥ 0), in reading order.
    virtual std::vector<AccessibleItem> accessibleRowParts(int index) const = 0;
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
};

// A painted text whose words matter (a total, a progress line): assistive technology reads it as
// static text.
class AccessibleTextSource {
public:
    virtual ~AccessibleTextSource() = default;
    virtual QString accessibleText() const = 0;
};

namespace AccessibleItems {

// Installs the accessibility factory once per process. The widgets below call it themselves.
void install();
// Whether assistive technology listens: the desktop's bridge serves the application (or
// whoever stands in for it said so through QAccessible::setActive). Nothing is told otherwise.
bool listening();
// Tells assistive technology of `event` (QAccessible::updateAccessibility). Where no bridge
// serves the application (a platform without one), a stand-in that said it listens and
// installed an update handler (QAccessible::installUpdateHandler) gets the event instead, as
// the bridge would.
void tell(QAccessibleEvent* event);
// `widget` must also be an AccessibleItemSource; call after its items may have changed (on each
// refresh). Assistive technology is told only when what it reads of them changed: which items
// there are, their order, names, descriptions, roles or states.
void notifyChanged(QWidget* widget);
// The item `key`, `part` of `widget` took the keyboard focus (it reports `focused` now).
void notifyFocus(QWidget* widget, const QString& key, int part);
// `widget` took the keyboard focus (call from its focusInEvent): its focused item (the one that
// reports `focused`) is reported focused after the widget itself is, so that a screen reader
// entering the widget by Tab reads the item, not only the widget's name.
void notifyFocusEntered(QWidget* widget);
// The checked state of item `key`, `part` changed.
void notifyCheckedChanged(QWidget* widget, const QString& key, int part);
// `widget` (an AccessibleTextSource) now shows `text` instead of `old`: announced as a change of
// its name and of its text.
void notifyTextChanged(QWidget* widget, const QString& old, const QString& text);
// Hides `widget` from assistive technology (it is reported invisible, with no name). Call where
// the widget is made, before assistive technology has seen it.
void setHidden(QWidget* widget);
bool isHidden(const QWidget* widget);
// Makes `widget`, which paints text (a card of figures), static text to assistive technology,
// read as its accessible name (set it as spoken text), or (`isText` false) what it is again. Call
// where it is made, and again when it turns into a control or back (a card that only at times
// does something when pressed): a button that does nothing must not offer a press.
void makeStaticText(QWidget* widget, bool isText = true);

// Makes `widget`, which paints a picture that tells something (a guide's artwork), a picture to
// assistive technology, read as its accessible name. Call where it is made.
void makePicture(QWidget* widget);

// Makes `widget`, a top-level that holds a whole window's worth of the application (a sheet that
// stands for a tool's own window), a window to assistive technology: a screen reader names it by
// its title when it is activated, as it does the main window, where a dialog has every text it
// holds read again each time it is activated (after each sheet over it goes). Call before it shows.
void makeWindow(QWidget* widget);

// A stack of pages (QStackedWidget) is, once `install` ran, a plain container to assistive
// technology, as any other: not a "layered pane" read among the ancestors of what has the focus.

// What a screen reader reads of a menu item (of any menu, once `install` ran) is its text as
// spoken text (PlainText::spoken: no isolates, no "·" read as "middle dot"); `setSpokenName`
// gives `action` a name of its own instead (a match named by its path).
void setSpokenName(QAction* action, const QString& name);

// Makes `button` one of a set of choices to assistive technology: a page tab (reported selected
// while chosen) or a radio button (checked while chosen), named by its text, pressed by its
// action. Call where it is made, then `setChosen` as the choice changes.
void makeChoice(QAbstractButton* button, QAccessible::Role role);
void setChosen(QAbstractButton* button, bool chosen);

}  // namespace AccessibleItems
