#pragma once
// The first-run guide's surroundings in tests: in-memory settings, media statuses of its own, a
// probe whose answer the test sets, background work held until the test runs it (in any
// order) or refused as when no thread can be had, a start-scan action and a folder panel that record what they were asked and answer as
// told, and privacy settings that may or may not open.

#include <QCoreApplication>

#include <cerrno>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Onboarding/OnboardingModel.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/Settings.h"

namespace tavrik::test {

struct OnboardingHarness {
    MemorySettingsStore settings;
    MediaLibraryAccess media{MediaAuthorization::notDetermined, MediaAuthorization::notDetermined};
    FullDiskAccessState probeAnswer = FullDiskAccessState::unavailable;
    std::optional<std::string> probedHome;  // set: the real probe of that home instead of the answer
    int probes = 0;
    std::deque<std::function<void()>> jobs;
    bool refusingThreads = false;  // set: work is refused as `std::thread` refuses it
    std::vector<std::string> startedFolders;
    std::optional<QString> startAnswer;  // none: the scan starts
    std::optional<std::string> panelAnswer;  // none: the panel is cancelled
    int panels = 0;
    bool privacySettingsAvailable = false;
    std::vector<PrivacyPane> openedPanes;

    OnboardingServices services() {
        OnboardingServices made;
        made.settings = &settings;
        made.media = &media;
        made.probeFullDiskAccess = [this] {
            ++probes;
            return probedHome ? FullDiskAccess::check(*probedHome) : probeAnswer;
        };
        made.runInBackground = [this](std::function<void()> job) {
            if (refusingThreads) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            jobs.push_back(std::move(job));
        };
        made.startScan = [this](const std::string& folder, const OnboardingServices::ScanAnswer& answer) {
            startedFolders.push_back(folder);
            answer(startAnswer);
        };
        made.chooseFolder = [this] {
            ++panels;
            return panelAnswer;
        };
        made.privacySettingsAvailable = [this] { return privacySettingsAvailable; };
        made.openPrivacySettings = [this](PrivacyPane pane) { openedPanes.push_back(pane); };
        return made;
    }

    std::unique_ptr<OnboardingModel> make(
        OnboardingModel::Presentation presentation = OnboardingModel::Presentation::firstRun) {
        return std::make_unique<OnboardingModel>(presentation, services());
    }

    // Runs the held work, oldest first, and the steps it handed back.
    void runJobs() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        QCoreApplication::processEvents();
    }
};

}  // namespace tavrik::test
