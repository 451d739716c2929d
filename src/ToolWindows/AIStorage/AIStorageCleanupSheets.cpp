#include "ToolWindows/AIStorage/AIStorageCleanupSheets.h"

#include "Scanning/SizeText.h"
#include "ToolWindows/AIStorage/AIStorageViewRules.h"
#include "ToolWindows/MoveSheetPresenting.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetButtons.h"

using SheetParts::text;
namespace Rules = AIStorageViewRules;

namespace {

constexpr int kSpacing = 15;

QPushButton* button(const QString& title, ControlStyle::Tint tint = ControlStyle::Tint::none) {
    QPushButton* button = SheetParts::button(title);
    ControlStyle::setProminent(button, tint);
    return button;
}

}  // namespace

namespace {

MoveConfirmationFrame::Content confirmation(const std::vector<AIStorageLocation>& locations) {
    MoveConfirmationFrame::Content content;
    content.title = text(Rules::kConfirmationTitle);
    content.subtitle = text(Rules::confirmationSubtitle(locations));
    content.explanation = text(Rules::kConfirmationNote);
    content.cards.reserve(locations.size());
    for (const AIStorageLocation& location : locations) {
        PathCard card;
        card.path = location.path;
        card.title = SheetParts::name(location.label);
        card.trailing = text(SizeText::string(location.bytes, false));
        card.symbol = text(Rules::kindSymbol(location.kind));
        card.symbolColour = Theme::accent();
        content.cards.push_back(std::move(card));
    }
    // Each row centred in its height, its path on one line cut in the middle, the size in the
    // default ink.
    content.style.centred = true;
    content.style.pathLines = 1;
    content.style.pathElision = Qt::ElideMiddle;
    content.style.trailingColour = Theme::ink();
    content.footnote = text(Rules::kConfirmationFootnote);
    content.moveTitle = text(Rules::moveButtonTitle(locations.size()));
    content.moveEnabled = !locations.empty();
    return content;
}

}  // namespace

AIStorageCleanupConfirmationView::AIStorageCleanupConfirmationView(const std::vector<AIStorageLocation>& locations,
                                                                   ViewEnvironment environment, QWidget* parent)
    : MoveConfirmationFrame(kSize, kSpacing, confirmation(locations), environment, parent) {}

AIStorageCleanupReportView::AIStorageCleanupReportView(const AIStorageCleanupReport& report,
                                                       ViewEnvironment environment, QWidget* parent)
    : MoveSheetFrame(kSize, kSpacing, text(Rules::reportTitle(report)), text(Rules::reportSubtitle(report)),
                     environment, parent) {
    std::vector<PathCard> cards;
    cards.reserve(report.moves.size());
    for (const AIStorageCleanupMove& move : report.moves)
        cards.push_back(PathCard::outcome(move.path, move.moved, text(move.detail), SheetParts::name(move.label)));
    // Paths as in the confirmation (10 pt, secondary) under each location's label.
    PathCardList::Style style = PathCardList::reportStyle();
    style.pathPoints = 10;
    style.pathWeight = QFont::Normal;
    style.pathColour = Theme::secondary();
    style.revealSize = 26;
    style.revealHelp = text(Rules::kRevealHelp);
    style.revealLabelPrefix = PlatformWords::text(PlatformWords::kShowNamedLead);
    style.revealLabelSuffix = PlatformWords::text(PlatformWords::kInFileManager);
    list_ = new PathCardList(style, environment);
    list_->setAccessibleName(QStringLiteral("Results"));
    list_->setCards(std::move(cards));
    addList(list_);

    done_ = button(text(Rules::kDone));
    refresh_ = button(text(Rules::kRefreshAIStorage), ControlStyle::Tint::accent);
    auto* note = new Paragraph(text(Rules::kReportNote), {11}, Theme::secondary());
    addButtonRow({note, nullptr, done_, refresh_}, nullptr);
    SheetButtons::setFirstFocus(done_);
    connect(done_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    connect(refresh_, &QPushButton::clicked, this, [this] {
        emit dismissRequested();
        emit refreshRequested();
    });
}

namespace AIStorageCleanupSheets {

void presentConfirmation(SheetHost& sheets, AIStorageModel& model, const ViewEnvironment& environment) {
    MoveSheetPresenting::presentBoundConfirmation<AIStorageCleanupConfirmationView>(
        sheets, QString::fromLatin1(kConfirmationKey), model, environment);
}

void presentReport(SheetHost& sheets, AIStorageModel& model, const ViewEnvironment& environment) {
    const QString key = QString::fromLatin1(kReportKey);
    if (!model.move().cleanupReport || sheets.isPresented(key)) return;
    MoveSheetPresenting::presentReport(
        sheets, key, new AIStorageCleanupReportView(*model.move().cleanupReport, environment),
        &AIStorageCleanupReportView::refreshRequested, &model, [&model] { model.dismissCleanupReport(); },
        [&model] { model.scan(); });
}

}  // namespace AIStorageCleanupSheets
