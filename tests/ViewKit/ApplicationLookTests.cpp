// The look's start-up as the application, the widget host and the gallery run it: the desktop's
// colour scheme from a portal of the test's own on a private session bus, the bundled fonts for
// every class a platform theme can give a font, and one start-up shared by all three programs.

#include <gtest/gtest.h>

#include "Platform/DesktopColorScheme.h"
#include "Support/FakePortal.h"
#include "Support/TempDir.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/ViewFonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTest>
#include <QSocketNotifier>
#include <QTabBar>
#include <QToolButton>

#include <cstdio>

namespace {

using Preference = DesktopColorScheme::Preference;

// One control of every kind a platform theme gives a font of its own, in `window`.
std::vector<QWidget*> everyKindOfControl(QWidget* window) {
    auto* header = new QHeaderView(Qt::Horizontal, window);
    auto* menu = new QMenu(window);
    menu->addAction(QStringLiteral("Scan Home Folder"));
    return {new QPushButton(QStringLiteral("Check again"), window), new QToolButton(window),
            new QCheckBox(QStringLiteral("Include hidden"), window), new QRadioButton(QStringLiteral("Daily"), window),
            new QLabel(QStringLiteral("Text"), window), menu, new QMenuBar(window), new QLineEdit(window), header,
            new QComboBox(window), new QTabBar(window), window};
}

// The first control of `controls` without the bundled text font, or none.
QWidget* firstWithoutTheBundledFont(const std::vector<QWidget*>& controls) {
    for (QWidget* control : controls) {
        const QFontInfo info(control->font());
        if (info.family() != QStringLiteral("Inter") || info.pixelSize() != 13) return control;
    }
    return nullptr;
}

// Counts the application fonts set by someone other than the look: any but the bundled one.
class ForeignFonts : public QObject {
public:
    ForeignFonts() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange &&
            QApplication::font().family() != QStringLiteral("Inter"))
            ++count;
        return false;
    }
};

// Counts the application palettes set.
class PaletteChanges : public QObject {
public:
    PaletteChanges() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) ++count;
        return false;
    }
};

}  // namespace

TEST(DesktopColorScheme, ReadsThePortalsSchemeAndFollowsItsChanges) {
    for (const bool knowsReadOne : {true, false}) {
        SCOPED_TRACE(knowsReadOne ? "portal with ReadOne" : "portal with Read only");
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(bus.startPortal(1, knowsReadOne));
        DesktopColorScheme scheme(bus.client());
        EXPECT_EQ(scheme.preference(), Preference::dark);
        std::vector<Preference> changes;
        QObject::connect(&scheme, &DesktopColorScheme::preferenceChanged,
                         [&changes](Preference preference) { changes.push_back(preference); });

        bus.change(2);
        // Another key of the namespace is not the colour scheme; a value it does not know is none.
        bus.change(1, QStringLiteral("accent-color"));
        bus.change(0);
        bus.change(7);
        bus.change(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes.size() >= 3; }, 10'000));
        EXPECT_EQ(changes, (std::vector<Preference>{Preference::light, Preference::none, Preference::dark}));
        EXPECT_EQ(scheme.preference(), Preference::dark);
    }
}

// The session bus a test starts for itself leaves nothing behind: its daemon is ended by a kill,
// which does not remove the daemon's socket file, so every run would leave one more.
TEST(BusDaemon, LeavesNoSocketBehind) {
    const QString prefix = QStringLiteral("unix:path=");
    QString socket;
    {
        tavrik::test::BusDaemon daemon;
        ASSERT_TRUE(daemon.address().startsWith(prefix)) << daemon.address().toStdString();
        socket = daemon.address().section(QLatin1Char(','), 0, 0).mid(prefix.size());
        ASSERT_TRUE(QFileInfo::exists(socket)) << socket.toStdString();
        // A client on it, as the tests have.
        const QDBusConnection client = QDBusConnection::connectToBus(daemon.address(), QStringLiteral("leaves nothing"));
        EXPECT_TRUE(client.isConnected());
        QDBusConnection::disconnectFromBus(QStringLiteral("leaves nothing"));
    }
    EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
}

// The stand-in portal a developer starts on a private session (scripts/dev) answers the reads
// the application makes and announces the changes it is given, on its standard input or by a
// second run of it.
TEST(DesktopColorScheme, TheDevelopersStandInPortalIsReadAndFollowed) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "no python3 to run the stand-in with";
    const QString script = QStringLiteral(TAVRIK_SOURCE_DIR "/scripts/dev/colour-scheme-portal.py");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess portal;
    portal.setProcessEnvironment(environment);
    portal.start(python, {script, QStringLiteral("dark")});
    ASSERT_TRUE(portal.waitForStarted(10'000));
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += portal.readAllStandardOutput();
            return said.contains("portal ready") || portal.state() == QProcess::NotRunning;
        },
        20'000));
    ASSERT_TRUE(said.contains("portal ready")) << portal.readAllStandardError().toStdString();

    DesktopColorScheme scheme(bus.client());
    EXPECT_EQ(scheme.preference(), Preference::dark);
    std::vector<Preference> changes;
    QObject::connect(&scheme, &DesktopColorScheme::preferenceChanged,
                     [&changes](Preference preference) { changes.push_back(preference); });

    portal.write("light\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, 10'000));
    // A word it does not know changes nothing; the portal keeps serving.
    portal.write("dusk\n");
    QProcess setter;
    setter.setProcessEnvironment(environment);
    setter.start(python, {script, QStringLiteral("--set"), QStringLiteral("none")});
    ASSERT_TRUE(setter.waitForFinished(20'000));
    EXPECT_EQ(setter.exitCode(), 0) << setter.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, 10'000));
    portal.write("dark\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 3; }, 10'000));
    EXPECT_EQ(changes, (std::vector<Preference>{Preference::light, Preference::none, Preference::dark}));
    // What a later read answers is the last change.
    EXPECT_EQ(DesktopColorScheme(bus.client()).preference(), Preference::dark);

    portal.closeWriteChannel();
    portal.kill();
    portal.waitForFinished(10'000);
}

TEST(DesktopColorScheme, NoPortalOrNoBusIsNoPreference) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    EXPECT_EQ(DesktopColorScheme(bus.client()).preference(), Preference::none);
    EXPECT_EQ(DesktopColorScheme(QDBusConnection(QStringLiteral("never connected"))).preference(), Preference::none);
}

TEST(DesktopColorScheme, ValuesOfTheKey) {
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(uint(1))), Preference::dark);
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(uint(2))), Preference::light);
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(uint(0))), Preference::none);
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(uint(3))), Preference::none);
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(QStringLiteral("1"))), Preference::none);
    EXPECT_EQ(DesktopColorScheme::fromValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))))),
              Preference::dark);
}

// The start-up as the application makes it, once per process: dark from the portal at start, light
// when the desktop changes while the application runs, and the bundled font for every class.
TEST(ApplicationLook, FollowsThePortalAndSetsTheBundledFontForEveryClass) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startPortal(1, true));
    // What a platform theme does: a font of its own for push buttons.
    QFont themed(QStringLiteral("DejaVu Serif"));
    themed.setPixelSize(21);
    QApplication::setFont(themed, "QPushButton");

    ApplicationLook::start({.bus = bus.client()});
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::background().resolved(Appearance::dark));

    bus.change(2);
    EXPECT_TRUE(QTest::qWaitFor([] { return Theme::appearance() == Appearance::light; }, 10'000));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::background().resolved(Appearance::light));

    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Check again"), &window);
    auto* tool = new QToolButton(&window);
    auto* box = new QCheckBox(QStringLiteral("Include hidden"), &window);
    auto* label = new QLabel(QStringLiteral("Text"), &window);
    auto* menu = new QMenu(&window);
    for (QWidget* widget : std::initializer_list<QWidget*>{button, tool, box, label, menu, &window}) {
        const QFontInfo info(widget->font());
        EXPECT_EQ(info.family(), QStringLiteral("Inter")) << widget->metaObject()->className();
        EXPECT_EQ(info.pixelSize(), 13) << widget->metaObject()->className();
    }
    for (const char* className : ApplicationLook::themedFontClasses())
        EXPECT_EQ(QFontInfo(QApplication::font(className)).family(), QStringLiteral("Inter")) << className;

    // What qt6ct does from the event loop once the application runs: its own application font
    // (which drops every class font) and palette. The look's come back over them.
    QApplication::setFont(themed);
    QApplication::setPalette(QPalette(QColor(20, 20, 20)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFontInfo(button->font()).family() == QStringLiteral("Inter") && QFontInfo(menu->font()).pixelSize() == 13; },
        10'000));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QApplication::palette().color(QPalette::Window) == Theme::background().resolved(Appearance::light); },
        10'000))
        << "the portal's light scheme outranks the theme's dark palette";
}

// A flood of changes from the portal (a desktop toggling its scheme thousands of times) sets the
// palette once for all the changes that arrived together, in the scheme the flood ended on: the
// window stays responsive instead of setting the whole palette again for every change.
TEST(ApplicationLook, AFloodOfSchemeChangesSetsThePaletteOnceForTheLastValue) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(bus.startPortal(2));
    ApplicationLook::start({.bus = bus.client()});
    ASSERT_EQ(Theme::appearance(), Appearance::light);
    // Widgets to tell, as a window has.
    QWidget window;
    everyKindOfControl(&window);

    PaletteChanges palettes;
    constexpr int kChanges = 2000;
    ASSERT_TRUE(bus.flood(kChanges, 1));
    EXPECT_TRUE(QTest::qWaitFor([] { return Theme::appearance() == Appearance::dark; }, 20'000));
    // Whatever else the changes queued has run.
    bool settled = false;
    QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, 10'000));
    EXPECT_EQ(palettes.count, 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::background().resolved(Appearance::dark));

    // A flood that ends where it began sets no palette at all.
    ASSERT_TRUE(bus.flood(kChanges + 1, 1));
    settled = false;
    QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, 10'000));
    QMetaObject::invokeMethod(qApp, [&settled] { settled = false; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settled; }, 10'000));
    EXPECT_EQ(palettes.count, 1);
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
}

// Every kind of control has the bundled font at the look's size, made before the platform
// theme applied its fonts or after, and again once the theme applies them anew while the
// application runs. The real-desktop test runs this under qt6ct with a larger font
// (TAVRIK_THEME_FONT_PIXELS) and names qt6ct's settings file (TAVRIK_THEME_SETTINGS), rewritten
// here to make qt6ct apply its fonts again; elsewhere the test does what such a theme does.
TEST(ApplicationLook, TheBundledFontsOutlastThePlatformThemes) {
    if (const int themed = qEnvironmentVariableIntValue("TAVRIK_THEME_FONT_PIXELS"); themed > 0) {
        ASSERT_GE(QFontInfo(QApplication::font("QPushButton")).pixelSize(), themed) << "the theme's font is not in force";
    }
    QWidget early;
    std::vector<QWidget*> controls = everyKindOfControl(&early);
    ApplicationLook::start({.appearance = Appearance::light});
    QWidget late;
    for (QWidget* control : everyKindOfControl(&late)) controls.push_back(control);
    // On screen, as the application's windows are.
    for (QWidget* window : {&early, &late}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    QWidget* unlike = nullptr;
    const auto allBundled = [&] { return (unlike = firstWithoutTheBundledFont(controls)) == nullptr; };
    EXPECT_TRUE(QTest::qWaitFor(allBundled, 10'000)) << unlike->metaObject()->className();
    // Controls made later take their class's font from Qt's table.
    for (const char* className : ApplicationLook::themedFontClasses())
        EXPECT_EQ(QFontInfo(QApplication::font(className)).family(), QStringLiteral("Inter")) << className;

    ForeignFonts foreign;
    const QString settings = qEnvironmentVariable("TAVRIK_THEME_SETTINGS");
    if (!settings.isEmpty()) {
        // Saved as qt6ct saves it, through a new file put in the old one's place: qt6ct watches
        // its folder.
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("DejaVu Serif", "DejaVu Sans");
        QSaveFile saved(settings);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write(text);
        ASSERT_TRUE(saved.commit());
    } else {
        QFont themed(QStringLiteral("DejaVu Serif"));
        themed.setPixelSize(21);
        QApplication::setFont(themed);
        QApplication::setFont(themed, "QCheckBox");
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::ThemeChange));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return foreign.count > 0; }, 20'000)) << "the theme set no fonts again";
    EXPECT_TRUE(QTest::qWaitFor(allBundled, 10'000)) << unlike->metaObject()->className();
}

// The application, the widget host and the gallery start the look through the one function and
// set no palette, font or style of their own beside it.
TEST(ApplicationLook, EveryProgramStartsItThroughTheOneFunction) {
    for (const char* file : {"src/App/TavrikMain.cpp", "src/Widget/Host/main.cpp", "tools/view-gallery/main.cpp"}) {
        QFile source(QStringLiteral(TAVRIK_SOURCE_DIR "/") + QString::fromLatin1(file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file;
        const QString text = QString::fromUtf8(source.readAll());
        EXPECT_EQ(text.count(QStringLiteral("ApplicationLook::start(")), 1) << file;
        static const QRegularExpression ownLook(
            QStringLiteral(R"(\b(setPalette|setFont|setStyle|setStyleSheet|registerBundled|ControlStyle::install)\s*\()"));
        const QRegularExpressionMatch found = ownLook.match(text);
        EXPECT_FALSE(found.hasMatch()) << file << " sets " << found.captured(1).toStdString();
    }
}

// The portal's process, run by PrivateBus only.
TEST(DISABLED_FakePortalProcess, Serves) {
    FakePortal::serve();
}
