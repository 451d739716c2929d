#pragma once
// The state of one first-run guide, for as long as the guide is on screen: the page shown and the
// furthest page reached, the folder taken from the last valid drop, the result of the latest
// access check with the library statuses, and the message of the last failed drop or start.
// The application makes one per presentation: the first-run guide that fills the main window
// until a scan starts (it restores and remembers the page under "zembrolOnboardingStep"), and
// the welcome guide shown as a sheet from the Help menu (it opens on the welcome page, frees every
// step and never touches the remembered page).
//
// Every change of the page, whoever makes it (step bar, footer, a drop), raises the furthest
// page, remembers the page in the first-run guide and, on the access page, starts an access
// check. The check runs off the main thread; only the answer of the latest check is applied, so
// `isCheckingFullDiskAccess` stays set until that one arrives. A dropped item is looked at off
// the main thread as well (a folder on a mount that stopped answering never blocks the window);
// the latest drop wins.
//
// Observing: three slices (the flow, the access statuses, the alert), each announced by its own
// signal once per step (ModelTransaction), then `stateChanged`.
// Main thread only; background work hops back through MainThreadHop.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ModelKit/BackgroundJob.h"
#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "Onboarding/OnboardingRules.h"
#include "Onboarding/OnboardingScanChoiceRules.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/SettingsKeys.h"
#include "Scanning/FullDiskAccess.h"

class SettingsStore;

namespace OnboardingState {

struct Flow {
    OnboardingPage page = OnboardingPage::welcome;
    // Never below `page`; only grows.
    OnboardingPage furthestPage = OnboardingPage::welcome;
    // The folder of the last valid drop (bytes, standardized); replaced by the next one.
    std::optional<std::string> pendingDropPath;
    bool operator==(const Flow&) const = default;
};

struct Access {
    // The latest applied probe result; `unavailable` until one arrives.
    FullDiskAccessState fullDiskAccess = FullDiskAccessState::unavailable;
    bool isCheckingFullDiskAccess = false;
    MediaAuthorization photos = MediaAuthorization::notDetermined;
    MediaAuthorization music = MediaAuthorization::notDetermined;
    // "Review access settings" found no settings to open: the card says what decides access.
    // "Show Tavrik in File Manager" found no file manager: the card names where the program is
    // instead. Both hold until the next check of access.
    bool showsNoPrivacySettingsNote = false;
    std::optional<std::string> unshownProgram;
    bool operator==(const Access&) const = default;
};

struct Alert {
    // While set, the alert "Couldn’t start the scan" shows this text.
    std::optional<QString> scanError;
    bool operator==(const Alert&) const = default;
};

}  // namespace OnboardingState

enum class PrivacyPane { fullDiskAccess, photos, mediaLibrary };

// Everything outside the guide that it reads or changes. Functions marked "any thread" run in
// background work. Pointers are not owned and must outlive the model.
struct OnboardingServices {
    SettingsStore* settings = nullptr;          // none: the page is not remembered
    const MediaLibraryAccess* media = nullptr;  // none: the system's
    // Any thread.
    std::function<FullDiskAccessState()> probeFullDiskAccess;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()>)> runInBackground;
    // The application's start-scan action. It tells `answer` once, on the main thread and perhaps
    // after it returned: none when the scan started, else why it did not.
    using ScanAnswer = std::function<void(std::optional<QString> refusal)>;
    std::function<void(const std::string& folder, ScanAnswer answer)> startScan;
    // The folder panel, modal: the chosen folder, or none when the user cancelled. None: no panel.
    std::function<std::optional<std::string>()> chooseFolder;
    // Whether the privacy settings can be opened on this desktop, and opening one of them.
    std::function<bool()> privacySettingsAvailable;
    std::function<void(PrivacyPane)> openPrivacySettings;
};

class OnboardingModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStepKey = SettingsKeys::kOnboardingStep;

    enum class Presentation { firstRun, welcomeGuide };

    // The first-run guide opens on the remembered page (furthest page the same); the welcome
    // guide on the welcome page. No check starts here: the guide's appearance starts one when
    // it opens on the access page.
    OnboardingModel(Presentation presentation, OnboardingServices services, QObject* parent = nullptr);
    ~OnboardingModel() override;

    bool isWelcomeGuide() const { return presentation_ == Presentation::welcomeGuide; }

    // --- Published state
    const OnboardingState::Flow& flow() const { return *flow_; }
    const OnboardingState::Access& access() const { return *access_; }
    const OnboardingState::Alert& alert() const { return *alert_; }

    // --- Pages
    // A step of the step bar; refused for a step the rules do not enable.
    void showPage(OnboardingPage page);
    void goBack();
    void goForward();

    // --- Drops
    // A drag of links ended over the guide. Refused (false, nothing changes) when it holds
    // none; otherwise only the first link is used: an existing folder becomes the pending drop
    // and moves the welcome and discover pages on to the access page; anything else shows the
    // alert and changes nothing.
    bool receiveDrop(const QList<QUrl>& urls);

    // --- Starting the scan
    // Hands the folder to the application; a started scan clears the alert, a refusal shows it,
    // when the application answers.
    void startScan(const std::string& folder);
    // Shows the alert with `message`: why a scan asked for elsewhere (the command line) did not
    // start.
    void showScanRefusal(const QString& message);
    // The alert was dismissed, however.
    void dismissScanError();
    // A choice of the review page: the dropped folder, the startup disk, or the folder panel
    // (a cancelled panel changes nothing, an earlier message included).
    void startChoice(ScanChoiceKind choice);
    // Return on the review page.
    void startPrimaryChoice();

    // --- Access
    // Reads the library statuses again and starts a probe; the latest one's answer is applied.
    // The card's notes from the last try of a button go with it.
    void refreshAccessStatuses();
    // The guide came on screen; the application became active. Both check again on the access
    // page only.
    void appeared();
    void applicationBecameActive();
    // "Open Settings" and "Review access settings": the Full Disk Access settings where the desktop
    // can open them, else the note on what decides access here.
    void openFullDiskAccessSettings();
    // "Show Tavrik in File Manager" went unanswered: nothing here shows `program`.
    void noteNoFileManager(const std::string& program);
    void openPhotosSettings();
    void openMusicSettings();
    // Asks for library access; the status is read again once the request has been answered.
    void requestPhotosAccess();
    void requestMusicAccess();

signals:
    void flowChanged();
    void accessChanged();
    void alertChanged();
    void stateChanged();

private:
    using Hop = MainThreadHop<OnboardingModel>;
    using Job = BackgroundJob<OnboardingModel>;
    using Step = ModelTransaction::Scope;

    // The page-change handler: furthest page, remembered step, access check.
    void setPage(OnboardingPage page);
    void acceptDroppedFolder(const std::string& path);
    const MediaLibraryAccess& media() const;

    Presentation presentation_;
    OnboardingServices services_;

    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<OnboardingState::Flow> flow_{transaction_, [this] { emit flowChanged(); }};
    StateSlice<OnboardingState::Access> access_{transaction_, [this] { emit accessChanged(); }};
    StateSlice<OnboardingState::Alert> alert_{transaction_, [this] { emit alertChanged(); }};

    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    Job accessJob_{hop_};
    Job dropJob_{hop_};
};
