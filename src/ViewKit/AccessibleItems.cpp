#include "ViewKit/AccessibleItems.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <optional>

namespace {

constexpr const char* kHiddenProperty = "tavrikAccessibilityHidden";

std::optional<AccessibleItem> findItem(const QWidget* widget, const QString& key, int* index = nullptr) {
    const auto* source = dynamic_cast<const AccessibleItemSource*>(widget);
    if (!source) return std::nullopt;
    const std::vector<AccessibleItem> items = source->accessibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].key != key) continue;
        if (index) *index = static_cast<int>(i);
        return items[i];
    }
    return std::nullopt;
}

class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget* host, QString key) : host_(host), key_(std::move(key)) {}

    bool isValid() const override { return host_ && findItem(host_, key_).has_value(); }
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
        const auto item = host_ ? findItem(host_, key_) : std::nullopt;
        if (!item) return {};
        switch (kind) {
            case QAccessible::Name:
                return item->label;
            case QAccessible::Description:
                return item->hint;
            case QAccessible::Value:
                return item->value;
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto item = host_ ? findItem(host_, key_) : std::nullopt;
        if (!item) return {};
        const QRect local = item->rect.toAlignedRect();
        return QRect(host_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override {
        const auto item = host_ ? findItem(host_, key_) : std::nullopt;
        return item ? item->role : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const auto item = host_ ? findItem(host_, key_) : std::nullopt;
        if (!item) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = item->selected;
        state.focusable = true;
        state.focused = item->focused;
        state.disabled = item->disabled;
        state.invisible = !host_->isVisible() || item->rect.isEmpty();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !host_) return;
        if (auto* source = dynamic_cast<AccessibleItemSource*>(host_.data()))
            source->activateAccessibleItem(key_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> host_;
    QString key_;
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
        return itemInterface(list[itemIndex].key);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int asWidget = QAccessibleWidget::indexOfChild(child);
        if (asWidget >= 0) return asWidget;
        for (const auto& [key, id] : children_) {
            if (QAccessible::accessibleInterface(id) != child) continue;
            int index = -1;
            if (findItem(widget(), key, &index)) return QAccessibleWidget::childCount() + index;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const std::vector<AccessibleItem> list = items();
        // Later items are painted over earlier ones.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->rect.contains(local)) return itemInterface(it->key);
        }
        return QAccessibleWidget::childAt(x, y);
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

private:
    std::vector<AccessibleItem> items() const {
        const auto* source = dynamic_cast<const AccessibleItemSource*>(widget());
        return source ? source->accessibleItems() : std::vector<AccessibleItem>{};
    }

    QAccessibleInterface* itemInterface(const QString& key) const {
        auto found = children_.find(key);
        if (found != children_.end()) {
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(found->second))
                return existing;
            children_.erase(found);
        }
        auto* made = new ItemAccessible(widget(), key);
        children_.emplace(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    mutable std::map<QString, QAccessible::Id> children_;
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

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->property(kHiddenProperty).toBool()) return new HiddenAccessible(widget);
    if (dynamic_cast<AccessibleItemSource*>(widget)) return new HostAccessible(widget);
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

void setHidden(QWidget* widget) {
    install();
    widget->setProperty(kHiddenProperty, true);
}

bool isHidden(const QWidget* widget) {
    return widget->property(kHiddenProperty).toBool();
}

}  // namespace AccessibleItems
