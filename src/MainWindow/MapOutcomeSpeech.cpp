#include "MainWindow/MapOutcomeSpeech.h"

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/ExplorerRules.h"
#include "MainWindow/MainWindowRules.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "ViewKit/WindowHold.h"

#include <QLocale>
#include <QWidget>

#include <utility>

MapOutcomeSpeech::MapOutcomeSpeech(QWidget* window, const DiskMapModel& model, Hooks hooks)
    : QObject(window), window_(window), model_(model), hooks_(std::move(hooks)) {}

MapOutcomeSpeech::~MapOutcomeSpeech() = default;

void MapOutcomeSpeech::modelChanged() {
    const auto& activity = model_.scanActivity();
    if (activity.isScanning || activity.isRestoringScan) {
        wasMapping_ = true;
        if (!rebuild_) rebuild_ = std::make_unique<ScreenReader::Rebuild>(window_);
    }
    // A scan that starts is said: the window's buttons change their names for it ("Stop").
    if (activity.isScanning && !std::exchange(wasScanning_, true) && window_->isVisible()) {
        const std::string path = Paths::standardized(model_.map().selectedURL);
        const QString folder = path == "/" ? QStringLiteral("Startup Disk")
                                           : DisplayText::name(Paths::lastComponent(path));
        ScreenReader::say(window_, QStringLiteral("Scanning ") + folder);
    }
    wasScanning_ = activity.isScanning;
}

void MapOutcomeSpeech::refreshed() {
    const auto& activity = model_.scanActivity();
    const bool mapping = activity.isScanning || activity.isRestoringScan;
    if (wasMapping_ && !mapping) {
        const auto& map = model_.map();
        MainWindowRules::MapOutcome outcome;
        outcome.folder = map.selectedURL;
        if (map.snapshot && map.snapshot->root) {
            outcome.bytes = map.snapshot->root->bytes;
            outcome.folders = map.snapshot->visitedFolderCount;
        } else if (activity.wasScanStopped && activity.scanPreview.root) {
            // The part of the folder a stopped scan measured stays on the map.
            outcome.bytes = activity.scanPreview.root->bytes;
            outcome.folders = activity.scanProgress.folders;
        }
        outcome.stopped = activity.wasScanStopped;
        outcome.savedMap = map.isShowingCachedScan;
        if (map.snapshot && !map.isShowingCachedScan) {
            if (const auto unfollowed = ExplorerRules::unfollowedText(map.watchCoverage, QLocale()))
                outcome.unfollowed = unfollowed->toStdString();
        }
        if (const auto& error = model_.notices().scanError) outcome.error = error->toStdString();
        unsaidOutcome_ = QString::fromStdString(MainWindowRules::mapOutcomeAnnouncement(outcome));
        focusesMap_ = true;
        if (hooks_.sheetShown()) keysUnderSheet();
    }
    if (mapping) {
        focusesMap_ = false;
        unsaidOutcome_.clear();
        if (!rebuild_) rebuild_ = std::make_unique<ScreenReader::Rebuild>(window_);
    }
    wasMapping_ = mapping;
    if (focusesMap_ || !unsaidOutcome_.isEmpty()) finishLater();
}

void MapOutcomeSpeech::keysUnderSheet() {
    if (std::exchange(heldBySheet_, true)) return;
    keysUnderSheet_ = WindowHold::keysUnder(window_);
}

void MapOutcomeSpeech::sheetsGone() {
    if (!unsaidOutcome_.isEmpty() || focusesMap_) finishLater();
}

void MapOutcomeSpeech::shown() {
    if (!unsaidOutcome_.isEmpty() || focusesMap_) finishLater();
}

void MapOutcomeSpeech::finishLater() {
    if (std::exchange(queued_, true)) return;
    QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
}

void MapOutcomeSpeech::finish() {
    queued_ = false;
    // Hidden, the window's showing asks again; waiting for the map's frame, the refresh held
    // for it does.
    if (!window_->isVisible() || hooks_.waitingForMapFrame()) return;
    // A refresh asked for runs before the turn after this one.
    if (hooks_.refreshPending()) {
        finishLater();
        return;
    }
    // A sheet up (or on its way up) holds the keyboard and what a screen reader reads: the map
    // takes the keys and the outcome is said once the last sheet has gone (`sheetsGone`).
    if (hooks_.sheetShown()) {
        if (focusesMap_) keysUnderSheet();
        return;
    }
    if (std::exchange(focusesMap_, false)) {
        QWidget* map = hooks_.mapKeyboardTarget();
        const QWidget* focused = window_->window()->focusWidget();
        const bool typing = focused && focused->isVisible() && focused->testAttribute(Qt::WA_InputMethodEnabled);
        // Keys given back to a place of their own as the sheet went (the cleanup's result gives
        // them to "Clean selected") stay there.
        const bool givenBack = std::exchange(heldBySheet_, false) && keysUnderSheet_ && focused &&
                               focused != keysUnderSheet_ && focused->isVisible();
        keysUnderSheet_ = nullptr;
        if (map && map->isVisible() && !typing && !givenBack) ScreenReader::moveFocus(map);
        // What the focus's move brings (the map's own report of its item) is told on the next turn.
        if (!unsaidOutcome_.isEmpty()) finishLater();
        return;
    }
    // The window's changes are told as they stand, then the outcome, last.
    rebuild_.reset();
    if (!unsaidOutcome_.isEmpty()) ScreenReader::say(window_, std::exchange(unsaidOutcome_, QString()));
}
