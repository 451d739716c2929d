#pragma once
// What the crash report sheet shows and allows, as plain functions of its state. Thread-safe.

#include "Platform/Timestamp.h"

#include <QLocale>
#include <QString>

namespace CrashReportSheetRules {

// Reports shorter than this, in user-perceived characters after trimming, cannot be sent.
constexpr int kMinimumCharacters = 80;

// User-perceived characters (grapheme clusters: "e" with a combining accent is one) of `text`
// once blanks and line breaks are trimmed from both ends.
int trimmedCharacterCount(const QString& text);
// Send is enabled: no submission runs and the edited report is long enough.
bool canSend(const QString& editedReport, bool isSending);
// "Not now" is enabled: no submission runs.
bool canPutAside(bool isSending);
QString sendTitle(bool isSending);

// At most this many user-perceived characters of a failed send's message are shown; the sheet
// also shows at most kMaximumErrorLines lines of it, cut with "…".
constexpr int kMaximumErrorCharacters = 240;
constexpr int kMaximumErrorLines = 4;
// The message of a failed send as the sheet shows it: white space and line breaks run together
// into single blanks, cut after kMaximumErrorCharacters with "…". The report service's own answer
// (`fromService`) is said to be that and set apart in a direction isolate, so its own direction
// marks stay inside it.
QString errorText(const QString& message, bool fromService);
// The report's date in `locale`'s abbreviated date and short time ("Jan 5, 2025, 3:41 PM"), in
// the local time zone unless `timeZone` names one.
QString dateText(Timestamp date, const QLocale& locale = QLocale(), const QString& timeZone = QString());

}  // namespace CrashReportSheetRules
