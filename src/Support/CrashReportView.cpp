#include "Support/CrashReportView.h"

#include "Scanning/PlatformWords.h"
#include "Support/CrashReportSheetRules.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/WindowTitles.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 26;
constexpr const char* kNoServiceNote =
    "This build of Tavrik has no crash-report service, so nothing is sent. The report stays on this computer.";

// The editor's box: 230 high where the screen has the room, else down to a few lines of the
// report; the editor inside it scrolls.
class EditorFrame final : public Panel {
public:
    static constexpr int kHeight = 230;
    static constexpr int kMinimumHeight = 90;

    EditorFrame() : Panel(Theme::background(), 1, 12) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        setMinimumHeight(kMinimumHeight);
        setMaximumHeight(kHeight);
    }

    QSize sizeHint() const override { return {Panel::sizeHint().width(), kHeight}; }
};

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return host;
}

}  // namespace

CrashReportView::CrashReportView(CrashReportManager& manager, const PendingCrashReport& report,
                                 ViewEnvironment environment, QWidget* parent)
    : SheetPage(kWidth, kPadding, 20, parent), manager_(manager) {
    setObjectName(QStringLiteral("crashReportView"));
    setWindowTitle(WindowTitles::named(QStringLiteral("Crash Report")));
    QVBoxLayout* layout = content();

    subtitle_ = new TextLine(QStringLiteral("Help us understand what happened during your scan."), {13},
                             Theme::secondary());
    auto* titles = column({new TextLine(QStringLiteral("Tavrik closed unexpectedly"),
                                        {26, QFont::Bold, FontDesign::rounded}, Theme::ink()),
                           subtitle_},
                          5);
    mascot_ = new PimmoMascot(70, environment.mascotArtwork());
    layout->addWidget(SheetParts::row({mascot_, titles, nullptr}, 18));

    const FontStyle lineStyle{12, QFont::Medium};
    auto* dated = SheetParts::row({new SymbolIcon(QStringLiteral("clock"), 12, Theme::secondary(), QFont::Medium),
                                   new TextLine(CrashReportSheetRules::dateText(report.date), lineStyle,
                                                Theme::secondary(), Qt::ElideRight)},
                                  4);
    auto* separator = new TextLine(QStringLiteral("\u00B7"), lineStyle, Theme::secondary());
    AccessibleItems::setHidden(separator);  // not words
    auto* scope = new TextLine(report.scanScope, lineStyle, Theme::secondary(), Qt::ElideRight);
    scope->setObjectName(QStringLiteral("scanScope"));
    layout->addWidget(
        SheetParts::row({dated, separator, scope, nullptr},
                        10));

    auto* review = new Panel(Theme::surface(), 1, 18);
    auto* reviewLayout = new QVBoxLayout(review);
    reviewLayout_ = reviewLayout;
    reviewLayout->setContentsMargins(18, 18, 18, 18);
    reviewLayout->setSpacing(10);
    reviewLayout->addWidget(new TextLine(QStringLiteral("Review the report"), {14, QFont::DemiBold}, Theme::ink()));
    reviewLayout->addWidget(new Paragraph(
        PlatformWords::text(PlatformWords::kCrashReportMayContain),
        {12}, Theme::secondary()));
    auto* editorFrame = new EditorFrame;
    editorFrame->setBorder(Theme::border(), 1);
    auto* editorLayout = new QVBoxLayout(editorFrame);
    editorLayout->setContentsMargins(10, 10, 10, 10);
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("reportEditor"));
    // Named after the card it stands in.
    editor_->setAccessibleName(QStringLiteral("Review the report"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(ViewFonts::font(11, QFont::Normal, FontDesign::monospaced));
    // Tab moves on to the buttons, as everywhere else; the report is prose, not indented text.
    editor_->setTabChangesFocus(true);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(0);
    // Each line of the report stays one line, scrolled to sideways: a frame of a backtrace or a
    // path is never broken across lines, where a reader could miss what it says.
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setPlainText(report.text);
    ThemeBinding::setColor(editor_, {QPalette::Base}, Theme::background().withOpacity(0));
    ThemeBinding::setColor(editor_, {QPalette::Text}, Theme::ink());
    editorLayout->addWidget(editor_);
    // The frame is the editor's box: the keyboard's ring goes round it.
    editorFrame->setRingFor(editor_);
    reviewLayout->addWidget(editorFrame);
    layout->addWidget(review);

    message_ = new Paragraph(QString(), {12}, Theme::reviewText());
    message_->setObjectName(QStringLiteral("sendError"));
    message_->hide();
    layout->addWidget(message_);
    if (!manager_.hasService()) {
        auto* note = new Paragraph(QString::fromLatin1(kNoServiceNote), {12}, Theme::secondary());
        note->setObjectName(QStringLiteral("noServiceNote"));
        layout->addWidget(note);
    }

    notNow_ = SheetParts::button(QStringLiteral("Not now"));
    notNow_->setObjectName(QStringLiteral("notNow"));
    connect(notNow_, &QPushButton::clicked, this, [this] { manager_.dismiss(); });
    if (manager_.hasService()) {
        send_ = SheetParts::button(CrashReportSheetRules::sendTitle(false));
        send_->setObjectName(QStringLiteral("sendReport"));
        // Neither button answers Return: the report leaves only when "Send report" itself is
        // pressed, and is put aside only by "Not now" itself.
        ProminentButton::mark(send_);
        // The text handed over is the editor's at the press; later edits do not change it.
        connect(send_, &QPushButton::clicked, this, [this] { manager_.send(editor_->toPlainText()); });
        layout->addWidget(SheetParts::row({notNow_, nullptr, send_}, 8));
    } else {
        layout->addWidget(SheetParts::row({nullptr, notNow_}, 8));
    }

    connect(editor_, &QPlainTextEdit::textChanged, this, &CrashReportView::refresh);
    connect(&manager_, &CrashReportManager::sendingChanged, this, &CrashReportView::refresh);
    connect(&manager_, &CrashReportManager::sendErrorChanged, this, &CrashReportView::refresh);
    refresh();
}

void CrashReportView::showEvent(QShowEvent* event) {
    SheetPage::showEvent(event);
    // In its sheet, as tall as the room under the window it stands on allows.
    const QWidget* sheet = window();
    if (sheet == this) return;
    const QWidget* owner = sheet->parentWidget() ? sheet->parentWidget() : sheet;
    const int room = ScreenFit::room(owner).height();
    const bool compact = room > 0 && room < kCompactBelow;
    if (compact == compact_) return;
    setCompact(compact);
    fitHeight();
}

void CrashReportView::setCompact(bool compact) {
    compact_ = compact;
    mascot_->setVisible(!compact);
    subtitle_->setVisible(!compact);
    const int padding = compact ? 20 : kPadding;
    content()->setContentsMargins(padding, padding, padding, padding);
    content()->setSpacing(compact ? 10 : 20);
    reviewLayout_->setContentsMargins(compact ? QMargins(14, 12, 14, 12) : QMargins(18, 18, 18, 18));
    reviewLayout_->setSpacing(compact ? 6 : 10);
}

void CrashReportView::refresh() {
    const bool sending = manager_.isSending();
    notNow_->setEnabled(CrashReportSheetRules::canPutAside(sending));
    if (send_) {
        send_->setEnabled(CrashReportSheetRules::canSend(editor_->toPlainText(), sending));
        PlainText::setButtonText(send_, CrashReportSheetRules::sendTitle(sending));
    }
    const std::optional<QString>& error = manager_.sendError();
    std::optional<QString> shown;
    if (error) {
        // A few lines at the sheet's width whatever the message holds (an endless word, the widest
        // characters), so the buttons below stay where they are.
        const QString text = CrashReportSheetRules::errorText(*error, manager_.sendErrorIsServiceAnswer());
        shown = ViewFonts::wrapped(text, message_->font(), kWidth - 2 * kPadding,
                                   CrashReportSheetRules::kMaximumErrorLines)
                    .join(QChar(QChar::LineSeparator));
    }
    if (fitted_ && shown == shownError_) return;
    shownError_ = shown;
    message_->setParagraphText(shown.value_or(QString()));
    message_->setVisible(shown.has_value());
    fitted_ = true;
    fitHeight();
}

