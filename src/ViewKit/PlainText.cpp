#include "ViewKit/PlainText.h"

#include "Platform/DisplayText.h"

#include <QStringList>

#include <algorithm>

namespace PlainText {

QString withVisibleControls(const QString& text) {
    return DisplayText::visibleInText(text);
}

QString visibleName(const QString& name) {
    return DisplayText::visible(name);
}

QString visibleBytes(std::string_view bytes) {
    return DisplayText::visible(DisplayText::fromBytes(bytes));
}

QString fromName(const QString& name) {
    return DisplayText::name(name);
}

QString fromBytes(std::string_view bytes) {
    return DisplayText::name(bytes);
}

namespace {

// `text` with its controls shown (withVisibleControls), but for its own line breaks: a text of
// several lines (a tool tip, a description) keeps them.
QString withVisibleControlsByLine(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = DisplayText::visibleInText(line);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString forLabel(const QString& text) {
    return withVisibleControls(text);
}

// Every control of the tip but its own line breaks is shown (withVisibleControls), also one
// outside a name's isolates, so no override turns the tip's words around.
QString forToolTip(const QString& text) {
    // With markup around it Qt takes the whole text as rich text, so the escaped name is shown
    // literally. Rich tool tips are word-wrapped at a width Qt picks, which breaks even a short
    // line in two; lines that fit a tool tip comfortably are therefore kept whole ("pre"), and
    // only longer ones, such as deep paths, wrap ("pre-wrap"). Both keep spaces and line breaks.
    if (text.isEmpty()) return {};  // an empty tool tip is no tool tip
    constexpr qsizetype kLongestUnwrappedLine = 80;
    const QStringList lines = withVisibleControlsByLine(text).split(QLatin1Char('\n'));
    const bool wraps = std::any_of(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.size() > kLongestUnwrappedLine; });
    QString body = lines.join(QLatin1Char('\n')).toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QLatin1String(wraps ? "<p style='white-space:pre-wrap'>" : "<p style='white-space:pre'>") + body +
           QLatin1String("</p>");
}

QString forMenu(const QString& text) {
    QString result = withVisibleControls(text);
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

QString withoutIsolates(QString text) {
    text.remove(kFirstStrongIsolate);
    text.remove(kPopDirectionalIsolate);
    return text;
}

namespace {

// The app's own words between names read as spoken: figures apart with a pause, no "…" before a
// line break or at the end (`last`: this run ends the text).
QString spokenWords(QString words, bool last) {
    words.replace(QStringLiteral(" \u00B7 "), QStringLiteral(", "));
    words.replace(QStringLiteral("\u2026\n"), QStringLiteral("\n"));
    if (last && words.endsWith(QChar(0x2026))) words.chop(1);
    return words;
}

}  // namespace

// Controls never reach speech as they are: inside a name they are read as shown (a name set
// apart by isolates but not made visible included), and in the app's own words, but for their
// line breaks, too.
QString spoken(const QString& text) {
    // A name sits between a first-strong isolate and its pop (fromName): it is read as it is, as
    // "a · b" or "report…" is another name than "a, b" or "report". The isolates themselves go.
    QString words;
    words.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(kFirstStrongIsolate, at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(kPopDirectionalIsolate, open + 1);
        if (open < 0 || close < 0) {
            words += spokenWords(withVisibleControlsByLine(withoutIsolates(text.mid(at))), true);
            break;
        }
        words += spokenWords(withVisibleControlsByLine(withoutIsolates(text.mid(at, open - at))), false);
        words += DisplayText::visible(text.mid(open + 1, close - open - 1));
        at = close + 1;
    }
    return words.trimmed();
}

QString spokenName(const QString& name) {
    return visibleName(name);
}

}  // namespace PlainText
