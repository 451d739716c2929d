#pragma once
// Keeps the machine from idling into sleep while long user-initiated work runs: a logind
// inhibitor lock of the "idle" kind, released by closing its descriptor. A suspend the user
// asks for (lid, menu, power key) is never held up by it. The request goes out asynchronously
// and the lock is taken when logind answers; a token dropped before that closes the answer's
// descriptor at once. Without a bus, or when logind refuses, nothing is held.
// Main thread only (the answer is handled by the main event loop).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <memory>

namespace ProcessActivity {

// Opaque token; destroying it releases the inhibitor (or the one still on its way).
class Token {
public:
    Token() = default;
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    // logind's answer arrived and the lock is held.
    bool isHeld() const { return descriptor_ >= 0; }
    // Takes over the lock's descriptor from the answer.
    void hold(int descriptor);

private:
    int descriptor_ = -1;
};

// Asks the system bus's logind for the inhibitor and returns at once.
std::shared_ptr<Token> begin(const QString& reason);
// The same on a given connection.
std::shared_ptr<Token> begin(const QString& reason, const QDBusConnection& bus);

// The Inhibit call: what "idle", who "Tavrik", why `reason`, mode "block".
QDBusMessage inhibitMessage(const QString& reason);

}  // namespace ProcessActivity
