#pragma once
// How a tool window puts up the two sheets around a move to the Trash over its sheet host. The
// sheets only ask, through signals; what is asked for runs here:
//
// - the confirmation: its dismissal (Cancel) takes it down; its `moveRequested` takes it down
//   first and then runs `move`, so the move runs under the window, not under the sheet;
// - the report: however it closes (its buttons, Escape, the window's close button) `forget` runs,
//   so the model lets the report go; its rescan signal, sent after it asked to be closed, runs
//   `rescan`.
//
// `model` is the context of what runs: nothing runs once it is gone. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

namespace MoveSheetPresenting {

template <typename Confirmation>
void presentConfirmation(SheetHost& sheets, const QString& key, Confirmation* view, QObject* model,
                         std::function<void()> move) {
    QObject::connect(view, &SheetFrame::dismissRequested, &sheets, [&sheets, key] { sheets.dismiss(key); });
    QObject::connect(view, &Confirmation::moveRequested, model, [&sheets, key, move = std::move(move)] {
        sheets.dismiss(key);
        move();
    });
    sheets.present(key, view, nullptr, Confirmation::kSize);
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
