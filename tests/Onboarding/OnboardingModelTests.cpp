#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Onboarding/OnboardingTestSupport.h"
#include "Support/TempDir.h"

using tavrik::test::OnboardingHarness;
using tavrik::test::TempDir;
using P = OnboardingPage;
using Presentation = OnboardingModel::Presentation;

namespace {

const QString kStepKey = QString::fromLatin1(OnboardingModel::kStepKey);

QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

TEST(OnboardingModel, FirstRunOpensOnTheRememberedStepAndTheWelcomeGuideIgnoresIt) {
    struct Row {
        const char* name;
        QVariant stored;  // invalid: no key
        Presentation presentation;
        P page;
    };
    const Row rows[] = {
        {"access", 2, Presentation::firstRun, P::access},
        {"stored as text, as the settings file keeps it", QStringLiteral("3"), Presentation::firstRun, P::review},
        {"beyond the last page", 7, Presentation::firstRun, P::welcome},
        {"negative", -1, Presentation::firstRun, P::welcome},
        {"not a number", QStringLiteral("access"), Presentation::firstRun, P::welcome},
        {"missing", QVariant(), Presentation::firstRun, P::welcome},
        {"welcome guide", 2, Presentation::welcomeGuide, P::welcome},
    };
    for (const Row& row : rows) {
        OnboardingHarness harness;
        if (row.stored.isValid()) harness.settings.setValue(kStepKey, row.stored);
        const auto model = harness.make(row.presentation);
        EXPECT_EQ(model->flow().page, row.page) << row.name;
        EXPECT_EQ(model->flow().furthestPage, row.page) << row.name;
        // Restoring is not a page change: no check starts until the guide appears.
        EXPECT_TRUE(harness.jobs.empty()) << row.name;
        EXPECT_EQ(harness.settings.value(kStepKey), row.stored) << row.name;
    }
}

TEST(OnboardingModel, RestoredOnAccessTheGuideChecksOnceWhenItAppears) {
    OnboardingHarness harness;
    harness.settings.setValue(kStepKey, 2);
    const auto model = harness.make();
    model->appeared();
    EXPECT_TRUE(model->access().isCheckingFullDiskAccess);
    harness.runJobs();
    EXPECT_EQ(harness.probes, 1);
    EXPECT_FALSE(model->access().isCheckingFullDiskAccess);
    // Steps beyond the restored one are locked again until reached.
    model->showPage(P::review);
    EXPECT_EQ(model->flow().page, P::access);
}

TEST(OnboardingModel, EveryPageChangeIsRememberedInTheFirstRunOnly) {
    OnboardingHarness harness;
    harness.settings.setValue(kStepKey, 3);
    const auto model = harness.make();
    model->goBack();
    model->showPage(P::discover);
    EXPECT_EQ(harness.settings.value(kStepKey).toInt(), 1);  // the page last shown, not the furthest
    EXPECT_EQ(model->flow().furthestPage, P::review);
    model->showPage(P::review);  // reached once, so still open
    EXPECT_EQ(model->flow().page, P::review);

    OnboardingHarness welcome;
    welcome.settings.setValue(kStepKey, 1);
    const auto guide = welcome.make(Presentation::welcomeGuide);
    guide->showPage(P::review);  // every step is free in the welcome guide
    EXPECT_EQ(guide->flow().page, P::review);
    guide->goBack();
    EXPECT_EQ(welcome.settings.value(kStepKey).toInt(), 1);
}

TEST(OnboardingModel, BackNeverLowersTheFurthestPageAndForwardUnlocksTheNext) {
    OnboardingHarness harness;
    const auto model = harness.make();
    model->showPage(P::discover);  // not reached yet
    EXPECT_EQ(model->flow().page, P::welcome);
    model->goForward();
    model->goForward();
    model->goForward();
    model->goForward();  // stays on the last page
    EXPECT_EQ(model->flow().page, P::review);
    model->goBack();
    model->goBack();
    model->goBack();
    model->goBack();
    EXPECT_EQ(model->flow().page, P::welcome);
    EXPECT_EQ(model->flow().furthestPage, P::review);
}

TEST(OnboardingModel, OnlyTheLatestAccessCheckIsApplied) {
    OnboardingHarness harness;
    const auto model = harness.make(Presentation::welcomeGuide);
    model->showPage(P::access);  // the first check
    ASSERT_EQ(harness.jobs.size(), 1u);
    harness.probeAnswer = FullDiskAccessState::notVerified;
    auto slow = std::move(harness.jobs.front());
    harness.jobs.pop_front();

    harness.media.setPhotosStatus(MediaAuthorization::limited);
    model->refreshAccessStatuses();  // a second one, whose answer comes first
    EXPECT_EQ(model->access().photos, MediaAuthorization::limited);
    harness.probeAnswer = FullDiskAccessState::verified;
    harness.runJobs();
    EXPECT_EQ(model->access().fullDiskAccess, FullDiskAccessState::verified);
    EXPECT_FALSE(model->access().isCheckingFullDiskAccess);

    // The first check answers last and is dropped.
    harness.probeAnswer = FullDiskAccessState::notVerified;
    slow();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->access().fullDiskAccess, FullDiskAccessState::verified);

    // In the other order the checking state lasts until the latest answer.
    model->refreshAccessStatuses();
    auto older = std::move(harness.jobs.front());
    harness.jobs.pop_front();
    model->refreshAccessStatuses();
    older();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->access().isCheckingFullDiskAccess);
    EXPECT_EQ(model->access().fullDiskAccess, FullDiskAccessState::verified);
    harness.runJobs();
    EXPECT_FALSE(model->access().isCheckingFullDiskAccess);
    EXPECT_EQ(model->access().fullDiskAccess, FullDiskAccessState::notVerified);
}

TEST(OnboardingModel, ActivationChecksAgainOnTheAccessPageOnly) {
    OnboardingHarness harness;
    harness.settings.setValue(kStepKey, 3);
    const auto model = harness.make();
    model->applicationBecameActive();
    model->appeared();
    EXPECT_TRUE(harness.jobs.empty());
    model->goBack();  // arriving on access checks
    EXPECT_EQ(harness.jobs.size(), 1u);
    model->applicationBecameActive();
    EXPECT_EQ(harness.jobs.size(), 2u);
}

TEST(OnboardingModel, DroppedFolderIsTakenAndMovesTheFirstPagesOnToAccess) {
    TempDir dir;
    const std::string projects = dir.mkdirs("Projects");
    const std::string other = dir.mkdirs("Other");
    const std::string file = dir.writeFile("notes.txt", 10);
    struct Row {
        P start;
        P after;
    };
    const Row rows[] = {{P::welcome, P::access}, {P::discover, P::access}, {P::access, P::access}, {P::review, P::review}};
    for (const Row& row : rows) {
        OnboardingHarness harness;
        harness.settings.setValue(kStepKey, OnboardingRules::rawValue(row.start));
        const auto model = harness.make();
        // Three folders (a file among them): only the first counts; a trailing slash is dropped.
        EXPECT_TRUE(model->receiveDrop({fileUrl(projects + "/"), fileUrl(file), fileUrl(other)}));
        harness.runJobs();
        EXPECT_EQ(model->flow().pendingDropPath, projects);
        EXPECT_EQ(model->flow().page, row.after);
        EXPECT_EQ(harness.settings.value(kStepKey).toInt(), OnboardingRules::rawValue(row.after));
        EXPECT_FALSE(model->alert().scanError.has_value());
        // Arriving on the access page started a check; staying on a page did not.
        EXPECT_EQ(model->access().isCheckingFullDiskAccess, row.start != row.after);
    }

    // A later drop replaces the folder.
    OnboardingHarness harness;
    harness.settings.setValue(kStepKey, 3);
    const auto model = harness.make();
    model->receiveDrop({fileUrl(projects)});
    model->receiveDrop({fileUrl(other)});
    harness.runJobs();
    EXPECT_EQ(model->flow().pendingDropPath, other);
}

TEST(OnboardingModel, DropOfAnythingButAFolderShowsTheAlertAndChangesNothing) {
    TempDir dir;
    const std::string folder = dir.mkdirs("Projects");
    struct Row {
        const char* name;
        QUrl url;
        const char* message;
    };
    const Row rows[] = {
        {"file", fileUrl(dir.writeFile("notes.txt", 10)), OnboardingRules::kDropNotAFolder},
        {"missing item", fileUrl(dir / "gone"), OnboardingRules::kDropNotAFolder},
        {"web link", QUrl(QStringLiteral("https://example.com/folder")), OnboardingRules::kDropNotAFolder},
        {"file on another host", QUrl(QStringLiteral("file://server/share")), OnboardingRules::kDropNotAFolder},
        {"no link", QUrl(), OnboardingRules::kDropUnreadable},
    };
    for (const Row& row : rows) {
        OnboardingHarness harness;
        const auto model = harness.make();
        model->receiveDrop({fileUrl(folder)});
        harness.runJobs();
        model->showPage(P::welcome);
        const OnboardingState::Flow before = model->flow();

        EXPECT_TRUE(model->receiveDrop({row.url})) << row.name;
        harness.runJobs();
        EXPECT_EQ(model->alert().scanError, QString::fromUtf8(row.message)) << row.name;
        EXPECT_EQ(model->flow(), before) << row.name;
        model->dismissScanError();
        EXPECT_FALSE(model->alert().scanError.has_value()) << row.name;
    }

    OnboardingHarness harness;
    const auto model = harness.make();
    QSignalSpy changes(model.get(), &OnboardingModel::stateChanged);
    EXPECT_FALSE(model->receiveDrop({}));  // a drag with no link is refused
    EXPECT_EQ(changes.count(), 0);
}

TEST(OnboardingModel, WorkThatCannotGetAThreadIsRefusedWithASentence) {
    TempDir dir;
    const std::string folder = dir.mkdirs("Projects");
    OnboardingHarness harness;
    const auto model = harness.make(Presentation::welcomeGuide);
    harness.probeAnswer = FullDiskAccessState::notVerified;
    model->showPage(P::access);
    harness.runJobs();
    const int probes = harness.probes;
    harness.refusingThreads = true;

    // The access check: nothing is left checking, and the last answer stays.
    harness.probeAnswer = FullDiskAccessState::verified;
    model->refreshAccessStatuses();
    EXPECT_FALSE(model->access().isCheckingFullDiskAccess);
    EXPECT_EQ(model->access().fullDiskAccess, FullDiskAccessState::notVerified);

    // A drop: the alert says why, and the folder is not taken.
    const OnboardingState::Flow before = model->flow();
    EXPECT_TRUE(model->receiveDrop({fileUrl(folder)}));
    EXPECT_EQ(model->alert().scanError, QStringLiteral("Tavrik can\u2019t start this now: the system allows it no "
                                                       "more tasks. Close some apps and try again."));
    EXPECT_EQ(model->flow(), before);
    EXPECT_TRUE(harness.jobs.empty());
    EXPECT_EQ(harness.probes, probes);

    harness.refusingThreads = false;
    model->receiveDrop({fileUrl(folder)});
    harness.runJobs();
    EXPECT_EQ(model->flow().pendingDropPath, folder);
}

TEST(OnboardingModel, StartScanKeepsTheRefusalAndClearsItOnceAScanStarts) {
    OnboardingHarness harness;
    const auto model = harness.make();
    harness.startAnswer = QStringLiteral("Wait until the cleanup finishes.");
    model->startScan("/data");
    EXPECT_EQ(model->alert().scanError, harness.startAnswer);
    harness.startAnswer.reset();
    model->startScan("/");
    EXPECT_FALSE(model->alert().scanError.has_value());
    EXPECT_EQ(harness.startedFolders, (std::vector<std::string>{"/data", "/"}));
}

TEST(OnboardingModel, ReviewChoicesStartTheirFolderAndACancelledPanelChangesNothing) {
    TempDir dir;
    const std::string projects = dir.mkdirs("Projects");
    OnboardingHarness harness;
    harness.settings.setValue(kStepKey, 3);
    const auto model = harness.make();

    model->startPrimaryChoice();  // no drop: the startup disk
    harness.startAnswer = QStringLiteral("Wait until the cleanup finishes.");
    model->receiveDrop({fileUrl(projects)});
    harness.runJobs();
    model->startPrimaryChoice();  // now the dropped folder
    model->startChoice(ScanChoiceKind::startupDisk);
    EXPECT_EQ(harness.startedFolders, (std::vector<std::string>{"/", projects, "/"}));
    ASSERT_TRUE(model->alert().scanError.has_value());

    // A cancelled panel leaves the earlier message; a folder from it starts and clears it.
    model->startChoice(ScanChoiceKind::chooseFolder);
    EXPECT_EQ(harness.panels, 1);
    EXPECT_EQ(harness.startedFolders.size(), 3u);
    EXPECT_EQ(model->alert().scanError, harness.startAnswer);
    harness.panelAnswer = dir / "Projects";
    harness.startAnswer.reset();
    model->startChoice(ScanChoiceKind::chooseFolder);
    EXPECT_EQ(harness.startedFolders.back(), projects);
    EXPECT_FALSE(model->alert().scanError.has_value());
}

TEST(OnboardingModel, SettingsOpenWhereTheDesktopCanElseTheNoteSaysWhatDecidesAccess) {
    OnboardingHarness harness;
    const auto model = harness.make();
    model->openFullDiskAccessSettings();
    EXPECT_TRUE(harness.openedPanes.empty());
    EXPECT_TRUE(model->access().showsNoPrivacySettingsNote);

    harness.privacySettingsAvailable = true;
    model->openFullDiskAccessSettings();
    model->openPhotosSettings();
    model->openMusicSettings();
    EXPECT_EQ(harness.openedPanes,
              (std::vector<PrivacyPane>{PrivacyPane::fullDiskAccess, PrivacyPane::photos, PrivacyPane::mediaLibrary}));
    EXPECT_FALSE(model->access().showsNoPrivacySettingsNote);
}

TEST(OnboardingModel, LibraryRequestTakesTheStatusReadAfterItWasAnswered) {
    OnboardingHarness harness;
    const auto model = harness.make();
    model->refreshAccessStatuses();
    model->requestPhotosAccess();
    model->requestMusicAccess();
    // The answer arrives later; what counts is the status read then.
    harness.media.setPhotosStatus(MediaAuthorization::limited);
    harness.media.setMediaLibraryStatus(MediaAuthorization::authorized);
    EXPECT_EQ(model->access().photos, MediaAuthorization::notDetermined);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->access().photos, MediaAuthorization::limited);
    EXPECT_EQ(model->access().music, MediaAuthorization::authorized);
    EXPECT_TRUE(model->access().isCheckingFullDiskAccess);  // the Full Disk Access check is not touched
}
