// The look's start-up as the application, the widget host and the gallery run it: the desktop's
// colour scheme from a portal of the test's own on a private session bus, the bundled fonts for
// every class a platform theme can give a font, and one start-up shared by all three programs.

#include <gtest/gtest.h>

#include "Platform/DesktopColorScheme.h"
#include "Support/TempDir.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/ViewFonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QSocketNotifier>
#include <QToolButton>

#include <cstdio>

namespace {

// The portal's Settings interface with one value for the appearance's colour scheme. A portal
// before version 2 has Read alone: it is exported without ReadOne.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(uint scheme) : scheme_(scheme) {
        // The signal's argument type is looked up by name when it is sent.
        qRegisterMetaType<QDBusVariant>();
    }

    void change(uint scheme, const QString& key) {
        if (key == QLatin1String(DesktopColorScheme::kKey)) scheme_ = scheme;
        emit SettingChanged(QString::fromLatin1(DesktopColorScheme::kNamespace), key,
                            QDBusVariant(QVariant::fromValue(scheme)));
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) { return QDBusVariant(value(group, key)); }
    // The value wrapped in one more variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
    }

signals:
    Q_SCRIPTABLE void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QVariant value(const QString& group, const QString& key) const {
        if (group == QLatin1String(DesktopColorScheme::kNamespace) && key == QLatin1String(DesktopColorScheme::kKey))
            return QVariant::fromValue(scheme_);
        return QVariant::fromValue(QString());
    }

    uint scheme_;
};

constexpr const char* kPortalVariable = "TAVRIK_FAKE_PORTAL";  // "SCHEME READONE" in the portal's process

// A dbus-daemon of the test's own, and a portal in a process of its own on it, as the desktop's
// portal is: the test's binary run again as DISABLED_FakePortalProcess, which takes "KEY VALUE"
// lines on its standard input and announces each as a changed setting.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        daemon_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address"});
        if (!daemon_.waitForStarted(10'000)) return;
        if (!QTest::qWaitFor([&] { return daemon_.canReadLine(); }, 10'000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        if (portal_.state() != QProcess::NotRunning) {
            portal_.closeWriteChannel();
            if (!portal_.waitForFinished(10'000)) portal_.kill();
        }
        QDBusConnection::disconnectFromBus(clientName());
        daemon_.kill();
        daemon_.waitForFinished(5'000);
    }

    bool isRunning() const { return !address_.isEmpty(); }

    // Puts the portal on the bus with `scheme` as the desktop's colour scheme.
    bool startPortal(uint scheme, bool knowsReadOne) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QString::fromLatin1(kPortalVariable),
                           QString::number(scheme) + (knowsReadOne ? QStringLiteral(" 1") : QStringLiteral(" 0")));
        portal_.setProcessEnvironment(environment);
        portal_.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_FakePortalProcess.*"});
        if (!portal_.waitForStarted(10'000)) return false;
        return QTest::qWaitFor([&] { return portal_.readAllStandardOutput().contains("portal ready"); }, 20'000);
    }

    void change(uint scheme, const QString& key = QString::fromLatin1(DesktopColorScheme::kKey)) {
        portal_.write((key + QLatin1Char(' ') + QString::number(scheme) + QLatin1Char('\n')).toUtf8());
    }

    QDBusConnection client() const { return QDBusConnection::connectToBus(address_, clientName()); }

private:
    // A name of each bus's own: a connection of an earlier bus may live on in an object still
    // holding it.
    QString clientName() const { return QStringLiteral("client ") + address_; }

    QProcess daemon_;
    QProcess portal_;
    QString address_;
};

using Preference = DesktopColorScheme::Preference;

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

// The application, the widget host and the gallery start the look through the one function and
// set no palette, font or style of their own beside it.
TEST(ApplicationLook, EveryProgramStartsItThroughTheOneFunction) {
    for (const char* file : {"src/App/main.cpp", "src/Widget/Host/main.cpp", "tools/view-gallery/main.cpp"}) {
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
    const QStringList setup = qEnvironmentVariable(kPortalVariable).split(QLatin1Char(' '));
    ASSERT_EQ(setup.size(), 2) << "runs in the portal's process of PrivateBus only";
    FakePortal portal(setup[0].toUInt());
    const QDBusConnection::RegisterOptions exported =
        setup[1] == QLatin1String("1") ? QDBusConnection::ExportScriptableContents | QDBusConnection::ExportNonScriptableSlots
                                       : QDBusConnection::ExportScriptableContents;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(QString::fromLatin1(DesktopColorScheme::kPath), &portal, exported));
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(DesktopColorScheme::kService)));
    std::printf("portal ready\n");
    std::fflush(stdout);

    // Unbuffered, so that a line left after the one read keeps the descriptor readable.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    QSocketNotifier input(0, QSocketNotifier::Read);
    bool ended = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            ended = true;
            input.setEnabled(false);
            return;
        }
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        if (words.size() == 2) portal.change(words[1].toUInt(), words[0]);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 120'000));
}

#include "ApplicationLookTests.moc"
