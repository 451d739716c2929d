#pragma once
// Reads of one job kind (the check of a folder a scan is asked for) one at a time per place, the
// mount a folder lies on: while a read of a place has not returned, a new read of that place
// waits behind it, and only the newest waits (it replaces one that waited before, which the
// newer request superseded). The thread of a read that returns goes on with the read that
// waited, so a place that does not answer (a network mount that went away) holds one thread
// however many requests come for it, and a place that answers is never held up by another.
//
// Give each instance to one BackgroundJob only: a waiting read is dropped only for a newer run of
// the same job, which makes the dropped one no longer current. Main thread for `run`; the reads
// hand over on their own threads.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class OneReadPerPlace {
public:
    using Runner = std::function<void(std::function<void()>)>;

    // Hands `read` to `runner` now, or queues it behind the read of `place` still under way.
    // Throws what `runner` throws (no thread could be had); `place` is then free again.
    void run(const Runner& runner, const std::string& place, std::function<void()> read) {
        {
            std::lock_guard lock(places_->mutex);
            auto [entry, free] = places_->busy.try_emplace(place);
            if (!free) {
                entry->second = std::move(read);
                return;
            }
        }
        try {
            runner([places = places_, place, read = std::move(read)]() mutable {
                while (read) {
                    read();
                    read = nullptr;
                    std::lock_guard lock(places->mutex);
                    auto entry = places->busy.find(place);
                    if (entry->second) {
                        read = std::move(*entry->second);
                        entry->second.reset();
                    } else {
                        places->busy.erase(entry);
                    }
                }
            });
        } catch (...) {
            std::lock_guard lock(places_->mutex);
            places_->busy.erase(place);
            throw;
        }
    }

    // A read of `place` is under way (for tests).
    bool isBusy(const std::string& place) const {
        std::lock_guard lock(places_->mutex);
        return places_->busy.contains(place);
    }

private:
    struct Places {
        std::mutex mutex;
        // A place with a read under way, and the read waiting behind it.
        std::map<std::string, std::optional<std::function<void()>>> busy;
    };
    std::shared_ptr<Places> places_ = std::make_shared<Places>();
};
