#include "ViewKit/AccessibleItems.h"

#include "ViewKit/PlainText.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

namespace {

constexpr const char* kHiddenProperty = "tavrikAccessibilityHidden";
constexpr const char* kStaticTextProperty = "tavrikAccessibleStaticText";
constexpr const char* kPictureProperty = "tavrikAccessiblePicture";
constexpr const char* kWindowProperty = "tavrikAccessibleWindow";

// An item's identity: its key and the part it is of the item known by that key.
using ItemID = std::pair<QString, int>;

ItemID idOf(const AccessibleItem& item) {
    return {item.key, item.part};
}

// An item as its source reports it now, with its place among the children of its parent.
struct Found {
    AccessibleItem item;
    int index = -1;
};

std::optional<Found> findIn(const std::vector<AccessibleItem>& items, const ItemID& id) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (idOf(items[i]) == id) return Found{items[i], static_cast<int>(i)};
    }
    return std::nullopt;
}

std::optional<Found> findItem(const QWidget* widget, const ItemID& id) {
    if (const auto* rows = dynamic_cast<const AccessibleRowSource*>(widget)) {
        const int row = rows->accessibleRowIndex(id.first);
        if (row < 0) return std::nullopt;
        if (id.second < 0) return Found{rows->accessibleRow(row), row};
        return findIn(rows->accessibleRowParts(row), id);
    }
    const auto* source = dynamic_cast<const AccessibleItemSource*>(widget);
    return source ? findIn(source->accessibleItems(), id) : std::nullopt;
}

// The name read: the label, then the value that goes with it (unless the label already says it).
QString nameOf(const AccessibleItem& item) {
    if (item.value.isEmpty() || item.label.contains(item.value)) return PlainText::spoken(item.label);
    if (item.label.isEmpty()) return PlainText::spoken(item.value);
    return PlainText::spoken(item.label + QStringLiteral(", ") + item.value);
}

// Sentences joined as they are read: a full stop between them unless the first has its own.
QString joinedSentences(const QStringList& sentences) {
    QString joined;
    for (const QString& sentence : sentences) {
        if (joined.isEmpty()) {
            joined = sentence;
            continue;
        }
        const QChar last = joined.back();
        const bool ends = last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?') ||
                          last == QLatin1Char(':');
        joined += (ends ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
    }
    return joined;
}

// The reason a disabled item does nothing, then its hint; the reason once (a hint may say it too:
// then the rest of the hint follows the reason).
QString descriptionOf(const AccessibleItem& item) {
    QStringList parts;
    QString hint = PlainText::spoken(item.hint);
    const QString reason = PlainText::spoken(item.disabledReason);
    if (item.disabled && !reason.isEmpty()) {
        parts << reason;
        if (hint.contains(reason)) {
            hint.remove(reason);
            if (hint.endsWith(QStringLiteral(". "))) hint.chop(2);
            hint = hint.trimmed();
        }
    }
    if (!hint.isEmpty()) parts << hint;
    return joinedSentences(parts);
}

// Roles whose items are chosen among their siblings (and so can be selected).
bool isChoice(QAccessible::Role role) {
    switch (role) {
        case QAccessible::ListItem:
        case QAccessible::PageTab:
        case QAccessible::TreeItem:
        case QAccessible::Cell:
        case QAccessible::Row:
            return true;
        default:
            return false;
    }
}

class HostAccessible;
HostAccessible* hostOf(QWidget* widget);

class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget* host, ItemID id) : host_(host), id_(std::move(id)) {}

    bool isValid() const override { return host_ && (findItem(host_, id_).has_value() || keptAfterLeaving()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return static_cast<int>(parts().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QString text(QAccessible::Text kind) const override {
        const auto found = current();
        if (!found) return {};
        switch (kind) {
            case QAccessible::Name:
                return nameOf(found->item);
            case QAccessible::Description:
                return descriptionOf(found->item);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto found = current();
        if (!found) return {};
        const QRect local = found->item.rect.toAlignedRect();
        return QRect(host_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        const auto found = current();
        return found ? found->item.role : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const auto found = current();
        if (!found) {
            state.invalid = true;
            return state;
        }
        const AccessibleItem& item = found->item;
        // A toggle is checked or not; an entry of a list or a tab may be selected, and so may
        // another item that is (the current step of a guide).
        state.selectable = !item.checkable && (isChoice(item.role) || item.selected);
        state.selected = state.selectable && item.selected;
        state.checkable = item.checkable;
        state.checked = item.checkable && item.checked;
        state.focusable = item.focusable;
        state.focused = item.focused;
        // A disabled widget's items are unavailable with it (a window held behind a sheet).
        state.disabled = item.disabled || !host_->isEnabled();
        state.hasPopup = item.hasMenu || item.role == QAccessible::ButtonMenu;
        state.invisible = !host_->isVisible() || item.rect.isEmpty();
        // Listed but scrolled out of the widget's view.
        state.offscreen = !state.invisible && !QRectF(host_->rect()).intersects(item.rect);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const auto found = current();
        // Nothing acts on the items of a disabled widget, as on a disabled button.
        if (!found || !host_->isEnabled()) return {};
        const AccessibleItem& item = found->item;
        QStringList names;
        // A disabled item is pressed (toggled) to no effect: it offers neither, as a disabled
        // button does not. Its menu may still act (a locked copy can be the one kept).
        if (item.pressable && !item.disabled) names << (item.checkable ? toggleAction() : pressAction());
        if (item.hasMenu || item.role == QAccessible::ButtonMenu) names << showMenuAction();
        return names;
    }
    void doAction(const QString& name) override {
        const auto found = current();
        auto* source = host_ ? dynamic_cast<AccessibleItemSource*>(host_.data()) : nullptr;
        if (!found || !source || !actionNames().contains(name)) return;
        // A menu button's menu is what pressing it opens.
        if (name == showMenuAction() && found->item.role != QAccessible::ButtonMenu) {
            source->showAccessibleMenu(id_.first, id_.second);
            return;
        }
        if (id_.second < 0) {
            source->activateAccessibleItem(id_.first);
        } else {
            source->activateAccessiblePart(id_.first, id_.second);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<Found> current() const { return host_ ? findItem(host_, id_) : std::nullopt; }
    bool keptAfterLeaving() const;
    // The controls inside this item: only a row of a list has them.
    std::vector<AccessibleItem> parts() const {
        const auto* rows = host_ ? dynamic_cast<const AccessibleRowSource*>(host_.data()) : nullptr;
        if (!rows || id_.second >= 0) return {};
        const int row = rows->accessibleRowIndex(id_.first);
        return row < 0 ? std::vector<AccessibleItem>{} : rows->accessibleRowParts(row);
    }

    QPointer<QWidget> host_;
    ItemID id_;
};

class HostAccessible final : public QAccessibleWidget {
public:
    HostAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    ~HostAccessible() override {
        for (const auto& [key, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        if (const AccessibleRowSource* list = rows())
            return QAccessibleWidget::childCount() + list->accessibleRowCount();
        return QAccessibleWidget::childCount() + static_cast<int>(items().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const int itemIndex = index - widgets;
        if (const AccessibleRowSource* list = rows()) {
            if (itemIndex >= list->accessibleRowCount()) return nullptr;
            return itemInterface({list->accessibleRow(itemIndex).key, -1});
        }
        const std::vector<AccessibleItem> list = items();
        if (itemIndex >= static_cast<int>(list.size())) return nullptr;
        return itemInterface(idOf(list[static_cast<size_t>(itemIndex)]));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int asWidget = QAccessibleWidget::indexOfChild(child);
        if (asWidget >= 0) return asWidget;
        for (const auto& [id, accessibleID] : children_) {
            if (QAccessible::accessibleInterface(accessibleID) != child) continue;
            // A control inside a row is a child of the row, not of the list.
            if (rows() && id.second >= 0) return -1;
            const auto found = findItem(widget(), id);
            return found ? QAccessibleWidget::childCount() + found->index : -1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        // Later items are painted over earlier ones; a list's rows are its items on screen.
        const std::vector<AccessibleItem> list = items();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (!it->rect.contains(local)) continue;
            if (rows()) return itemInterface({it->key, -1});
            return itemInterface(idOf(*it));
        }
        return QAccessibleWidget::childAt(x, y);
    }

    QAccessibleInterface* focusChild() const override {
        for (const AccessibleItem& item : items()) {
            if (item.focused) return itemInterface(idOf(item));
        }
        return QAccessibleWidget::focusChild();
    }

    // Whether what assistive technology reads of the items (which there are, in which order,
    // their names, descriptions, roles and states) changed since this was last asked; true the
    // first time. Where the keyboard focus is among them is not counted: a focus move is told
    // as such.
    bool itemsChanged() {
        std::size_t digest = 0;
        const auto mix = [&digest](std::size_t value) {
            digest ^= value + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2);
        };
        const auto add = [&mix](const AccessibleItem& item) {
            mix(qHash(item.key));
            mix(static_cast<std::size_t>(item.part + 1));
            mix(static_cast<std::size_t>(item.role));
            mix(qHash(nameOf(item)));
            mix(qHash(descriptionOf(item)));
            const bool flags[] = {item.selected,  item.disabled, item.checkable, item.checked,
                                  item.pressable, item.hasMenu,  item.focusable, item.rect.isEmpty()};
            for (const bool flag : flags)
                mix(flag ? 2 : 1);
        };
        if (const AccessibleRowSource* list = rows()) {
            const int count = list->accessibleRowCount();
            mix(static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                add(list->accessibleRow(row));
                for (const AccessibleItem& part : list->accessibleRowParts(row))
                    add(part);
            }
        } else {
            const std::vector<AccessibleItem> shown = items();
            mix(shown.size());
            for (const AccessibleItem& item : shown)
                add(item);
        }
        if (told_ == digest) return false;
        told_ = digest;
        return true;
    }

    // Forgets the accessible objects of items that are gone, but for those of the items last
    // reported focused (a row and the controls inside it): a screen reader handles the focus's
    // moves after the view made them, and from the new item it looks back up the old one's
    // parents. Were the old one gone, it would find no way up and say nothing of the new item.
    void prune() {
        for (auto it = children_.begin(); it != children_.end();) {
            if (findItem(widget(), it->first) || keeps(it->first)) {
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(it->second);
                it = children_.erase(it);
            }
        }
    }

    // The accessible object of the item `id`, made when first asked for; null for an item the
    // widget does not list.
    QAccessibleInterface* listedItem(const ItemID& id) const {
        return findItem(widget(), id) ? itemInterface(id) : nullptr;
    }

    // The item `key` was reported focused.
    void noteFocused(const QString& key) {
        recentlyFocused_.erase(std::remove(recentlyFocused_.begin(), recentlyFocused_.end(), key),
                               recentlyFocused_.end());
        recentlyFocused_.insert(recentlyFocused_.begin(), key);
        if (recentlyFocused_.size() > kKeptFocusMoves) recentlyFocused_.pop_back();
    }
    // Whether the object of `id` is kept after its item left: its item was among the last reported
    // focused, which a screen reader may still hold while it catches up.
    bool keeps(const ItemID& id) const {
        return std::find(recentlyFocused_.begin(), recentlyFocused_.end(), id.first) != recentlyFocused_.end();
    }

    QAccessibleInterface* itemInterface(const ItemID& id) const {
        auto found = children_.find(id);
        if (found != children_.end()) {
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(found->second))
                return existing;
            children_.erase(found);
        }
        auto* made = new ItemAccessible(widget(), id);
        children_.emplace(id, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    const AccessibleRowSource* rows() const { return dynamic_cast<const AccessibleRowSource*>(widget()); }
    std::vector<AccessibleItem> items() const {
        const auto* source = dynamic_cast<const AccessibleItemSource*>(widget());
        return source ? source->accessibleItems() : std::vector<AccessibleItem>{};
    }

    // A view reports a few focus moves in one turn as its items change (the row in the old one's
    // place, then the one the keys go to); a screen reader may be on any of them still.
    static constexpr std::size_t kKeptFocusMoves = 4;

    mutable std::map<ItemID, QAccessible::Id> children_;
    std::vector<QString> recentlyFocused_;  // keys, the latest first
    // The items as assistive technology was last told of them (itemsChanged).
    std::optional<std::size_t> told_;
};

HostAccessible* hostOf(QWidget* widget) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (auto* host = dynamic_cast<HostAccessible*>(made)) return host;
    if (!made || !dynamic_cast<AccessibleItemSource*>(widget)) return nullptr;
    // Made before the factory below was installed (the view told of its name as it was made):
    // made again, by the factory.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    return dynamic_cast<HostAccessible*>(QAccessible::queryAccessibleInterface(widget));
}

bool ItemAccessible::keptAfterLeaving() const {
    const HostAccessible* host = host_ ? hostOf(host_) : nullptr;
    return host && host->keeps(id_);
}

QAccessibleInterface* ItemAccessible::parent() const {
    HostAccessible* host = host_ ? hostOf(host_) : nullptr;
    if (!host) return nullptr;
    // A control inside a row of a list belongs to the row.
    if (id_.second >= 0 && dynamic_cast<const AccessibleRowSource*>(host_.data()))
        return host->itemInterface({id_.first, -1});
    return host;
}

QAccessibleInterface* ItemAccessible::child(int index) const {
    const std::vector<AccessibleItem> list = parts();
    HostAccessible* host = host_ ? hostOf(host_) : nullptr;
    if (!host || index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return host->itemInterface(idOf(list[static_cast<size_t>(index)]));
}

int ItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<AccessibleItem> list = parts();
    for (size_t i = 0; i < list.size(); ++i) {
        if (this->child(static_cast<int>(i)) == child) return static_cast<int>(i);
    }
    return -1;
}

QAccessibleInterface* ItemAccessible::childAt(int x, int y) const {
    if (!host_) return nullptr;
    const QPoint local = host_->mapFromGlobal(QPoint(x, y));
    const std::vector<AccessibleItem> list = parts();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->rect.contains(local)) return hostOf(host_)->itemInterface(idOf(*it));
    }
    return nullptr;
}

// A painted text: static text whose name is its words, with a read-only text interface so that
// a change can be announced as a change of text.
class TextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? words() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only: no selection, no cursor.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = words();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
        endOffset = endOffset < 0 ? static_cast<int>(all.size()) : std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(words().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString words() const {
        const auto* source = dynamic_cast<const AccessibleTextSource*>(widget());
        return source ? source->accessibleText() : widget()->accessibleName();
    }
};

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// A button that is one of a set of choices: a page tab, selected while chosen, or a radio
// button, checked while chosen.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    ChoiceAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        const QString own = widget()->accessibleName();
        if (!own.isEmpty()) return PlainText::spoken(own);
        QString shown = button()->text();
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return PlainText::spoken(shown);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool chosen = widget()->property(kChosenProperty).toBool();
        if (role() == QAccessible::RadioButton) {
            state.checkable = true;
            state.checked = chosen;
        } else {
            state.selectable = true;
            state.selected = chosen;
        }
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    static constexpr const char* kChosenProperty = "tavrikAccessibleChosen";
    static constexpr const char* kRoleProperty = "tavrikAccessibleChoiceRole";

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// An item of a menu or a menu bar, as Qt's own reports it, but named with spoken text.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    static constexpr const char* kNameProperty = "tavrikAccessibleSpokenName";

    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && action_ && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && action_ && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!action_) return {};
        switch (kind) {
            case QAccessible::Name: {
                const QVariant own = action_->property(kNameProperty);
                if (own.isValid()) return PlainText::spoken(own.toString());
                return PlainText::spoken(withoutMnemonics(action_->text()));
            }
            case QAccessible::Accelerator:
                return action_->shortcut().toString(QKeySequence::NativeText);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!owner_ || !action_) return {};
        QRect local;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data())) local = menu->actionGeometry(action_);
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) local = bar->actionGeometry(action_);
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!owner_ || !action_) {
            state.invalid = true;
            return state;
        }
        QAction* active = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data())) active = menu->activeAction();
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) active = bar->activeAction();
        state.focusable = !action_->isSeparator();
        state.focused = active == action_.data();
        state.invisible = !action_->isVisible() || !owner_->isVisible();
        state.disabled = !action_->isEnabled();
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.hasPopup = action_->menu() != nullptr;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override {
        if (!action_ || action_->isSeparator()) return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!action_ || !action_->isEnabled()) return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            if (auto* menu = qobject_cast<QMenu*>(owner_.data())) menu->setActiveAction(action_);
            else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) bar->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // "&Open" as read: "Open"; "&&" is one "&".
    static QString withoutMnemonics(const QString& text) {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) ++i;
            out += text.at(i);
        }
        return out;
    }

    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// The menu or menu bar `action` is an item of; null for none.
QWidget* menuOf(QAction* action) {
    for (QObject* object : action->associatedObjects()) {
        if (qobject_cast<QMenu*>(object) || qobject_cast<QMenuBar*>(object)) return static_cast<QWidget*>(object);
    }
    return nullptr;
}

// The accessible object of item `id` of `widget` while assistive technology listens; null else.
QAccessibleInterface* heardItem(QWidget* widget, const ItemID& id) {
    if (!AccessibleItems::listening()) return nullptr;
    HostAccessible* host = hostOf(widget);
    return host ? host->listedItem(id) : nullptr;
}

// Drops the accessible object Qt may have made for `widget` already (a widget tells of its first
// text while it is being made), so that the next one asked for is made by the factory below.
void forgetMade(QWidget* widget) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        QWidget* owner = menuOf(action);
        return owner ? new MenuItemAccessible(owner, action) : nullptr;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->property(kHiddenProperty).toBool()) return new HiddenAccessible(widget);
    if (const QVariant role = widget->property(ChoiceAccessible::kRoleProperty); role.isValid())
        return new ChoiceAccessible(static_cast<QAbstractButton*>(widget), static_cast<QAccessible::Role>(role.toInt()));
    if (const auto* source = dynamic_cast<AccessibleItemSource*>(widget))
        return new HostAccessible(widget, source->accessibleRole());
    if (dynamic_cast<AccessibleTextSource*>(widget) || widget->property(kStaticTextProperty).toBool())
        return new TextAccessible(widget);
    if (widget->property(kPictureProperty).toBool()) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (widget->property(kWindowProperty).toBool()) return new QAccessibleWidget(widget, QAccessible::Window);
    // A stack of pages is a plain part of its window, as any container is: reported as a
    // "layered pane", it would be read among the ancestors of whatever takes the focus inside it.
    if (qobject_cast<QStackedWidget*>(widget)) return new QAccessibleWidget(widget, QAccessible::Client);
    return nullptr;
}

}  // namespace

namespace AccessibleItems {

// Follows QAccessible::setActive, which the desktop's bridge calls as it starts to serve.
class ListeningObserver final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override { active_ = active; }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

ListeningObserver& listeningObserver() {
    static ListeningObserver* observer = [] {
        auto* made = new ListeningObserver;
        QAccessible::installActivationObserver(made);
        return made;
    }();
    return *observer;
}

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        listeningObserver();
        return true;
    }();
    (void)installed;
}

bool listening() {
    return QAccessible::isActive() || listeningObserver().active();
}

void tell(QAccessibleEvent* event) {
    if (QAccessible::isActive()) {
        QAccessible::updateAccessibility(event);
        return;
    }
    if (!listeningObserver().active()) return;
    // Qt passes nothing on without a bridge: the stand-in's handler is asked for and put back.
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(handler);
    if (handler) handler(event);
}

void notifyChanged(QWidget* widget) {
    HostAccessible* host = hostOf(widget);
    if (host) host->prune();
    if (!AccessibleItems::listening() || (host && !host->itemsChanged())) return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    AccessibleItems::tell(&event);
}

void notifyFocus(QWidget* widget, const QString& key, int part) {
    QAccessibleInterface* item = heardItem(widget, {key, part});
    if (!item) return;
    hostOf(widget)->noteFocused(key);
    QAccessibleEvent event(item, QAccessible::Focus);
    AccessibleItems::tell(&event);
}

void notifyFocusEntered(QWidget* widget) {
    if (!AccessibleItems::listening()) return;
    // Qt reports the widget focused after its focusInEvent: the item follows on the next turn.
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            if (!widget->hasFocus()) return;
            // The focused item is on screen (a list scrolls it into view).
            const auto* source = dynamic_cast<const AccessibleItemSource*>(widget);
            if (!source) return;
            const std::vector<AccessibleItem> items = source->accessibleItems();
            const auto focused = std::find_if(items.begin(), items.end(), [](const AccessibleItem& item) { return item.focused; });
            if (focused != items.end()) notifyFocus(widget, focused->key, focused->part);
        },
        Qt::QueuedConnection);
}

void notifyCheckedChanged(QWidget* widget, const QString& key, int part) {
    QAccessibleInterface* item = heardItem(widget, {key, part});
    if (!item) return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(item, changed);
    AccessibleItems::tell(&event);
}

void notifyTextChanged(QWidget* widget, const QString& old, const QString& text) {
    if (!AccessibleItems::listening() || old == text) return;
    QAccessibleEvent named(widget, QAccessible::NameChanged);
    AccessibleItems::tell(&named);
    QAccessibleTextUpdateEvent updated(widget, 0, old, text);
    AccessibleItems::tell(&updated);
}

void setHidden(QWidget* widget) {
    install();
    widget->setProperty(kHiddenProperty, true);
    forgetMade(widget);
}

bool isHidden(const QWidget* widget) {
    return widget->property(kHiddenProperty).toBool();
}

void makeStaticText(QWidget* widget, bool isText) {
    install();
    if (widget->property(kStaticTextProperty).toBool() == isText) return;
    widget->setProperty(kStaticTextProperty, isText);
    forgetMade(widget);
}

void makePicture(QWidget* widget) {
    install();
    widget->setProperty(kPictureProperty, true);
    forgetMade(widget);
}

void makeWindow(QWidget* widget) {
    install();
    widget->setProperty(kWindowProperty, true);
    forgetMade(widget);
}

void setSpokenName(QAction* action, const QString& name) {
    install();
    action->setProperty(MenuItemAccessible::kNameProperty, name);
}

void makeChoice(QAbstractButton* button, QAccessible::Role role) {
    install();
    button->setProperty(ChoiceAccessible::kRoleProperty, static_cast<int>(role));
    forgetMade(button);
}

void setChosen(QAbstractButton* button, bool chosen) {
    if (button->property(ChoiceAccessible::kChosenProperty).toBool() == chosen) return;
    button->setProperty(ChoiceAccessible::kChosenProperty, chosen);
    if (!AccessibleItems::listening()) return;
    QAccessible::State changed;
    const bool radio = button->property(ChoiceAccessible::kRoleProperty).toInt() == QAccessible::RadioButton;
    changed.checked = radio;
    changed.selected = !radio;
    QAccessibleStateChangeEvent event(button, changed);
    AccessibleItems::tell(&event);
}

}  // namespace AccessibleItems
