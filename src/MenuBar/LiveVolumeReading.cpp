#include "MenuBar/LiveVolumeReading.h"
#include "ModelKit/BackgroundJob.h"

#include "MenuBar/MenuBarPanelRules.h"
#include "Platform/DetachedJobs.h"

LiveVolumeReading::Services LiveVolumeReading::Services::standard() {
    Services services;
    services.readVolume = [](const std::string& path) { return VolumeSpace::read(path); };
    services.runInBackground = [](std::function<void()> job) { DetachedJobs::run(std::move(job)); };
    return services;
}

LiveVolumeReading::LiveVolumeReading(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    timer_.setSingleShot(true);
    timer_.setInterval(MenuBarPanelRules::kVolumeRefreshMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &LiveVolumeReading::readNext);
}

LiveVolumeReading::~LiveVolumeReading() {
    hop_->detach();
}

void LiveVolumeReading::setSelectedPath(const std::string& path) {
    if (path == path_) return;
    path_ = path;
    if (shown_) startRound();
}

void LiveVolumeReading::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        startRound();
        return;
    }
    ++round_;
    timer_.stop();
}

void LiveVolumeReading::refresh() {
    read(std::nullopt, false);
}

void LiveVolumeReading::readNext() {
    timer_.stop();
    if (shown_) read(round_, true);
}

void LiveVolumeReading::startRound() {
    ++round_;
    timer_.stop();
    setLiveVolume(std::nullopt);
    read(round_, false);
}

void LiveVolumeReading::read(std::optional<uint64_t> round, bool periodic) {
    runIfThreadFree(services_.runInBackground, [hop = hop_, readVolume = services_.readVolume, path = path_, round, periodic] {
        std::optional<VolumeSpace> volume = readVolume(path);
        hop->post([path, round, periodic, volume](LiveVolumeReading& reading) {
            reading.apply(path, round, periodic, volume);
        });
    });
}

void LiveVolumeReading::apply(const std::string& path, std::optional<uint64_t> round, bool periodic,
                              std::optional<VolumeSpace> volume) {
    // A round that ended (the panel was hidden or another folder selected) drops its reading.
    if (round && *round != round_) return;
    if (path == path_) setLiveVolume(volume);
    if (!round) return;
    if (periodic) emit periodicReadingFinished();
    // The next reading 30 seconds after this one arrived, unless a listener ended the round.
    if (*round == round_ && shown_) timer_.start();
}

void LiveVolumeReading::setLiveVolume(std::optional<VolumeSpace> volume) {
    const bool changed = volume != liveVolume_;
    liveVolume_ = volume;
    if (changed) emit liveVolumeChanged();
}
