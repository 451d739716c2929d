#include "ToolWindows/SpaceTracker/SpaceTrackerSheets.h"

#include "Platform/Paths.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/SheetButtons.h"

#include <QBoxLayout>
#include <QPushButton>

namespace SpaceTrackerParts {
namespace {

constexpr int kPadding = 22;
constexpr int kButtonGap = 8;
// A push button's frame around its title (ControlStyle's ends and Fusion's margins).
constexpr int kButtonChrome = 34;

using SheetParts::text;


}  // namespace

MoveDownloadConfirmation::MoveDownloadConfirmation(const TrackedDownload& download, ViewEnvironment environment,
                                                   QWidget* parent)
    : MoveSheetFrame(kSize, 12, text(SpaceTrackerRules::kConfirmationTitle), QString(), environment, parent) {
    const QString name = PlainText::fromBytes(Paths::lastComponent(download.path));
    // The whole name, over two lines at most, so that a name the button must shorten is still
    // read in full before the move.
    name_ = new WrappedLines(name, {13, QFont::DemiBold}, Theme::ink(), 2);
    content()->addWidget(name_);
    addNote(text(SpaceTrackerRules::kConfirmationMessage));
    content()->addStretch(1);

    cancel_ = SheetParts::button(QStringLiteral("Cancel"));
    move_ = new QPushButton;
    moveTitle_ = SpaceTrackerRules::moveButtonTitle(name);
    // The name gives way in its middle so the whole button stays inside the sheet.
    const QFontMetricsF metrics(move_->font());
    const double room = kSize.width() - 2 * kPadding - kButtonGap - kButtonChrome -
                        (metrics.horizontalAdvance(cancel_->text()) + kButtonChrome) -
                        metrics.horizontalAdvance(SpaceTrackerRules::moveButtonTitle(QString()));
    const QString shownName = metrics.horizontalAdvance(name) <= room
                                  ? name
                                  : ViewFonts::elidedMiddle(name, move_->font(), std::max(40.0, room));
    PlainText::setButtonText(move_, SpaceTrackerRules::moveButtonTitle(shownName));
    PlainText::setToolTip(move_, moveTitle_);
    move_->setAccessibleName(PlainText::forLabel(moveTitle_));
    // The colour of an action that removes something.
    ThemeBinding::setColor(move_, {QPalette::ButtonText}, Theme::review(), ThemeBinding::Groups::enabled);
    addButtonRow({nullptr, cancel_, move_}, nullptr);
    // Return moves nothing here; the keyboard starts on Cancel, its ring showing.
    SheetButtons::setFirstFocus(cancel_);

    connect(cancel_, &QPushButton::clicked, this, &MoveDownloadConfirmation::cancelled);
    connect(move_, &QPushButton::clicked, this, &MoveDownloadConfirmation::confirmed);
}

MoveErrorAlert::MoveErrorAlert(const std::optional<std::string>& moveError, ViewEnvironment environment,
                               QWidget* parent)
    : MoveSheetFrame(kSize, 14, text(SpaceTrackerRules::kMoveErrorTitle), QString(), environment, parent) {
    message_ = addNote(SpaceTrackerRules::moveErrorMessage(moveError));
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content()->addStretch(1);
    ok_ = SheetParts::button(QStringLiteral("OK"));
    ok_->setMinimumWidth(72);
    addButtonRow({nullptr, ok_}, ok_);
    connect(ok_, &QPushButton::clicked, this, &MoveErrorAlert::acknowledged);
}

void MoveErrorAlert::setMoveError(const std::optional<std::string>& moveError) {
    const QString message = SpaceTrackerRules::moveErrorMessage(moveError);
    if (message != message_->text()) message_->setParagraphText(message);
}

QString MoveErrorAlert::message() const {
    return message_->text();
}

}  // namespace SpaceTrackerParts
