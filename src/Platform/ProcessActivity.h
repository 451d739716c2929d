#pragma once
// Keeps the machine from sleeping while long user-initiated work runs: a logind inhibitor
// lock ("sleep:idle") taken over the system bus and released by closing its descriptor.
// Without a system bus or logind, begin() returns an empty token and nothing happens.
// Main thread only (it uses a blocking D-Bus call with a short timeout).

#include <QString>

#include <memory>

namespace ProcessActivity {

// Opaque token; destroying it releases the inhibitor.
class Token {
public:
    explicit Token(int descriptor) : descriptor_(descriptor) {}
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

private:
    int descriptor_;
};

std::shared_ptr<Token> begin(const QString& reason);

}  // namespace ProcessActivity
