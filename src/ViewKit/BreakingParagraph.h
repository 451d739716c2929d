#pragma once
// A paragraph of plain text that wraps onto as many lines as it needs and breaks a run without a
// space in it (a tool's output, a path) wherever its line ends, so that nothing of it lies past
// the paragraph's edge. The user selects and copies it with the pointer as it is: the breaks are
// the layout's, never characters added to the text. Its height follows its width. GUI thread only.

#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QTextDocument>
#include <QTextEdit>

class BreakingParagraph : public QTextEdit {
    Q_OBJECT
public:
    BreakingParagraph(const QString& text, const FontStyle& style, const ThemeColor& colour, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A copy of the text laid out at any width asked for, apart from what is shown.
    QTextDocument* measured_;
};
