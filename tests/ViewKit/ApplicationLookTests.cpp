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
#include <QDBusAbstractAdaptor>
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
#include <QThread>
#include <QToolButton>

#include <atomic>

namespace {

// The portal's Settings interface with one value for the appearance's colour scheme.
class FakePortal : public QObject {
    Q_OBJECT
public:
    std::atomic<uint> scheme{0};
};

// The portal's Settings interface as portals before version 2 have it: Read alone.
class FakePortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortalSettings(FakePortal* portal) : QDBusAbstractAdaptor(portal), portal_(portal) {}

    // Called on the portal's thread.
    void change(uint scheme, const QString& key) {
        if (key == QLatin1String(DesktopColorScheme::kKey)) portal_->scheme = scheme;
        emit SettingChanged(QString::fromLatin1(DesktopColorScheme::kNamespace), key,
                            QDBusVariant(QVariant::fromValue(scheme)));
    }

public slots:
    // The value wrapped in one more variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    QVariant value(const QString& group, const QString& key) const {
        if (group == QLatin1String(DesktopColorScheme::kNamespace) && key == QLatin1String(DesktopColorScheme::kKey))
            return QVariant::fromValue(uint(portal_->scheme));
        return QVariant::fromValue(QString());
    }

private:
    FakePortal* portal_;
};

// A current portal: ReadOne as well.
class FakePortalSettingsWithReadOne : public FakePortalSettings {
    Q_OBJECT
public:
    using FakePortalSettings::FakePortalSettings;

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) { return QDBusVariant(value(group, key)); }
};

// A dbus-daemon of the test's own, with a portal answering on a thread of its own as the real one
// answers from another process.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        process_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address"});
        if (!process_.waitForStarted(10'000)) return;
        if (!QTest::qWaitFor([&] { return process_.canReadLine(); }, 10'000)) return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
        portalThread_.start();
    }
    ~PrivateBus() {
        if (portal_) {
            QMetaObject::invokeMethod(portal_, [portal = portal_] { delete portal; }, Qt::BlockingQueuedConnection);
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }
        portalThread_.quit();
        portalThread_.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        process_.kill();
        process_.waitForFinished(5'000);
    }

    bool isRunning() const { return !address_.isEmpty(); }

    // Puts the portal on the bus with `scheme` as the desktop's colour scheme.
    bool startPortal(uint scheme, bool knowsReadOne) {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("portal"));
        if (!bus.isConnected()) return false;
        portal_ = new FakePortal;
        portal_->scheme = scheme;
        settings_ = knowsReadOne ? new FakePortalSettingsWithReadOne(portal_) : new FakePortalSettings(portal_);
        portal_->moveToThread(&portalThread_);
        return bus.registerObject(QString::fromLatin1(DesktopColorScheme::kPath), portal_) &&
               bus.registerService(QString::fromLatin1(DesktopColorScheme::kService));
    }

    void change(uint scheme, const QString& key = QString::fromLatin1(DesktopColorScheme::kKey)) {
        QMetaObject::invokeMethod(settings_, [settings = settings_, scheme, key] { settings->change(scheme, key); });
    }

    QDBusConnection client() const { return QDBusConnection::connectToBus(address_, QStringLiteral("client")); }

private:
    QProcess process_;
    QString address_;
    QThread portalThread_;
    FakePortal* portal_ = nullptr;
    FakePortalSettings* settings_ = nullptr;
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

#include "ApplicationLookTests.moc"
