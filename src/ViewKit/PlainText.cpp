#include "ViewKit/PlainText.h"

#include "Platform/DisplayText.h"

#include <QStringList>

#include <algorithm>

namespace PlainText {

QString withVisibleControls(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            result += QChar(char16_t(0x2400 + u));
        } else if (u == 0x7F) {
            result += QChar(char16_t(0x2421));
        } else if (u >= 0x80 && u < 0xA0) {
            result += QChar(char16_t(0xFFFD));  // C1 controls have no pictures of their own
        } else {
            result += c;
        }
    }
    return result;
}

QString fromName(const QString& name) {
    return DisplayText::isolated(withVisibleControls(name));
}

QString fromBytes(std::string_view bytes) {
    return fromName(DisplayText::fromBytes(bytes));
}

QString forLabel(const QString& text) {
    return withVisibleControls(text);
}

QString forToolTip(const QString& text) {
    // With markup around it Qt takes the whole text as rich text, so the escaped name is shown
    // literally. Rich tool tips are word-wrapped at a width Qt picks, which breaks even a short
    // line in two; lines that fit a tool tip comfortably are therefore kept whole ("pre"), and
    // only longer ones, such as deep paths, wrap ("pre-wrap"). Both keep spaces and line breaks.
    if (text.isEmpty()) return {};  // an empty tool tip is no tool tip
    constexpr qsizetype kLongestUnwrappedLine = 80;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool wraps = std::any_of(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.size() > kLongestUnwrappedLine; });
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QLatin1String(wraps ? "<p style='white-space:pre-wrap'>" : "<p style='white-space:pre'>") + body +
           QLatin1String("</p>");
}

QString forMenu(const QString& text) {
    QString result = withVisibleControls(text);
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

}  // namespace PlainText
