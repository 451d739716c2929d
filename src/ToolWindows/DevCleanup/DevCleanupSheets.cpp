#include "ToolWindows/DevCleanup/DevCleanupSheets.h"

#include "Scanning/SizeText.h"
#include "ToolWindows/DevCleanup/DevCleanupSheetRules.h"
#include "ToolWindows/MoveSheetPresenting.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetButtons.h"

using SheetParts::text;
namespace Rules = DevCleanupSheetRules;

namespace {

constexpr int kSpacing = 14;

QPushButton* button(const QString& title, ControlStyle::Tint tint = ControlStyle::Tint::none) {
    QPushButton* button = SheetParts::button(title);
    ControlStyle::setProminent(button, tint);
    return button;
}

}  // namespace

namespace {

MoveConfirmationFrame::Content confirmation(const std::vector<DevCleanupItem>& items) {
    MoveConfirmationFrame::Content content;
    content.title = text(Rules::kConfirmationTitle);
    content.subtitle = text(Rules::confirmationSummary(items));
    content.explanation = text(Rules::kConfirmationExplanation);
    content.cards.reserve(items.size());
    for (const DevCleanupItem& item : items) {
        PathCard card;
        card.path = item.path;
        card.symbol = text(Rules::kindSymbol(item.kind));
        card.trailing = text(SizeText::string(item.bytes, false));
        content.cards.push_back(std::move(card));
    }
    content.style.fillOpacity = 0.3;
    content.style.pathColour = Theme::ink();
    content.style.trailingColour = Theme::ink();
    content.style.pathLines = 2;
    content.footnote = text(Rules::kConfirmationFootnote);
    content.moveTitle = text(Rules::moveButtonTitle(items.size()));
    content.moveEnabled = Rules::canMove(items);
    return content;
}

}  // namespace

DevCleanupConfirmationView::DevCleanupConfirmationView(const std::vector<DevCleanupItem>& items,
                                                       ViewEnvironment environment, QWidget* parent)
    : MoveConfirmationFrame(kSize, kSpacing, confirmation(items), environment, parent) {}

DevCleanupReportView::DevCleanupReportView(const DevCleanupReport& report, ViewEnvironment environment,
                                           QWidget* parent)
    : MoveSheetFrame(kSize, kSpacing, text(Rules::reportTitle(report)), text(Rules::reportCountLine(report)),
                     environment, parent) {
    std::vector<PathCard> cards;
    cards.reserve(report.moves.size());
    for (const DevCleanupMove& move : report.moves)
        cards.push_back(PathCard::outcome(move.path, move.moved, text(move.detail)));
    PathCardList::Style style = PathCardList::reportStyle();
    style.fillOpacity = 0.28;
    style.pathPoints = 10;
    folders_ = new PathCardList(style, environment);
    folders_->setAccessibleName(QStringLiteral("Results"));
    folders_->setCards(std::move(cards));
    addList(folders_);

    done_ = button(QStringLiteral("Done"));
    refresh_ = button(QStringLiteral("Refresh folders"), ControlStyle::Tint::accent);
    addButtonRow({new Paragraph(text(Rules::kReportNote), {11}, Theme::secondary()), nullptr, done_, refresh_},
                 nullptr);
    SheetButtons::setFirstFocus(done_);
    connect(done_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    connect(refresh_, &QPushButton::clicked, this, [this] {
        emit dismissRequested();
        emit scanAgainRequested();
    });
}

namespace DevCleanupSheets {

void presentConfirmation(SheetHost& sheets, DevCleanupModel& model, const ViewEnvironment& environment) {
    MoveSheetPresenting::presentBoundConfirmation<DevCleanupConfirmationView>(
        sheets, QString::fromLatin1(kConfirmationKey), model, environment);
}

void presentReport(SheetHost& sheets, DevCleanupModel& model, const ViewEnvironment& environment) {
    const QString key = QString::fromLatin1(kReportKey);
    if (!model.move().report || sheets.isPresented(key)) return;
    MoveSheetPresenting::presentReport(
        sheets, key, new DevCleanupReportView(*model.move().report, environment),
        &DevCleanupReportView::scanAgainRequested, &model, [&model] { model.dismissReport(); },
        [&model] { model.scan(); });
}

}  // namespace DevCleanupSheets
