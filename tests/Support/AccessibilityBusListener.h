#pragma once
// An assistive technology on the accessibility bus, for a test whose child process serves the
// application over the toolkit's bridge (DesktopChild::expectPassesOnAccessibilityBus): it asks
// the registry for object, focus and window events as a screen reader does when it starts, keeps
// each event as it comes, and asks the application for an object's name and role as a screen
// reader does when it reads it. Every call lets the event loop run meanwhile, since the
// application that answers is served by the same loop. Main thread only.

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariantList>
#include <QWidget>

#include <vector>

namespace tavrik::test {

class AccessibilityBusListener final : public QObject {
    Q_OBJECT
public:
    // One event as it came over the bus.
    struct Event {
        QString kind;    // "Focus:", "StateChanged:focused", "PropertyChange:accessible-name", …
        QString sender;  // the bus name of the application that sent it
        QString path;    // the object it is about
        int detail = 0;
    };

    // The accessibility bus's address, asked of the session bus as an assistive technology asks
    // for it; empty when no accessibility bus answers.
    static QString busAddress() {
        QDBusConnection session = QDBusConnection::sessionBus();
        return answer(session, QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                              QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")))
            .arguments()
            .value(0)
            .toString();
    }

    explicit AccessibilityBusListener(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("atspi-listener"))) {
        for (const char* interface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Focus",
                                      "org.a11y.atspi.Event.Window"})
            for (const char* member : {"StateChanged", "PropertyChange", "ChildrenChanged", "Focus", "TextChanged",
                                       "Activate", "Deactivate", "Create", "Destroy", "VisibleDataChanged",
                                       "SelectionChanged", "ActiveDescendantChanged", "TextCaretMoved"})
                bus_.connect(QString(), QString(), QString::fromLatin1(interface), QString::fromLatin1(member), this,
                             SLOT(heard(QDBusMessage)));
    }
    ~AccessibilityBusListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("atspi-listener")); }

    bool isConnected() const { return bus_.isConnected(); }

    // Asks the registry for the events, as a screen reader does when it starts.
    bool listen() {
        for (const char* event : {"object:", "focus:", "window:"}) {
            if (call(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                     QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), {QString::fromLatin1(event)})
                    .type() != QDBusMessage::ReplyMessage)
                return false;
        }
        return true;
    }

    QString nameOf(const Event& event) {
        return call(event.sender, event.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant()
            .toString();
    }
    int childCountOf(const QString& sender, const QString& path) {
        return call(sender, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("ChildCount")})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant()
            .toInt();
    }
    uint roleOf(const Event& event) {
        return call(event.sender, event.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"))
            .arguments()
            .value(0)
            .toUInt();
    }

    // Runs the action at `index` of the object `path` of the application `sender`, as assistive
    // technology presses a control (Action.DoAction); whether the application answered.
    bool doAction(const QString& sender, const QString& path, int index = 0) {
        return call(sender, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"),
                    {index})
                   .type() == QDBusMessage::ReplyMessage;
    }
    // The path under which the bridge serves `widget`.
    static QString pathOf(QWidget* widget) {
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    }

    // A change of `marker`'s own (a nameless part of the window), waited for on the bus: what
    // was sent before it has come.
    bool drained(QWidget* marker) {
        const size_t before = events.size();
        marker->setAccessibleDescription(marker->accessibleDescription() == QStringLiteral("a") ? QStringLiteral("b")
                                                                                                : QStringLiteral("a"));
        return QTest::qWaitFor(
            [&] {
                for (size_t i = before; i < events.size(); ++i)
                    if (events[i].kind == QStringLiteral("PropertyChange:accessible-description") &&
                        nameOf(events[i]).isEmpty() && roleOf(events[i]) != 0)
                        return true;
                return false;
            },
            20'000);
    }

    std::vector<Event> events;

private slots:
    void heard(const QDBusMessage& message) {
        events.push_back(Event{message.member() + QLatin1Char(':') + message.arguments().value(0).toString(),
                               message.service(), message.path(), message.arguments().value(1).toInt()});
    }

public:
    // The answer to `message` on `bus`, or an empty message after 6 s. The event loop runs
    // meanwhile: the bridge asked answers from this thread.
    static QDBusMessage answer(QDBusConnection& bus, const QDBusMessage& message) {
        QDBusPendingCallWatcher pending(bus.asyncCall(message, 5'000));
        if (!pending.isFinished()) {
            QEventLoop loop;
            QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(6'000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return pending.isFinished() ? pending.reply() : QDBusMessage();
    }

private:
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return answer(bus_, message);
    }

    QDBusConnection bus_;
};

}  // namespace tavrik::test
