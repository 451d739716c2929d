#include "Platform/DesktopAnimations.h"

#include "Platform/Paths.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

constexpr const char* kGnomeSchema = "org.gnome.desktop.interface";
constexpr const char* kGnomeKey = "enable-animations";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool runsUnderKde() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop && std::string_view(desktop).find("KDE") != std::string_view::npos;
}

}  // namespace

struct SystemDesktopAnimationSwitch::GSettingsSource {
    GSettings* settings = nullptr;
    gulong handler = 0;

    ~GSettingsSource() {
        if (!settings) return;
        if (handler) g_signal_handler_disconnect(settings, handler);
        g_object_unref(settings);
    }
};

SystemDesktopAnimationSwitch::SystemDesktopAnimationSwitch() {
    if (runsUnderKde()) {
        kdeglobalsPath_ = Paths::appending(Paths::configDirectory(), "kdeglobals");
        return;
    }
    // g_settings_new aborts on a schema that is not installed: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema) return;
    const bool hasKey = g_settings_schema_has_key(schema, kGnomeKey);
    g_settings_schema_unref(schema);
    if (!hasKey) return;
    gsettings_ = std::make_unique<GSettingsSource>();
    gsettings_->settings = g_settings_new(kGnomeSchema);
    // Reading the key once makes GSettings deliver later changes of it.
    g_settings_get_boolean(gsettings_->settings, kGnomeKey);
    gsettings_->handler = g_signal_connect(gsettings_->settings, "changed::enable-animations",
                                           G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                                               auto* owner = static_cast<SystemDesktopAnimationSwitch*>(self);
                                               if (owner->changed_) owner->changed_();
                                           }),
                                           this);
}

SystemDesktopAnimationSwitch::~SystemDesktopAnimationSwitch() = default;

std::optional<bool> SystemDesktopAnimationSwitch::animationsEnabled() const {
    if (gsettings_) return g_settings_get_boolean(gsettings_->settings, kGnomeKey) != FALSE;
    if (kdeglobalsPath_.empty()) return std::nullopt;
    std::ifstream file(kdeglobalsPath_);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return kdeAnimationsEnabled(text.str());
}

void SystemDesktopAnimationSwitch::setChangeHandler(std::function<void()> changed) {
    changed_ = std::move(changed);
}

std::optional<bool> SystemDesktopAnimationSwitch::kdeAnimationsEnabled(const std::string& kdeglobals) {
    std::istringstream lines(kdeglobals);
    std::string line;
    bool inKdeGroup = false;
    std::optional<bool> result;
    while (std::getline(lines, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        if (text.front() == '[') {
            inKdeGroup = text == "[KDE]";
            continue;
        }
        if (!inKdeGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimmed(text.substr(0, equals)) != "AnimationDurationFactor") continue;
        const std::string value(trimmed(text.substr(equals + 1)));
        char* end = nullptr;
        const double factor = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size()) return std::nullopt;
        result = factor > 0;
    }
    return result;
}
