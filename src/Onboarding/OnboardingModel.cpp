/*
 * Runs the guide's state: public calls open a transaction step, edit one or more of the three
 * slices and leave the announcing to the step's end. Page changes from the step bar, the footer
 * and drops meet in setPage(), which also writes the setting and asks for a new access check. Slow
 * work, the folder lookup of a drop and the Full Disk Access probe, goes to a background job whose
 * closure holds copies and reaches the model again through its run's post(). Scans, panels and
 * system settings are reached through the functions in OnboardingServices, some of which may be
 * unset.
 */
#include "Onboarding/OnboardingModel.h"

#include <QByteArray>
#include <QPointer>

#include <sys/stat.h>

#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Platform/PrivacySettings.h"
#include "Platform/Settings.h"

namespace {

// The path of a link to an item on this computer, as bytes (names need not be UTF-8); none for
// any other link.
std::optional<std::string> localPath(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return std::nullopt;
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and decoding it by hand
    // gives the raw bytes of the name. "/caf%E9" becomes five bytes ending in 0xE9, which a
    // QString decoded as UTF-8 could not carry back.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // The empty test has to come first, since front() needs at least one byte.
    if (bytes.isEmpty() || bytes.front() != '/') return std::nullopt;
    return Paths::standardized(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// An existing folder, links followed (a link to a folder counts, as a file manager shows it).
bool isExistingFolder(const std::string& path) {
    struct stat info {};
    // A failed stat, whether the item is missing or a parent folder may not be searched, counts as
    // no folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

OnboardingModel::OnboardingModel(Presentation presentation, OnboardingServices services, QObject* parent)
    : QObject(parent), presentation_(presentation), services_(std::move(services)) {
    // Without a restored page the flow keeps its defaults, the welcome page for both the page and
    // the furthest page.
    if (isWelcomeGuide() || !services_.settings) return;
    std::optional<long long> stored;
    const QVariant value = services_.settings->value(QString::fromLatin1(kStepKey));
    bool isNumber = false;
    const long long number = value.toLongLong(&isNumber);
    // A missing value and one that does not read as a number both leave `stored` empty, so
    // restoredPage() picks the page in those cases too.
    if (value.isValid() && isNumber) stored = number;
    const Step step = transaction_.open();
    const OnboardingPage page = OnboardingRules::restoredPage(stored);
    // Set directly, not through setPage(), which would write the value just read back to the
    // settings and could start an access check before the guide is on screen; appeared() does that
    // later.
    flow_.edit().page = page;
    flow_.edit().furthestPage = page;
}

OnboardingModel::~OnboardingModel() {
    // The jobs share the hop, so it can outlast this object; it is detached while the members
    // still exist.
    hop_->detach();
}

const MediaLibraryAccess& OnboardingModel::media() const {
    return services_.media ? *services_.media : MediaLibraryAccess::system();
}

// --- Pages

void OnboardingModel::setPage(OnboardingPage page) {
    // Asking for the page already shown does nothing: no settings write and no new access check.
    if (flow_->page == page) return;
    // Held until the method returns, so the page, the furthest page and what
    // refreshAccessStatuses() changes belong to one step.
    const Step step = transaction_.open();
    OnboardingState::Flow& flow = flow_.edit();
    flow.page = page;
    // Going back from raw value 3 to 1 leaves the furthest page at 3; going on from 2 to 3 raises
    // it.
    if (OnboardingRules::rawValue(flow.furthestPage) < OnboardingRules::rawValue(page)) flow.furthestPage = page;
    if (!isWelcomeGuide() && services_.settings) {
        // The page shown is stored, not the furthest one. A guide left on an earlier page
        // therefore reopens with its furthest page lowered to that page.
        services_.settings->setValue(QString::fromLatin1(kStepKey), OnboardingRules::rawValue(page));
    }
    if (page == OnboardingPage::access) refreshAccessStatuses();
}

void OnboardingModel::showPage(OnboardingPage page) {
    if (!OnboardingRules::isStepEnabled(page, flow_->furthestPage, isWelcomeGuide())) return;
    setPage(page);
}

void OnboardingModel::goBack() {
    setPage(OnboardingRules::pageBefore(flow_->page));
}

// Needs no isStepEnabled() test as showPage() does: it moves to the neighbour the rules give, and
// setPage() raises the furthest page with it.
void OnboardingModel::goForward() {
    setPage(OnboardingRules::pageAfter(flow_->page));
}

// --- Drops

bool OnboardingModel::receiveDrop(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return false;
    const Step step = transaction_.open();
    const QUrl& url = urls.front();
    if (!url.isValid() || url.isEmpty()) {
        // Ends the lookup of an earlier drop, so that its late answer does not act after this
        // newer one.
        dropJob_.finish();
        alert_.edit().scanError = QString::fromUtf8(OnboardingRules::kDropUnreadable);
        return true;
    }
    const std::optional<std::string> path = localPath(url);
    if (!path) {
        dropJob_.finish();
        alert_.edit().scanError = QString::fromUtf8(OnboardingRules::kDropNotAFolder);
        return true;
    }
    // The path is copied into the closure because the local is gone by the time the job runs. The
    // lookup itself touches no model state; that waits for the posted part.
    const bool started = dropJob_.start(services_.runInBackground, [folder = *path](const Job::Run& run) {
        const bool isFolder = isExistingFolder(folder);
        run.post([folder, isFolder](OnboardingModel& model) {
            model.dropJob_.finish();
            if (isFolder) {
                model.acceptDroppedFolder(folder);
            } else {
                model.alert_.edit().scanError = QString::fromUtf8(OnboardingRules::kDropNotAFolder);
            }
        });
    });
    // No lookup will answer in this case, so the refusal is shown here; the drop still counts as
    // received.
    if (!started) alert_.edit().scanError = QString::fromUtf8(kNoThreadRefusal);
    return true;
}

void OnboardingModel::acceptDroppedFolder(const std::string& path) {
    const Step step = transaction_.open();
    // The path is stored on whichever page the drop lands. Pages other than welcome and discover
    // stay where they are.
    flow_.edit().pendingDropPath = path;
    const OnboardingPage page = flow_->page;
    if (page == OnboardingPage::welcome || page == OnboardingPage::discover) setPage(OnboardingPage::access);
}

// --- Starting the scan

void OnboardingModel::startScan(const std::string& folder) {
    // The answer may come after the guide has closed; the guarded pointer is null by then and the
    // answer is dropped.
    const QPointer<OnboardingModel> model(this);
    const auto answer = [model](std::optional<QString> refusal) {
        if (!model) return;
        const Step step = model->transaction_.open();
        model->alert_.edit().scanError = std::move(refusal);
    };
    if (!services_.startScan) {
        answer(QString::fromUtf8(OnboardingRules::kAlertFallback));
        return;
    }
    services_.startScan(folder, answer);
}

void OnboardingModel::showScanRefusal(const QString& message) {
    const Step step = transaction_.open();
    alert_.edit().scanError = message;
}

void OnboardingModel::dismissScanError() {
    const Step step = transaction_.open();
    alert_.edit().scanError.reset();
}

void OnboardingModel::startChoice(ScanChoiceKind choice) {
    switch (choice) {
        case ScanChoiceKind::droppedFolder:
            if (flow_->pendingDropPath) startScan(*flow_->pendingDropPath);
            break;
        case ScanChoiceKind::startupDisk:
            startScan(OnboardingScanChoiceRules::kStartupDiskPath);
            break;
        case ScanChoiceKind::chooseFolder:
            if (!services_.chooseFolder) break;
            if (const std::optional<std::string> folder = services_.chooseFolder()) startScan(*folder);
            break;
    }
}

void OnboardingModel::startPrimaryChoice() {
    startChoice(OnboardingScanChoiceRules::primary(flow_->pendingDropPath));
}

// --- Access

void OnboardingModel::refreshAccessStatuses() {
    const Step step = transaction_.open();
    OnboardingState::Access& access = access_.edit();
    // The two library statuses are read at once on this thread; the Full Disk Access probe alone
    // goes to the background. `fullDiskAccess` is not reset, so the last known result stays in
    // place during the check.
    access.photos = media().photosStatus();
    access.music = media().mediaLibraryStatus();
    access.isCheckingFullDiskAccess = true;
    access.showsNoPrivacySettingsNote = false;
    access.unshownProgram.reset();
    // The probe function is copied into the job, which must not read `services_` from another
    // thread.
    const bool started =
        accessJob_.start(services_.runInBackground, [probe = services_.probeFullDiskAccess](const Job::Run& run) {
        const FullDiskAccessState state = probe ? probe() : FullDiskAccess::check();
        run.post([state](OnboardingModel& model) {
            model.accessJob_.finish();
            OnboardingState::Access& access = model.access_.edit();
            access.fullDiskAccess = state;
            access.isCheckingFullDiskAccess = false;
        });
    });
    // Unchecked, the access keeps what it was last known to be; the next visit of the page asks again.
    if (!started) access_.edit().isCheckingFullDiskAccess = false;
}

void OnboardingModel::appeared() {
    if (flow_->page == OnboardingPage::access) refreshAccessStatuses();
}

void OnboardingModel::applicationBecameActive() {
    if (flow_->page == OnboardingPage::access) refreshAccessStatuses();
}

void OnboardingModel::openFullDiskAccessSettings() {
    // An unset function counts as "not available" and leads to the note. A later call that finds
    // the settings available takes the note away again.
    const bool available = services_.privacySettingsAvailable && services_.privacySettingsAvailable();
    if (available && services_.openPrivacySettings) services_.openPrivacySettings(PrivacyPane::fullDiskAccess);
    const Step step = transaction_.open();
    access_.edit().showsNoPrivacySettingsNote = !available;
}

void OnboardingModel::noteNoFileManager(const std::string& program) {
    const Step step = transaction_.open();
    access_.edit().unshownProgram = program;
}

void OnboardingModel::openPhotosSettings() {
    if (services_.openPrivacySettings) services_.openPrivacySettings(PrivacyPane::photos);
}

void OnboardingModel::openMusicSettings() {
    if (services_.openPrivacySettings) services_.openPrivacySettings(PrivacyPane::mediaLibrary);
}

void OnboardingModel::requestPhotosAccess() {
    // Nothing on this system asks the user; the answer is the status read afterwards, on the
    // main thread, whatever the request itself reported.
    hop_->post([](OnboardingModel& model) { model.access_.edit().photos = model.media().photosStatus(); });
}

void OnboardingModel::requestMusicAccess() {
    hop_->post([](OnboardingModel& model) { model.access_.edit().music = model.media().mediaLibraryStatus(); });
}
