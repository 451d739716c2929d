#pragma once
// A paragraph of plain text that wraps onto as many lines as it needs and breaks a run without a
// space in it (a tool's output, a path) wherever its line ends, so that nothing of it lies past
// the paragraph's edge. The user selects and copies it with the pointer as it is: the breaks are
// the layout's, never characters added to the text. Its height follows its width. Given a line
// limit, a longer text keeps its start and its end around "…" on that many lines, its whole text
// the tool tip; a copy of a selection across the "…" holds the whole text it stands for. GUI
// thread only.

#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QTextDocument>
#include <QTextEdit>

class BreakingParagraph : public QTextEdit {
    Q_OBJECT
public:
    BreakingParagraph(const QString& text, const FontStyle& style, const ThemeColor& colour, QWidget* parent = nullptr);

    // The whole text, however it is shown.
    QString text() const { return whole_; }
    // At most `lines` lines (0: as many as the text needs).
    void setMaxLines(int lines);
    // The text as shown at `width`: whole, or shortened in the middle to the line limit.
    QString fittedText(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int lineCount(const QString& text, int width) const;
    void showFitted();

    // A copy of the text laid out at any width asked for, apart from what is shown.
    QTextDocument* measured_;
    QString whole_;
    int maxLines_ = 0;
    // What `fittedText` found last, for the width it was asked for.
    mutable int fittedWidth_ = -1;
    mutable QString fitted_;
};
