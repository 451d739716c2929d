/*
 * Turns the copies about to move, or the outcomes of a finished move, into path cards and hands
 * them to the shared sheet frames for display. Texts and decisions, such as whether the move may
 * be confirmed, come from DuplicateWindowRules. The confirmation is described completely by one
 * content value, while the report adds its list and buttons in its constructor body. Neither class
 * keeps its input as a member.
 */
#include "ToolWindows/Duplicates/DuplicateTrashSheets.h"

#include "Platform/Paths.h"
#include "Scanning/SizeText.h"
#include "ToolWindows/Duplicates/DuplicateWindowRules.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SheetButtons.h"

namespace Rules = DuplicateWindowRules;

namespace {

// A free function because its result is an argument to the base class constructor, which runs
// before the view's own part exists. Cards follow the order of `files`; three files give three
// cards and a button title made for 3.
MoveConfirmationFrame::Content confirmation(const std::vector<DuplicateFile>& files) {
    MoveConfirmationFrame::Content content;
    content.title = QString::fromUtf8(Rules::kConfirmationTitle);
    content.subtitle = Rules::confirmationSubtitle(files);
    content.explanation = QString::fromUtf8(Rules::kConfirmationExplanation);
    content.cards.reserve(files.size());
    for (const DuplicateFile& file : files) {
        PathCard card;
        card.path = file.path;
        // The title is only the last path component, so copies with equal names are told apart by
        // `path`.
        card.title = SheetParts::name(Paths::lastComponent(file.path));
        card.trailing = QString::fromStdString(SizeText::string(file.bytes, false));
        card.symbol = QStringLiteral("doc.on.doc.fill");
        content.cards.push_back(std::move(card));
    }
    content.footnote = PlatformWords::text(Rules::kConfirmationFootnote);
    content.moveTitle = Rules::moveFilesTitle(files.size());
    content.moveEnabled = Rules::canConfirmMove(files);
    return content;
}

}  // namespace

DuplicateTrashConfirmationView::DuplicateTrashConfirmationView(const std::vector<DuplicateFile>& files,
                                                               ViewEnvironment environment, QWidget* parent)
    : MoveConfirmationFrame(kSize, 16, confirmation(files), environment, parent) {}

DuplicateTrashReportView::DuplicateTrashReportView(const DuplicateTrashReport& report, ViewEnvironment environment,
                                                   QWidget* parent)
    : MoveSheetFrame(kSize, 15, Rules::reportTitle(report), Rules::reportSubtitle(report), environment, parent) {
    list_ = new PathCardList(PathCardList::reportStyle(), environment);
    std::vector<PathCard> cards;
    cards.reserve(report.outcomes.size());
    for (const DuplicateTrashOutcome& outcome : report.outcomes) {
        PathCard card = PathCard::outcome(outcome.path, outcome.moved, QString::fromStdString(outcome.detail));
        // Set per outcome, after the card is built from the path, the moved flag and the mover's
        // sentence.
        card.revealable = Rules::offersReveal(outcome);
        cards.push_back(std::move(card));
    }
    list_->setAccessibleName(QStringLiteral("Results"));
    list_->setCards(std::move(cards));
    addList(list_);

    auto* note = new Paragraph(QString::fromUtf8(Rules::kReportNote), {11}, Theme::secondary());
    done_ = SheetParts::button(QString::fromUtf8(Rules::kDone));
    scanAgain_ = SheetParts::button(QString::fromUtf8(Rules::kScanDuplicatesAgain));
    ControlStyle::setProminent(scanAgain_, ControlStyle::Tint::accent);
    addButtonRow({note, nullptr, done_, scanAgain_}, nullptr);
    // Space presses the focused button, so at first it closes the report instead of starting a
    // search.
    SheetButtons::setFirstFocus(done_);
    connect(done_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    // The order matters: the presenter closes this sheet before it hears of the new search.
    // Directly connected slots run inside the first emit, so the sheet must outlive it; a
    // presenter should delete it with deleteLater, not at once.
    connect(scanAgain_, &QPushButton::clicked, this, [this] {
        emit dismissRequested();
        emit scanAgainRequested();
    });
}
