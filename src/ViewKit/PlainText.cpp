#include "ViewKit/PlainText.h"

#include "Platform/DisplayText.h"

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
    return kFirstStrongIsolate + withVisibleControls(name) + kPopDirectionalIsolate;
}

QString fromBytes(std::string_view bytes) {
    return fromName(DisplayText::fromBytes(bytes));
}

QString forLabel(const QString& text) {
    return withVisibleControls(text);
}

QString forToolTip(const QString& text) {
    // "<p style='white-space:pre-wrap'>" keeps spaces and the fixed line breaks; with markup
    // around it Qt takes the whole text as rich text, so the escaped name is shown literally.
    if (text.isEmpty()) return {};  // an empty tool tip is no tool tip
    QString body = text.toHtmlEscaped();
    body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QLatin1String("<p style='white-space:pre-wrap'>") + body + QLatin1String("</p>");
}

QString forMenu(const QString& text) {
    QString result = withVisibleControls(text);
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

}  // namespace PlainText
