#pragma once
// A widget plug-in for the host's tests: its entries are numbered by the timeline that made them,
// which the test counts and can hold back.

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QSemaphore>

#include <atomic>
#include <memory>

#include "Widget/WidgetPlugin.h"

namespace tavrik::test {

class FakeEntry final : public WidgetEntry {
public:
    explicit FakeEntry(int number) : number_(number) {}
    QDateTime date() const override { return QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC); }
    QJsonObject toJson() const override { return {{"number", number_}}; }
    int number() const { return number_; }

private:
    int number_;
};

// A plug-in whose timelines the test counts and can hold back.
class FakePlugin final : public WidgetPlugin {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }
    WidgetConfiguration configuration() const override {
        return {"TavrikGist", "Fake Gist", "", {WidgetFamily::systemSmall, WidgetFamily::systemMedium}};
    }
    QSizeF familySize(WidgetFamily family) const override {
        return family == WidgetFamily::systemMedium ? QSizeF(200, 100) : QSizeF(100, 100);
    }
    std::shared_ptr<const WidgetEntry> placeholder() const override { return std::make_shared<FakeEntry>(0); }
    std::shared_ptr<const WidgetEntry> snapshot(bool) const override { return placeholder(); }
    WidgetTimeline timeline() const override {
        const int number = ++reads;
        if (holdReads) gate.acquire();
        const qint64 wait = reloadAfterMs.exchange(1'800'000);
        return {{std::make_shared<FakeEntry>(number)}, QDateTime::currentDateTimeUtc().addMSecs(wait)};
    }
    WidgetPicture render(const WidgetEntry& entry, WidgetFamily family, double ratio, const QDateTime&) const override {
        QImage image((familySize(family) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::darkMagenta);
        return {image, {QString::number(static_cast<const FakeEntry&>(entry).number())}, std::nullopt};
    }

    mutable std::atomic<int> reads = 0;
    std::atomic<bool> holdReads = false;
    mutable QSemaphore gate;
    // For the next timeline only.
    mutable std::atomic<qint64> reloadAfterMs = 1'800'000;
};

}  // namespace tavrik::test
