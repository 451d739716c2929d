#include "ViewKit/AccessibleItems.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace {

constexpr const char* kHiddenProperty = "tavrikAccessibilityHidden";

// An item's identity: its key and the part it is of the item known by that key.
using ItemID = std::pair<QString, int>;

ItemID idOf(const AccessibleItem& item) {
    return {item.key, item.part};
}

std::optional<AccessibleItem> findItem(const QWidget* widget, const ItemID& id, int* index = nullptr) {
    const auto* source = dynamic_cast<const AccessibleItemSource*>(widget);
    if (!source) return std::nullopt;
    const std::vector<AccessibleItem> items = source->accessibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
        if (idOf(items[i]) != id) continue;
        if (index) *index = static_cast<int>(i);
        return items[i];
    }
    return std::nullopt;
}

// A text as it is read: without the marks that keep a name's writing direction apart from the
// words around it, which only matter on screen.
QString spoken(QString text) {
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

// The reason a disabled item does nothing, then its hint; each once.
QString description(const AccessibleItem& item) {
    QStringList parts;
    if (item.disabled && !item.disabledReason.isEmpty()) parts << item.disabledReason;
    if (!item.hint.isEmpty() && !parts.contains(item.hint)) parts << item.hint;
    return parts.join(QStringLiteral(". "));
}

class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget* host, ItemID id) : host_(host), id_(std::move(id)) {}

    bool isValid() const override { return host_ && findItem(host_, id_).has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        return host_ ? QAccessible::queryAccessibleInterface(host_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const auto item = current();
        if (!item) return {};
        switch (kind) {
            case QAccessible::Name:
                return spoken(item->label);
            case QAccessible::Description:
                return spoken(description(*item));
            case QAccessible::Value:
                return spoken(item->value);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto item = current();
        if (!item) return {};
        const QRect local = item->rect.toAlignedRect();
        return QRect(host_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        const auto item = current();
        return item ? item->role : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const auto item = current();
        if (!item) {
            state.invalid = true;
            return state;
        }
        // A toggle is checked or not; other items may be selected.
        state.selectable = !item->checkable;
        state.selected = !item->checkable && item->selected;
        state.checkable = item->checkable;
        state.checked = item->checkable && item->checked;
        state.focusable = true;
        state.focused = item->focused;
        state.disabled = item->disabled;
        state.hasPopup = item->hasMenu || item->role == QAccessible::ButtonMenu;
        state.invisible = !host_->isVisible() || item->rect.isEmpty();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const auto item = current();
        if (!item) return {};
        QStringList names;
        if (item->pressable) names << (item->checkable ? toggleAction() : pressAction());
        if (item->hasMenu || item->role == QAccessible::ButtonMenu) names << showMenuAction();
        return names;
    }
    void doAction(const QString& name) override {
        const auto item = current();
        auto* source = host_ ? dynamic_cast<AccessibleItemSource*>(host_.data()) : nullptr;
        if (!item || !source || !actionNames().contains(name)) return;
        // A menu button's menu is what pressing it opens.
        if (name == showMenuAction() && item->role != QAccessible::ButtonMenu) {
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
    std::optional<AccessibleItem> current() const { return host_ ? findItem(host_, id_) : std::nullopt; }

    QPointer<QWidget> host_;
    ItemID id_;
};

class HostAccessible final : public QAccessibleWidget {
public:
    explicit HostAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    ~HostAccessible() override {
        for (const auto& [key, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(items().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const std::vector<AccessibleItem> list = items();
        const int itemIndex = index - widgets;
        if (itemIndex < 0 || itemIndex >= static_cast<int>(list.size())) return nullptr;
        return itemInterface(idOf(list[itemIndex]));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int asWidget = QAccessibleWidget::indexOfChild(child);
        if (asWidget >= 0) return asWidget;
        for (const auto& [id, accessibleID] : children_) {
            if (QAccessible::accessibleInterface(accessibleID) != child) continue;
            int index = -1;
            if (findItem(widget(), id, &index)) return QAccessibleWidget::childCount() + index;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<AccessibleItem> list = items();
        // Later items are painted over earlier ones.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->rect.contains(local)) return itemInterface(idOf(*it));
        }
        return QAccessibleWidget::childAt(x, y);
    }

    QAccessibleInterface* focusChild() const override {
        for (const AccessibleItem& item : items()) {
            if (item.focused) return itemInterface(idOf(item));
        }
        return QAccessibleWidget::focusChild();
    }

    // Forgets the accessible objects of items that are gone.
    void prune() {
        for (auto it = children_.begin(); it != children_.end();) {
            if (findItem(widget(), it->first)) {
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

private:
    std::vector<AccessibleItem> items() const {
        const auto* source = dynamic_cast<const AccessibleItemSource*>(widget());
        return source ? source->accessibleItems() : std::vector<AccessibleItem>{};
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

    mutable std::map<ItemID, QAccessible::Id> children_;
};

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
        return source ? source->accessibleText() : QString();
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

// The accessible object of item `id` of `widget` while assistive technology listens; null else.
QAccessibleInterface* heardItem(QWidget* widget, const ItemID& id) {
    if (!QAccessible::isActive()) return nullptr;
    auto* host = dynamic_cast<HostAccessible*>(QAccessible::queryAccessibleInterface(widget));
    return host ? host->listedItem(id) : nullptr;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->property(kHiddenProperty).toBool()) return new HiddenAccessible(widget);
    if (dynamic_cast<AccessibleItemSource*>(widget)) return new HostAccessible(widget);
    if (dynamic_cast<AccessibleTextSource*>(widget)) return new TextAccessible(widget);
    return nullptr;
}

}  // namespace

namespace AccessibleItems {

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void notifyChanged(QWidget* widget) {
    if (auto* host = dynamic_cast<HostAccessible*>(QAccessible::queryAccessibleInterface(widget)))
        host->prune();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void notifyFocus(QWidget* widget, const QString& key, int part) {
    QAccessibleInterface* item = heardItem(widget, {key, part});
    if (!item) return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void notifyCheckedChanged(QWidget* widget, const QString& key, int part) {
    QAccessibleInterface* item = heardItem(widget, {key, part});
    if (!item) return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

void notifyTextChanged(QWidget* widget, const QString& old, const QString& text) {
    if (!QAccessible::isActive() || old == text) return;
    QAccessibleEvent named(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleTextUpdateEvent updated(widget, 0, old, text);
    QAccessible::updateAccessibility(&updated);
}

void setHidden(QWidget* widget) {
    install();
    widget->setProperty(kHiddenProperty, true);
}

bool isHidden(const QWidget* widget) {
    return widget->property(kHiddenProperty).toBool();
}

}  // namespace AccessibleItems
