#include "ToolWindows/SpaceTracker/SpaceTrackerSheets.h"

#include "Platform/Paths.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/SheetButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SpaceTrackerParts {
namespace {

constexpr int kPadding = 22;
// What the screen keeps free around an alert that grew to its full height.
constexpr int kScreenMargin = 48;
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
    move_->setAccessibleName(PlainText::spoken(PlainText::forLabel(moveTitle_)));
    // The colour of an action that removes something, as small text on the button.
    ThemeBinding::setColor(move_, {QPalette::ButtonText},
                           Theme::review().asSmallTextOn({ControlStyle::buttonFill(), ControlStyle::buttonFill(true)}),
                           ThemeBinding::Groups::enabled);
    addButtonRow({nullptr, cancel_, move_}, nullptr);
    // Return moves nothing here; the keyboard starts on Cancel, its ring showing.
    SheetButtons::setFirstFocus(cancel_);

    connect(cancel_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    connect(move_, &QPushButton::clicked, this, &MoveDownloadConfirmation::moveRequested);
}

MoveErrorAlert::MoveErrorAlert(const std::optional<std::string>& moveError, ViewEnvironment environment,
                               QWidget* parent)
    : MoveSheetFrame(kSize, 14, text(SpaceTrackerRules::kMoveErrorTitle), QString(), environment, parent) {
    // Selectable, wrapped anywhere a long path needs it, scrolled only when even the screen's
    // height cannot show it whole.
    message_ = new QTextEdit;
    message_->setReadOnly(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setFocusPolicy(Qt::NoFocus);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setFont(ViewFonts::font(12));
    message_->document()->setDocumentMargin(0);
    message_->viewport()->setAutoFillBackground(false);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    message_->setPalette(palette);
    ThemeBinding::setColor(message_, {QPalette::Text}, Theme::secondary());
    content()->addWidget(message_);
    content()->addStretch(1);
    ok_ = SheetParts::button(QStringLiteral("OK"));
    ok_->setMinimumWidth(72);
    addButtonRow({nullptr, ok_}, ok_);
    connect(ok_, &QPushButton::clicked, this, &MoveErrorAlert::acknowledged);
    setMoveError(moveError);
}

void MoveErrorAlert::setMoveError(const std::optional<std::string>& moveError) {
    const QString message = PlainText::withVisibleControls(SpaceTrackerRules::moveErrorMessage(moveError));
    if (message == message_->toPlainText()) return;
    message_->setPlainText(message);
    fitMessage();
}

void MoveErrorAlert::fitMessage() {
    // Measured in the font it is drawn in, which the style may still set, on a copy: the edit
    // lays its own document out at whatever width it has until the sheet is shown.
    message_->ensurePolished();
    const std::unique_ptr<QTextDocument> measured(message_->document()->clone());
    measured->setTextWidth(kSize.width() - 2 * kPadding);
    const int messageHeight = static_cast<int>(std::ceil(measured->size().height()));
    message_->setFixedHeight(messageHeight);
    layout()->activate();
    int height = std::max(kSize.height(), layout()->totalSizeHint().height());
    const QScreen* shownOn = screen();
    const int room = shownOn ? shownOn->availableGeometry().height() - kScreenMargin : height;
    const bool scrolls = height > room;
    // A scroll bar that is not needed would take width from the lines just measured.
    message_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (scrolls) {
        message_->setFixedHeight(std::max(0, messageHeight - (height - room)));
        height = std::max(kSize.height(), room);
    }
    setFixedSize(kSize.width(), height);
    // The sheet around an alert whose message changed follows it.
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && dialog != static_cast<QWidget*>(this))
        dialog->adjustSize();
}

QString MoveErrorAlert::message() const {
    return message_->toPlainText();
}

}  // namespace SpaceTrackerParts
