#pragma once
// Whether a text is drawn in the order it is written: laid out on one line, left to right as the
// application's texts are, each character stands right of the one before it. A direction control
// that was applied rather than shown (an override reversing a run, an isolate carrying the words
// after it) breaks that order for the Latin texts the tests use. Needs a QGuiApplication.

#include <gtest/gtest.h>

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextLine>

namespace tavrik::test {

inline testing::AssertionResult readsInOrder(const QString& text, const QFont& font = QFont()) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    double last = -1;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i).isLowSurrogate()) continue;
        const double x = line.cursorToX(i);
        if (x + 0.01 < last)
            return testing::AssertionFailure() << "\"" << text.toStdString() << "\" is drawn out of order at " << i;
        last = x;
    }
    return testing::AssertionSuccess();
}

}  // namespace tavrik::test
