#pragma once
// The user defaults: the process's small store of settings, one value per key, keys exactly
// as the application names them. `UserDefaults::standard()` is the application's own store
// (QSettings, organisation and application "Tavrik"); engines take a `UserDefaults&` so that
// tests can pass a MemoryUserDefaults or a QSettingsUserDefaults over a temporary file.
// Every implementation here is safe to use from any thread.
//
// Values are QVariants as QSettings keeps them: a QDateTime, a string list and a string come
// back with their own type; numbers and booleans may come back as strings.

#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Timestamp.h"

class QSettings;
class QString;

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // An invalid QVariant when the key holds nothing.
    virtual QVariant value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, const QVariant& value) = 0;
    virtual void remove(std::string_view key) = 0;

    // The application's store, created on first use and kept for the life of the process.
    static UserDefaults& standard();

    // Settings keep dates to the millisecond (a UTC QDateTime). A date is stored rounded up to
    // the next whole millisecond, so a moment read back is never earlier than the one recorded.
    static QVariant dateValue(Timestamp date);
    // The date held by `value`; none unless it holds a valid QDateTime (a text that could be
    // parsed as a date does not count).
    static std::optional<Timestamp> date(const QVariant& value);
};

// Over a QSettings object; every change is written through at once.
class QSettingsUserDefaults final : public UserDefaults {
public:
    // The application's own settings file.
    QSettingsUserDefaults();
    // An INI file at `filePath` (tests).
    explicit QSettingsUserDefaults(const QString& filePath);
    ~QSettingsUserDefaults() override;

    QVariant value(std::string_view key) const override;
    void setValue(std::string_view key, const QVariant& value) override;
    void remove(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

// Kept in memory only (tests).
class MemoryUserDefaults final : public UserDefaults {
public:
    QVariant value(std::string_view key) const override;
    void setValue(std::string_view key, const QVariant& value) override;
    void remove(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, QVariant, std::less<>> values_;
};
