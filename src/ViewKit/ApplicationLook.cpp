#include "ViewKit/ApplicationLook.h"

#include "Platform/DesktopColorScheme.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MenuKeys.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/ViewFonts.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

constexpr double kTextPoints = 13;
constexpr double kSmallPoints = 11;
constexpr double kMiniPoints = 9;

double pointsFor(const char* className) {
    if (qstrcmp(className, "QSmallFont") == 0) return kSmallPoints;
    if (qstrcmp(className, "QMiniFont") == 0) return kMiniPoints;
    return kTextPoints;
}

// Sets the bundled fonts: the application's and each class's. A class is set even where it
// would fall back to the application font: Qt fills the class table from the platform theme
// whenever the application style is set, without telling anyone, and only a class font of the
// look's own outranks it; setting a class also makes every widget of it take the font again.
void applyFonts() {
    const QFont text = ViewFonts::font(kTextPoints);
    if (QApplication::font() != text) QApplication::setFont(text);
    for (const char* className : ApplicationLook::themedFontClasses())
        QApplication::setFont(ViewFonts::font(pointsFor(className)), className);
}

// Keeps the look for the life of the application: the appearance as the desktop's scheme
// changes, and the class fonts should the platform theme set its own again.
class LookKeeper final : public QObject {
public:
    LookKeeper(const ApplicationLook::Options& options, QObject* parent)
        : QObject(parent), fixed_(options.appearance), desktopPalette_(QGuiApplication::palette()) {
        if (!fixed_) {
            scheme_ = new DesktopColorScheme(options.bus.value_or(QDBusConnection::sessionBus()), this);
            connect(scheme_, &DesktopColorScheme::preferenceChanged, this, &LookKeeper::queueAppearance);
        }
        applyAppearance();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A platform theme sets its fonts after the application started (qt6ct does so from the
        // event loop, and again whenever its settings change): setting the application font
        // drops every class font, so the bundled ones are set again, once the theme is done.
        // The look's own changes (sent while it applies them) are not the theme's.
        if (applying_) return QObject::eventFilter(watched, event);
        const bool themeFonts = event->type() == QEvent::ThemeChange ||
                                (event->type() == QEvent::ApplicationFontChange && watched == qApp);
        if (themeFonts && !fontsQueued_) {
            fontsQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    fontsQueued_ = false;
                    const QScopedValueRollback applying(applying_, true);
                    applyFonts();
                },
                Qt::QueuedConnection);
        }
        // A palette that is not the look's own is the desktop's (a theme's colour scheme
        // applied, or changed while running): it decides the appearance when the portal does
        // not, and the look's own palette comes back over it.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !paletteQueued_ &&
            !isOwn(QGuiApplication::palette())) {
            paletteQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    paletteQueued_ = false;
                    if (isOwn(QGuiApplication::palette())) return;
                    desktopPalette_ = QGuiApplication::palette();
                    applyAppearance();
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

    // The desktop's scheme may change many times in one turn (a flood from the portal): the
    // palette follows the last value, once, on the next turn.
    void queueAppearance() {
        if (appearanceQueued_) return;
        appearanceQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                appearanceQueued_ = false;
                applyAppearance();
            },
            Qt::QueuedConnection);
    }

    // Sets the palette of the appearance in force, unless it is set already.
    void applyAppearance() {
        const QPalette wanted = AppearancePalette::make(appearance());
        if (isOwn(QGuiApplication::palette()) && isOwn(wanted)) return;
        const QScopedValueRollback applying(applying_, true);
        ownPalette_ = wanted;
        QApplication::setPalette(ownPalette_);
    }

    // The look's palette, as far as the appearance goes: its window and text colours.
    bool isOwn(const QPalette& palette) const {
        return palette.color(QPalette::Active, QPalette::Window) == ownPalette_.color(QPalette::Active, QPalette::Window) &&
               palette.color(QPalette::Active, QPalette::WindowText) ==
                   ownPalette_.color(QPalette::Active, QPalette::WindowText);
    }

    std::optional<Appearance> fixed_;
    QPalette desktopPalette_;  // the platform theme's, before the look's own replaced it
    QPalette ownPalette_;
    DesktopColorScheme* scheme_ = nullptr;
    bool fontsQueued_ = false;
    bool paletteQueued_ = false;
    bool appearanceQueued_ = false;
    bool applying_ = false;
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
    // The style first: setting it refills the class fonts from the platform theme.
    ControlStyle::install();
    ButtonKeys::install();
    FocusRing::install();
    MenuKeys::install();
    applyFonts();
    static QPointer<LookKeeper> keeper;
    if (!keeper) keeper = new LookKeeper(options, qApp);
}

}  // namespace ApplicationLook
