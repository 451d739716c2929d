#include "Support/CrashReportSheetRules.h"

#include <QTextBoundaryFinder>

#include "Platform/DisplayText.h"
#include "Platform/LocalizedDates.h"

namespace CrashReportSheetRules {

int trimmedCharacterCount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return 0;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    while (boundaries.toNextBoundary() != -1) ++count;
    return count;
}

bool canSend(const QString& editedReport, bool isSending) {
    return !isSending && trimmedCharacterCount(editedReport) >= kMinimumCharacters;
}

bool canPutAside(bool isSending) { return !isSending; }

QString sendTitle(bool isSending) {
    return isSending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send report");
}

namespace {

// `text` with every run of white space (line breaks included) as one blank, trimmed.
QString runTogether(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) out.append(QLatin1Char(' '));
        blank = false;
        out.append(c);
    }
    return out;
}

}  // namespace

QString errorText(const QString& message, bool fromService) {
    const QString text = runTogether(message);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int characters = 0;
    while (end < text.size() && characters < kMaximumErrorCharacters) {
        graphemes.setPosition(end);
        end = graphemes.toNextBoundary();
        ++characters;
    }
    QString shown = text.left(end);
    if (end < text.size()) {
        if (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
        shown.append(QChar(0x2026));
    }
    if (!fromService) return shown;
    if (shown.isEmpty()) return QStringLiteral("The report service refused the report without saying why.");
    return QStringLiteral("The report service answered: ") + DisplayText::isolated(shown);
}

QString dateText(Timestamp date, const QLocale& locale, const QString& timeZone) {
    return LocalizedDates::abbreviatedDateTime(date, locale, timeZone);
}

}  // namespace CrashReportSheetRules
