#include "Platform/Settings.h"

#include <QSettings>

namespace {
QSettings& shared() {
    // QSettings is reentrant, not thread-safe: one instance behind a lock.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrik", "Tavrik");
    return settings;
}
std::mutex& sharedLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

QVariant QSettingsStore::value(const QString& key) const {
    std::lock_guard guard(sharedLock());
    return shared().value(key);
}

void QSettingsStore::setValue(const QString& key, const QVariant& value) {
    std::lock_guard guard(sharedLock());
    shared().setValue(key, value);
}

void QSettingsStore::remove(const QString& key) {
    std::lock_guard guard(sharedLock());
    shared().remove(key);
}

void QSettingsStore::sync() {
    std::lock_guard guard(sharedLock());
    shared().sync();
}

QVariant MemorySettingsStore::value(const QString& key) const {
    std::lock_guard guard(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

void MemorySettingsStore::setValue(const QString& key, const QVariant& value) {
    std::lock_guard guard(mutex_);
    values_[key] = value;
}

void MemorySettingsStore::remove(const QString& key) {
    std::lock_guard guard(mutex_);
    values_.erase(key);
}
