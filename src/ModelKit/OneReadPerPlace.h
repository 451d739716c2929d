#pragma once
// Reads that may wait on the place they read (the mount a folder lies on: a network share that
// stopped answering keeps them waiting), one at a time per place: while a read of a place has
// not returned, a new read of that place waits behind it, and the thread of the read that returns
// goes on with the reads that waited, in the order they came. So a place that does not answer
// holds one thread however many requests come for it, and a place that answers is never held up
// by another.
//
// Reads come in kinds (the check of a folder a scan is asked for, the check of a recent folder,
// the restore of a saved map, the freshness check of a map), each the reads of one BackgroundJob:
// behind a place's read, only the newest read of each kind waits (it replaces one of its kind
// that waited before, which the newer run of the same job superseded). Reads of every kind share
// the place's one thread.
//
// Main thread for `run`; the reads hand over on their own threads.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class OneReadPerPlace {
public:
    using Runner = std::function<void(std::function<void()>)>;

    // Hands `read` to `runner` now, or queues it behind the reads of `place` under way, in place
    // of a read of the same `kind` that waits there. Throws what `runner` throws (no thread could
    // be had); `place` is then free again.
    void run(const Runner& runner, const std::string& place, std::function<void()> read, int kind = 0) {
        {
            std::lock_guard lock(places_->mutex);
            auto [entry, free] = places_->busy.try_emplace(place);
            if (!free) {
                std::vector<Waiting>& waiting = entry->second;
                const auto same =
                    std::find_if(waiting.begin(), waiting.end(), [kind](const Waiting& w) { return w.kind == kind; });
                if (same != waiting.end()) {
                    same->read = std::move(read);
                } else {
                    waiting.push_back(Waiting{kind, std::move(read)});
                }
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
                    if (entry->second.empty()) {
                        places->busy.erase(entry);
                    } else {
                        read = std::move(entry->second.front().read);
                        entry->second.erase(entry->second.begin());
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
    struct Waiting {
        int kind;
        std::function<void()> read;
    };
    struct Places {
        std::mutex mutex;
        // A place with a read under way, and the reads waiting behind it in their order.
        std::map<std::string, std::vector<Waiting>> busy;
    };
    std::shared_ptr<Places> places_ = std::make_shared<Places>();
};
