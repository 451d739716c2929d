// Gallery pictures of the first-run guide: each page as the first run shows it at the window's
// smallest size, the welcome guide with its close button, and the overlay of a drag.

#include "Gallery.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "App/ShellWindow.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingScanChoices.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/Settings.h"

namespace {

// On the system clock unless `environment` is given, so that the access check's answer, which
// comes after the gallery's timeline has moved, is drawn before the picture is taken.
OnboardingView* guide(OnboardingPage page,
                      OnboardingModel::Presentation presentation = OnboardingModel::Presentation::firstRun,
                      const ViewEnvironment& environment = {}) {
    static MemorySettingsStore settings;
    static MediaLibraryAccess media;
    settings.setValue(QString::fromLatin1(OnboardingModel::kStepKey), OnboardingRules::rawValue(page));
    OnboardingServices services;
    services.settings = &settings;
    services.media = &media;
    services.probeFullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    services.runInBackground = [](std::function<void()> job) { job(); };
    services.startScan = [](const std::string&, const OnboardingServices::ScanAnswer& answer) {
        answer(std::nullopt);
    };
    auto model = std::make_unique<OnboardingModel>(presentation, std::move(services));
    model->showPage(page);  // the welcome guide opens on the welcome page
    auto* view = new OnboardingView(std::move(model), environment);
    view->setFixedSize(1100, 720);
    return view;
}

// The guide's main action: its footer's button forward; on the review page, where that gives way
// to the read-only badge, the primary scan choice.
Gallery::MainAction forwardButton() {
    OnboardingView* view = Gallery::findShown<OnboardingView>();
    if (!view) return {};
    QPushButton* forward = view->footer()->forwardButton();
    OnboardingScanChoiceList* choices = view->scanChoices();
    if (choices && !forward->isVisible()) {
        for (size_t i = 0; i < choices->choices().size(); ++i)
            if (choices->choices()[i].isPrimary)
                return {choices, choices->cardRect(static_cast<int>(i)).toAlignedRect()};
    }
    return forward;
}

// The guide is the content of the application's window.
const Gallery::Options kSettled{
    .at = 1.0, .margin = 0, .window = Gallery::WindowKind::application, .mainButton = forwardButton};

// The welcome guide, opened again from the Help menu on `page`: a sheet of the main window, of the
// size the application presents it at.
QWidget* welcomeSheet(OnboardingPage page) {
    return Gallery::presenting("welcome", guide(page, OnboardingModel::Presentation::welcomeGuide),
                               QSize(ShellWindow::kMinimumWidth, ShellWindow::kOnboardingMinimumHeight));
}

Gallery::Options welcomeOptions() {
    Gallery::Options options = Gallery::sheet("welcome");
    options.at = 1.0;
    options.mainButton = forwardButton;
    return options;
}

}  // namespace

GALLERY_WIDGET("onboarding-welcome", [](const Gallery::Context&) { return guide(OnboardingPage::welcome); },
               kSettled);
GALLERY_WIDGET("onboarding-discover", [](const Gallery::Context&) { return guide(OnboardingPage::discover); },
               kSettled);
GALLERY_WIDGET("onboarding-access", [](const Gallery::Context&) { return guide(OnboardingPage::access); },
               kSettled);
GALLERY_WIDGET("onboarding-review", [](const Gallery::Context&) { return guide(OnboardingPage::review); },
               kSettled);
GALLERY_WIDGET("onboarding-welcome-guide", [](const Gallery::Context&) { return welcomeSheet(OnboardingPage::discover); },
               welcomeOptions());
GALLERY_WIDGET("onboarding-welcome-guide-welcome",
               [](const Gallery::Context&) { return welcomeSheet(OnboardingPage::welcome); }, welcomeOptions());
GALLERY_WIDGET("onboarding-welcome-guide-access",
               [](const Gallery::Context&) { return welcomeSheet(OnboardingPage::access); }, welcomeOptions());
GALLERY_WIDGET("onboarding-welcome-guide-review",
               [](const Gallery::Context&) { return welcomeSheet(OnboardingPage::review); }, welcomeOptions());
// The overlay fades in on the gallery's timeline, so the picture shows it whole, however long
// the folder took to arrive.
GALLERY_WIDGET("onboarding-drop-overlay", [](const Gallery::Context& c) {
    return guide(OnboardingPage::welcome, OnboardingModel::Presentation::firstRun, Gallery::environment(c));
}, [] {
    Gallery::Options options = kSettled;
    // A folder dragged over the guide once it is on screen, as the desktop delivers it.
    options.shown = [] {
        OnboardingView* view = Gallery::findShown<OnboardingView>();
        if (!view) return;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/usr/share"))});
        QDragEnterEvent enter(view->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
    };
    return options;
}());
// The review page as the first run reaches it: "Choose what to scan" clicked on the access page.
GALLERY_WIDGET("onboarding-review-from-access",
               [](const Gallery::Context& c) {
                   return guide(OnboardingPage::access, OnboardingModel::Presentation::firstRun, Gallery::environment(c));
               },
               [] {
                   Gallery::Options options = kSettled;
                   options.shown = [] {
                       if (OnboardingView* view = Gallery::findShown<OnboardingView>()) {
                           view->footer()->forwardButton()->click();
                           // The model's change, and the page it shows, before the timeline moves.
                           QCoreApplication::processEvents();
                           view->refreshNow();
                       }
                   };
                   return options;
               }());
GALLERY_WIDGET("onboarding-review-dropped", [](const Gallery::Context&) {
    OnboardingView* view = guide(OnboardingPage::review);
    // A folder whose name is longer than its choice's line.
    static QTemporaryDir folder;
    const QString dropped = folder.path() + QStringLiteral("/Photos from the trip to the coast with everyone, sorted by day and by who took them");
    QDir().mkpath(dropped);
    view->model().receiveDrop({QUrl::fromLocalFile(dropped)});
    // The drop's answer and the refresh it causes, before the picture is laid out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return view;
}, kSettled);

// The step bar with the keyboard on the second step, and "Continue", a prominent button, with
// the focus ring.
GALLERY_WIDGET("onboarding-keyboard-focus-step-bar", [](const Gallery::Context&) { return guide(OnboardingPage::access); },
               Gallery::keyboard(kSettled, [] { return static_cast<QWidget*>(Gallery::findShown<OnboardingStepBar>()); },
                                 {Qt::Key_Left}));

GALLERY_WIDGET("onboarding-keyboard-focus-continue", [](const Gallery::Context&) { return guide(OnboardingPage::welcome); },
               Gallery::keyboard(kSettled, [] {
                   OnboardingView* view = Gallery::findShown<OnboardingView>();
                   return view ? static_cast<QWidget*>(view->footer()->forwardButton()) : nullptr;
               }));
