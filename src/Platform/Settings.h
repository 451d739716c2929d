#pragma once
// The user defaults: a small key-value interface so engines and models can be tested with an
// in-memory store. `QSettingsStore` keeps values in QSettings (organisation and application
// "Tavrik"); keys are used exactly as named. Implementations are thread-safe.

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return value(key).isValid(); }
    bool boolValue(const QString& key, bool fallback = false) const {
        QVariant v = value(key);
        return v.isValid() ? v.toBool() : fallback;
    }
};

class QSettingsStore final : public SettingsStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    // Writes pending changes to the settings file now (they are otherwise written later, or
    // when the process ends normally).
    static void sync();
};

class MemorySettingsStore final : public SettingsStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    mutable std::mutex mutex_;
    std::map<QString, QVariant> values_;
};
