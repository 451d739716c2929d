#include "Support/UpdatesView.h"

#include "Support/UpdatesSheetRules.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/WindowTitles.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 26;

QCheckBox* toggle(const QString& title, const char* name) {
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(name));
    PlainText::setButtonText(box, title);
    return box;
}

}  // namespace

UpdatesView::UpdatesView(UpdateManager& updates, ViewEnvironment environment, QWidget* parent)
    : SheetPage(kWidth, kPadding, 22, parent), updates_(updates) {
    setObjectName(QStringLiteral("updatesView"));
    setWindowTitle(WindowTitles::named(QStringLiteral("Update Settings")));
    QVBoxLayout* layout = content();

    auto* titles = new QWidget;
    auto* titlesLayout = new QVBoxLayout(titles);
    titlesLayout->setContentsMargins(0, 0, 0, 0);
    titlesLayout->setSpacing(4);
    titlesLayout->addWidget(
        new TextLine(QStringLiteral("Keep your orbit fresh"), {23, QFont::Bold, FontDesign::rounded}, Theme::ink()));
    versionLine_ = new TextLine(updates_.versionLine(), {12}, Theme::secondary(), Qt::ElideRight);
    versionLine_->setObjectName(QStringLiteral("versionLine"));
    titlesLayout->addWidget(versionLine_);
    layout->addWidget(SheetParts::row({new PimmoMascot(58, environment.mascotArtwork()), titles, nullptr}, 14));

    auto* settings = new Panel(Theme::surface(), 1, 16);
    settings->setBorder(Theme::border(), 1);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(17, 17, 17, 17);
    settingsLayout->setSpacing(14);
    checks_ = toggle(QStringLiteral("Check for updates automatically"), "automaticChecks");
    settingsLayout->addWidget(checks_);
    // Each toggle says what it does in this build: a build updated by the package manager says
    // so instead of promising news it cannot give, and no build downloads updates by itself.
    const bool packageManager = updates_.controller().updatesComeFromPackageManager();
    auto* description = new Paragraph(UpdatesSheetRules::checksNote(packageManager), {12}, Theme::secondary());
    description->setObjectName(packageManager ? QStringLiteral("packageManagerNote") : QStringLiteral("description"));
    settingsLayout->addWidget(description);
    downloads_ = toggle(QStringLiteral("Download updates automatically"), "automaticDownloads");
    settingsLayout->addWidget(downloads_);
    downloadsNote_ = new Paragraph(UpdatesSheetRules::downloadsNote(packageManager), {12}, Theme::secondary());
    downloadsNote_->setObjectName(QStringLiteral("downloadsNote"));
    settingsLayout->addWidget(downloadsNote_);
    layout->addWidget(settings);

    checkNow_ = SheetParts::button(QStringLiteral("Check Now"));
    checkNow_->setObjectName(QStringLiteral("checkNow"));
    done_ = SheetParts::button(QStringLiteral("Done"));
    done_->setObjectName(QStringLiteral("done"));
    // Filled like the sheet's main action, but no key of its own: the sheet opens on Done, so a
    // Return that follows the sheet's opening closes it rather than starting a check.
    ControlStyle::setProminent(checkNow_, ControlStyle::Tint::accent);
    SheetButtons::setFirstFocus(done_);
    layout->addWidget(SheetParts::row({checkNow_, nullptr, done_}, 8));

    connect(checks_, &QCheckBox::toggled, this, [this](bool on) { updates_.setAutomaticallyChecksForUpdates(on); });
    connect(downloads_, &QCheckBox::toggled, this,
            [this](bool on) { updates_.setAutomaticallyDownloadsUpdates(on); });
    connect(checkNow_, &QPushButton::clicked, this, [this] { updates_.controller().checkForUpdates(); });
    connect(done_, &QPushButton::clicked, this, &UpdatesView::dismissRequested);
    connect(&updates_, &UpdateManager::settingsChanged, this, &UpdatesView::refresh);
    refresh();
    fitHeight();
}

void UpdatesView::refresh() {
    // Always the updater's values, whatever the toggles showed before.
    const QSignalBlocker blockChecks(checks_);
    const QSignalBlocker blockDownloads(downloads_);
    const bool checks = updates_.automaticallyChecksForUpdates();
    checks_->setChecked(checks);
    downloads_->setChecked(updates_.automaticallyDownloadsUpdates());
    downloads_->setEnabled(checks);
}
