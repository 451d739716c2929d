#pragma once
// How a tool window puts up the two sheets around a move to the Trash over its sheet host. The
// sheets only ask, through signals; what is asked for runs here:
//
// - the confirmation, of exactly the items its model bound (presentBoundConfirmation): its
//   dismissal (Cancel, Escape, the window's close button) takes it down and runs `cancel`, as its
//   going in any other way does (the window closing under it); its `moveRequested` takes it down
//   first and then runs `move`, so the move runs under the window, not under the sheet;
//   `closeWhenLetGo` takes it down when the model lets it go by itself;
// - the report: however it closes (its buttons, Escape, the window's close button) `forget` runs,
//   so the model lets the report go; its rescan signal, sent after it asked to be closed, runs
//   `rescan`.
//
// `model` is the context of what runs: nothing runs once it is gone. GUI thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

namespace MoveSheetPresenting {

template <typename Confirmation>
void presentConfirmation(SheetHost& sheets, const QString& key, Confirmation* view, QObject* model,
                         std::function<void()> move, std::function<void()> cancel) {
    QObject::connect(view, &SheetFrame::dismissRequested, model, [&sheets, key, cancel] {
        sheets.dismiss(key);
        cancel();
    });
    QObject::connect(view, &Confirmation::moveRequested, model, [&sheets, key, move = std::move(move)] {
        sheets.dismiss(key);
        move();
    });
    // After a move this cancels nothing: the move took the confirmation.
    QObject::connect(view, &QObject::destroyed, model, cancel);
    sheets.present(
        key, view,
        [model = QPointer<QObject>(model), cancel] {
            if (model) cancel();
        },
        Confirmation::kSize);
}

// Takes a presented confirmation down once the model let it go without a move (files changed
// under it and its result went), from the event loop after the model's step.
template <typename Model, typename ChangedSignal>
void closeWhenLetGo(SheetHost& sheets, const QString& key, QWidget* view, Model* model, ChangedSignal changed,
                    std::function<bool()> open) {
    QObject::connect(
        model, changed, view,
        [&sheets, key, view, open = std::move(open)] {
            if (open()) return;
            // Only this confirmation: a later one under the same key stays.
            QDialog* shown = sheets.sheet(key);
            if (shown ? shown->isAncestorOf(view) : sheets.isPresented(key)) sheets.dismiss(key);
        },
        Qt::QueuedConnection);
}

// Opens the model's confirmation of what is selected now (`askToMoveSelected`, which binds it in
// the model's `move().confirmation`) and puts up a `View` listing exactly those items: its move
// runs `confirmMove`, which moves them and nothing else; its dismissal runs `cancelMove`; it goes
// when the model lets the confirmation go by itself. Nothing can be bound while nothing is
// selected: the sheet then lists nothing to move. Nothing while the sheet is up already.
template <typename View, typename Model, typename Environment>
void presentBoundConfirmation(SheetHost& sheets, const QString& key, Model& model, const Environment& environment) {
    if (sheets.isPresented(key)) return;
    model.askToMoveSelected();
    const auto& confirmation = model.move().confirmation;
    auto* view = new View(confirmation ? confirmation->items : decltype(confirmation->items){}, environment);
    if (confirmation)
        closeWhenLetGo(sheets, key, view, &model, &Model::moveChanged,
                       [&model] { return model.move().confirmation.has_value(); });
    presentConfirmation(
        sheets, key, view, &model, [&model] { model.confirmMove(); }, [&model] { model.cancelMove(); });
}

template <typename Report, typename RescanSignal>
void presentReport(SheetHost& sheets, const QString& key, Report* view, RescanSignal rescanRequested,
                   QObject* model, std::function<void()> forget, std::function<void()> rescan) {
    QObject::connect(view, &SheetFrame::dismissRequested, model, [&sheets, key, forget] {
        sheets.dismiss(key);
        forget();
    });
    QObject::connect(view, rescanRequested, model, std::move(rescan));
    sheets.present(
        key, view,
        [model = QPointer<QObject>(model), forget] {
            if (model) forget();
        },
        Report::kSize);
}

}  // namespace MoveSheetPresenting
