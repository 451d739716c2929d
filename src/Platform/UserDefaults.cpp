/*
 * Stores settings in a QSettings object or an in-memory map behind one interface, and converts
 * dates to and from their stored form. Each store holds its own mutex for the length of one call,
 * so reading a value and then writing it back is two steps that another thread can come between.
 */
#include "Platform/UserDefaults.h"

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QTimeZone>

namespace {

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// Division truncates toward zero, so only a positive remainder needs the extra one, given a
// positive divisor: 1001 / 1000 becomes 2, while -1500 / 1000 is already -1.
int64_t ceilingDivide(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    return (value % divisor > 0) ? quotient + 1 : quotient;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static QSettingsUserDefaults instance;
    return instance;
}

QVariant UserDefaults::dateValue(Timestamp date) {
    const int64_t millis = ceilingDivide(date.time_since_epoch().count(), 1000);
    return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
}

std::optional<Timestamp> UserDefaults::date(const QVariant& value) {
    // Tested before converting, because toDateTime would also parse a string.
    if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid()) return std::nullopt;
    return Timestamp(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

QSettingsUserDefaults::QSettingsUserDefaults()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Tavrik", "Tavrik")) {}

QSettingsUserDefaults::QSettingsUserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

// Defined here, where QSettings is a complete type, as the unique_ptr needs in order to delete it.
QSettingsUserDefaults::~QSettingsUserDefaults() = default;

QVariant QSettingsUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return settings_->value(keyText(key));
}

void QSettingsUserDefaults::setValue(std::string_view key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    settings_->setValue(keyText(key), value);
    settings_->sync();
}

void QSettingsUserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    settings_->remove(keyText(key));
    settings_->sync();
}

QVariant MemoryUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found == values_.end() ? QVariant() : found->second;
}

void MemoryUserDefaults::setValue(std::string_view key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
}

void MemoryUserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    // Erased through the iterator, which spares building a std::string from the view.
    if (found != values_.end()) values_.erase(found);
}
