#include "ViewKit/ThemeBinding.h"

#include <QObject>
#include <QWidget>

#include <vector>

namespace {

// The theme colours of one widget's palette, kept as a child of the widget and applied together.
class ThemedPalette final : public QObject {
public:
    explicit ThemedPalette(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QString::fromLatin1(kName));
        ThemeBinding::follow(this, [this] { apply(); });
    }

    static ThemedPalette* of(QWidget* widget) {
        if (auto* found = widget->findChild<ThemedPalette*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
            return found;
        return new ThemedPalette(widget);
    }

    void set(QPalette::ColorRole role, QPalette::ColorGroup group, const ThemeColor& colour) {
        for (Entry& entry : entries_) {
            if (entry.role == role && entry.group == group) {
                entry.colour = colour;
                return;
            }
        }
        entries_.push_back({role, group, colour});
    }

    void apply() {
        if (entries_.empty()) return;
        QPalette palette = widget_->palette();
        for (const Entry& entry : entries_)
            palette.setColor(entry.group, entry.role, entry.colour.resolved());
        widget_->setPalette(palette);
    }

private:
    static constexpr const char* kName = "tavrikThemedPalette";

    struct Entry {
        QPalette::ColorRole role;
        QPalette::ColorGroup group;
        ThemeColor colour;
    };

    QWidget* widget_;
    std::vector<Entry> entries_;
};

}  // namespace

namespace ThemeBinding {

void follow(QObject* owner, std::function<void()> make) {
    // The theme reads the application palette when it is made: made first, `make` sees the
    // appearance in force.
    Theme& theme = Theme::instance();
    make();
    QObject::connect(&theme, &Theme::appearanceChanged, owner, std::move(make));
}

void setColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles, const ThemeColor& colour,
              Groups groups) {
    ThemedPalette* palette = ThemedPalette::of(widget);
    std::vector<QPalette::ColorGroup> chosen;
    if (groups != Groups::disabled) chosen.insert(chosen.end(), {QPalette::Active, QPalette::Inactive});
    if (groups != Groups::enabled) chosen.push_back(QPalette::Disabled);
    for (QPalette::ColorRole role : roles)
        for (QPalette::ColorGroup group : chosen) palette->set(role, group, colour);
    palette->apply();
}

}  // namespace ThemeBinding
