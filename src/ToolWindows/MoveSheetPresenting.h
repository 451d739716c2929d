#pragma once
// How a window puts up the two sheets around a move to the Trash over its sheet host: the one
// presenter of every confirmation that moves files (the tools' and the map's own cleanup). The
// sheets only ask, through signals; what is asked for runs here.
//
// The confirmation lists exactly what will move, and only that moves: the items its model bound
// as it opened (presentBoundConfirmation), or what the window bound itself and hands to `move`
// (presentConfirmation). While it is up it holds the window behind it, as every sheet does
// (SheetHost, WindowHold): nothing there acts, whatever reaches it (assistive technology too),
// until the sheet goes, however it goes.
// Its dismissal (Cancel, Escape, the window's close button) takes it down and runs `cancel`, as
// its going in any other way does (the window closing under it), once; its confirming signal
// (`moveRequested` unless named) takes it down first and then runs `move`, so the move runs under
// the window, not under the sheet, and nothing is cancelled after it. A bound confirmation also
// goes when its model lets it go by itself (files changed elsewhere or a new map took the result
// it was listed from): the sheet comes down and the window behind works again. A sheet going lets
// go only of the confirmation it listed, never of one opened after it.
//
// The report (the one presenter of every move's report, `presentReport`): however it closes (its
// buttons, Escape, the window's close button) `forget` runs, so the model lets the report go; its
// rescan signal, sent after it asked to be closed, runs `rescan`. Closed by the user, it gives the
// keys back where they were as the confirmation opened (FocusRing::giveKeysBack), unless its
// window does so itself (`givesKeysBack` false).
//
// A model whose confirmation is presented here offers its steps under these names:
//
//     void askToMoveSelected();  // binds what is selected now (MoveConfirmation); may refuse
//     const std::optional<MoveConfirmation<Result, Item>>& confirmation() const;
//     void confirmMove();        // moves exactly what the confirmation bound
//     void cancelMove();         // lets the confirmation go
//     void stateChanged();       // signal: once per step that changed anything
//
// `context` (the model, or the window) is the context of what runs: nothing runs once it is
// gone. GUI thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ViewKit/FocusRing.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

namespace MoveSheetPresenting {

// Puts up `view`, a confirmation whose `confirmed` signal runs `move` and whose going any other
// way runs `cancel`, holding the window behind it while it is up. Nothing (and `view` is deleted)
// while a sheet under `key` is up or waiting already. `fixedSize` as SheetHost::present.
template <typename Confirmation, typename ConfirmedSignal>
void presentConfirmation(SheetHost& sheets, const QString& key, Confirmation* view, ConfirmedSignal confirmed,
                         QObject* context, std::function<void()> move, std::function<void()> cancel,
                         std::optional<QSize> fixedSize = std::nullopt) {
    if (sheets.isPresented(key)) {
        delete view;
        return;
    }
    // The sheet settles once: moved, or let go. What comes after (the view deleted later, from
    // the event loop) runs nothing.
    auto settled = std::make_shared<bool>(false);
    auto letGo = [settled, cancel = std::move(cancel)] {
        if (std::exchange(*settled, true)) return;
        cancel();
    };
    QObject::connect(view, &SheetFrame::dismissRequested, context, [&sheets, key, letGo] {
        sheets.dismiss(key);
        letGo();
    });
    QObject::connect(view, confirmed, context, [&sheets, key, settled, move = std::move(move)] {
        if (std::exchange(*settled, true)) return;
        sheets.dismiss(key);
        move();
    });
    QObject::connect(view, &QObject::destroyed, context, letGo);
    // Where the keys are now (the button that asked) is where the move's report gives them back.
    FocusRing::noteKeys(sheets.window());
    sheets.present(
        key, view,
        [context = QPointer<QObject>(context), letGo] {
            if (context) letGo();
        },
        fixedSize);
}

// The same for a view that confirms through `moveRequested` and fixes its size as `kSize`.
template <typename Confirmation>
void presentConfirmation(SheetHost& sheets, const QString& key, Confirmation* view, QObject* context,
                         std::function<void()> move, std::function<void()> cancel) {
    presentConfirmation(sheets, key, view, &Confirmation::moveRequested, context, std::move(move), std::move(cancel),
                        Confirmation::kSize);
}

// Takes a presented confirmation down once `open` says its model let it go without a move,
// from the event loop after the model's step.
template <typename Model>
void closeWhenLetGo(SheetHost& sheets, const QString& key, QWidget* view, Model* model, std::function<bool()> open) {
    QObject::connect(
        model, &Model::stateChanged, view,
        [&sheets, key, view, open = std::move(open)] {
            if (open()) return;
            // Only this confirmation: a later one under the same key stays.
            QDialog* shown = sheets.sheet(key);
            if (shown ? shown->isAncestorOf(view) : sheets.isPresented(key)) sheets.dismiss(key);
        },
        Qt::QueuedConnection);
}

// Opens the model's confirmation of what is selected now (`askToMoveSelected`, which binds it in
// the model's `confirmation()`) and puts up a `View` listing exactly those items: its move runs
// `confirmMove`, which moves them and nothing else, whatever the selection became meanwhile; its
// dismissal runs `cancelMove`; it goes when the model lets the confirmation go by itself. Nothing
// can be bound while nothing is selected: the sheet then lists nothing to move. Nothing while the
// sheet is up already.
template <typename View, typename Model, typename Environment>
void presentBoundConfirmation(SheetHost& sheets, const QString& key, Model& model, const Environment& environment) {
    if (sheets.isPresented(key)) return;
    model.askToMoveSelected();
    const auto& confirmation = model.confirmation();
    auto* view = new View(confirmation ? confirmation->items : decltype(confirmation->items){}, environment);
    if (!confirmation) {
        presentConfirmation(sheets, key, view, &model, [] {}, [] {});
        return;
    }
    // This sheet's confirmation; the model may hold a later one once this sheet is on its way out.
    auto listed = *confirmation;
    closeWhenLetGo(sheets, key, view, &model, [&model, listed] { return model.confirmation() == listed; });
    presentConfirmation(
        sheets, key, view, &model, [&model] { model.confirmMove(); },
        [&model, listed = std::move(listed)] {
            if (model.confirmation() == listed) model.cancelMove();
        });
}

template <typename Report, typename RescanSignal>
void presentReport(SheetHost& sheets, const QString& key, Report* view, RescanSignal rescanRequested,
                   QObject* model, std::function<void()> forget, std::function<void()> rescan,
                   bool givesKeysBack = true) {
    QObject::connect(view, &SheetFrame::dismissRequested, model, [&sheets, key, forget, givesKeysBack] {
        sheets.dismiss(key);
        forget();
        if (!givesKeysBack) return;
        // Once the report has gone, the keys go back to the button that asked for the move, or
        // where it is disabled now (nothing selected is left) to the control before it.
        QPointer<QWidget> window = sheets.window();
        QTimer::singleShot(0, window, [window] {
            if (window) FocusRing::giveKeysBack(window, window);
        });
    });
    QObject::connect(view, rescanRequested, model, std::move(rescan));
    // A report of a fixed size says so; one that sizes itself to its content does not.
    std::optional<QSize> size;
    if constexpr (requires { Report::kSize; }) size = Report::kSize;
    sheets.present(
        key, view,
        [model = QPointer<QObject>(model), forget] {
            if (model) forget();
        },
        size);
}

}  // namespace MoveSheetPresenting
