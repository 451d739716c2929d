#include "ViewKit/ApplicationLook.h"

#include "Platform/DesktopColorScheme.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/ViewFonts.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>

namespace {

constexpr double kTextPoints = 13;
constexpr double kSmallPoints = 11;
constexpr double kMiniPoints = 9;

double pointsFor(const char* className) {
    if (qstrcmp(className, "QSmallFont") == 0) return kSmallPoints;
    if (qstrcmp(className, "QMiniFont") == 0) return kMiniPoints;
    return kTextPoints;
}

// Sets the bundled fonts; true when any had to be set again.
bool applyFonts() {
    bool changed = false;
    const QFont text = ViewFonts::font(kTextPoints);
    if (QApplication::font() != text) {
        QApplication::setFont(text);
        changed = true;
    }
    for (const char* className : ApplicationLook::themedFontClasses()) {
        const QFont font = ViewFonts::font(pointsFor(className));
        if (QApplication::font(className) == font) continue;
        QApplication::setFont(font, className);
        changed = true;
    }
    return changed;
}

// Keeps the look for the life of the application: the appearance as the desktop's scheme
// changes, and the class fonts should the platform theme set its own again.
class LookKeeper final : public QObject {
public:
    LookKeeper(const ApplicationLook::Options& options, QObject* parent)
        : QObject(parent), fixed_(options.appearance), desktopPalette_(QGuiApplication::palette()) {
        if (!fixed_) {
            scheme_ = new DesktopColorScheme(options.bus.value_or(QDBusConnection::sessionBus()), this);
            connect(scheme_, &DesktopColorScheme::preferenceChanged, this, &LookKeeper::applyAppearance);
        }
        applyAppearance();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A platform theme that changes (qt6ct's settings saved) sets its class fonts anew.
        if (event->type() == QEvent::ThemeChange && !fontsQueued_) {
            fontsQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    fontsQueued_ = false;
                    applyFonts();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Appearance appearance() const {
        if (fixed_) return *fixed_;
        switch (scheme_->preference()) {
            case DesktopColorScheme::Preference::dark:
                return Appearance::dark;
            case DesktopColorScheme::Preference::light:
                return Appearance::light;
            case DesktopColorScheme::Preference::none:
                break;
        }
        return Theme::appearanceFor(desktopPalette_);
    }

    void applyAppearance() { QApplication::setPalette(AppearancePalette::make(appearance())); }

    std::optional<Appearance> fixed_;
    QPalette desktopPalette_;  // the platform theme's, before the look's own replaced it
    DesktopColorScheme* scheme_ = nullptr;
    bool fontsQueued_ = false;
};

}  // namespace

namespace ApplicationLook {

const std::vector<const char*>& themedFontClasses() {
    // Every class Qt's widget font table takes from a platform theme.
    static const std::vector<const char*> classes = {
        "QMenu",        "QMenuBar",       "QMenuItem",         "QMessageBox",      "QLabel",
        "QTipLabel",    "QStatusBar",     "QMdiSubWindowTitleBar", "QDockWidgetTitle", "QPushButton",
        "QCheckBox",    "QRadioButton",   "QToolButton",       "QAbstractItemView", "QListView",
        "QHeaderView",  "QListBox",       "QComboMenuItem",    "QComboLineEdit",   "QSmallFont",
        "QMiniFont",    "QGroupBox",      "QTabBar",           "QLineEdit",        "QTextEdit",
        "QComboBox",    "QAbstractSpinBox",
    };
    return classes;
}

void start(const Options& options) {
    ViewFonts::registerBundled();
    applyFonts();
    ControlStyle::install();
    static QPointer<LookKeeper> keeper;
    if (!keeper) keeper = new LookKeeper(options, qApp);
}

}  // namespace ApplicationLook
