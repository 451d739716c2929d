#pragma once
// The shared parts of the sheets around a move to the Trash: a tool's confirmation ("these will
// be moved") and its report ("this is what happened"). Every tool builds its two sheets from
// these, so they look and behave alike:
//
// - MoveSheetFrame: a fixed-size sheet padded by 22 on Theme.background, headed by the mascot
//   (48) beside a title (21 pt bold rounded) and a subtitle (12 pt secondary), then the body
//   (notes, the list) and at the bottom one row of buttons. The row names the button Return
//   presses (none where the sheet has no default) and takes the auto-default away from every
//   other push button of the sheet, which a dialog would otherwise hand out.
// - MoveConfirmationFrame: a MoveSheetFrame laid out as a confirmation (explanation, cards,
//   footnote, Cancel and the move button) that only asks for the move.
// - PathCardList: the lazily painted list of cards. One widget paints the cards in view, so
//   thousands cost what a screenful costs: a card's height is found without laying its path out
//   when the path is plain ASCII that surely fits one line, and each sentence and size is
//   measured once. A card shows a symbol, an optional title, the whole path (plain text,
//   monospaced, wrapping at any character; a style may limit it to a number of lines, the last
//   ending in "…"), an optional detail sentence and an optional trailing text (a size), and, on
//   a report's rows that were not moved, a reveal button that shows the item (or its nearest
//   existing folder) in the file manager. Paths can be selected with the mouse (double-click:
//   the whole path) and copied (Ctrl+C, or the card's context menu "Copy" and "Copy Path"); a
//   whole path is copied as its own bytes, also where it is shown cut short.
//   The keyboard: the list is one stop of the Tab chain, named (`setAccessibleName`; "Paths" until
//   its owner names it) and holding one card, the first in view when it is entered, which shows the
//   focus ring while the focus came from the keyboard. Up and Down (Home, End) move between cards
//   and scroll them into view, Page Up and Page Down scroll; Return or Space on a card with a
//   reveal button reveals it; Ctrl+C copies the selection, else the card's path.
//
// Example, a confirmation:
//
//     auto* sheet = new MoveSheetFrame(QSize(630, 550), 16, "Review duplicate files",
//                                      "2 exact copies · 4 MB logical size", environment);
//     sheet->addNote("Tavrik will verify each selected file …");
//     auto* list = new PathCardList(PathCardList::confirmationStyle(), environment);
//     list->setCards(cards);  // PathCard{path, title, detail, trailing, symbol, colour}
//     sheet->addList(list);
//     sheet->addNote("Files in Trash still use disk space …", 11);
//     QPushButton* cancel = SheetParts::button("Cancel");
//     QPushButton* move = SheetParts::button("Move 2 files to Trash");
//     sheet->addButtonRow({cancel, nullptr, move}, nullptr);  // no keyboard default
//
// and a report row: `PathCard::outcome(path, moved, detail)` (a check mark, or a warning with
// the reveal button). GUI thread only.

#include "Scanning/PlatformWords.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewEnvironment.h"

#include <QAbstractScrollArea>

#include <initializer_list>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

class QPushButton;

class MoveSheetFrame : public SheetFrame {
    Q_OBJECT
public:
    // `spacing`: between the sections of the body. An empty subtitle leaves its line out.
    MoveSheetFrame(QSize size, int spacing, const QString& title, const QString& subtitle,
                   ViewEnvironment environment = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // A paragraph that wraps and keeps its full height; secondary text at `points`.
    Paragraph* addNote(const QString& text, double points = 12);
    // The list, taking the height the other sections leave.
    void addList(QWidget* list);
    // The bottom row, in order (null: a flexible space). `defaultButton`, when given, is the one
    // Return presses; in the sheet host no other button becomes the default (SheetButtons).
    QWidget* addButtonRow(std::initializer_list<QWidget*> items, QPushButton* defaultButton);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLine* title_;
    TextLine* subtitle_;
};

namespace SheetParts {

// Makes `button` the one Return presses in `sheet` (none when null): every other push button in
// it, now or added later, stops being or becoming the default (SheetButtons).
void setDefaultButton(QWidget* sheet, QPushButton* button);

}  // namespace SheetParts

// One card of a PathCardList.
struct PathCard {
    std::string path;    // the bytes; shown whole
    QString title;       // a line above the path (a file name, a label), or empty
    QString detail;      // a sentence under the path (an outcome), or empty
    QString trailing;    // at the trailing edge (a size), or empty
    QString symbol = QStringLiteral("doc.fill");
    ThemeColor symbolColour = Theme::accent();
    bool revealable = false;  // the reveal button
    QString revealName;       // names the item in the button's accessible label; the path when empty

    // A report row: a check mark in Theme.reclaim when moved; else a warning in Theme.review
    // and the reveal button.
    static PathCard outcome(const std::string& path, bool moved, const QString& detail, const QString& title = {});
};

class PathCardList : public QAbstractScrollArea, public AccessibleRowSource {
    Q_OBJECT
public:
    struct Style {
        double fillOpacity = 0.28;  // of Theme.accentSoft behind each card
        double pathPoints = 10;
        int pathWeight = QFont::Normal;
        ThemeColor pathColour = Theme::secondary();
        double detailPoints = 11;
        ThemeColor trailingColour = Theme::secondary();
        // The symbol, the texts, the trailing text and the reveal button each centred in the
        // card's height rather than at its top.
        bool centred = false;
        double revealSize = 25;
        // Lines a path may take; 0: as many as it needs.
        int pathLines = 0;
        // Where a path longer than its lines is cut: at the end of its last line, or (on one line)
        // in its middle, so that its start and its file name both show.
        Qt::TextElideMode pathElision = Qt::ElideRight;
        QString revealHelp = PlatformWords::text(PlatformWords::kShowThisLocation);
        // The accessible label is prefix, name, suffix.
        QString revealLabelPrefix = PlatformWords::text(PlatformWords::kShowNamedLead);
        QString revealLabelSuffix = PlatformWords::text(PlatformWords::kInFileManager);
    };
    // Cards of a confirmation (0.28) and of a report (0.24, paths at 11 pt medium in ink).
    static Style confirmationStyle();
    static Style reportStyle();

    static constexpr double kPadding = 10;
    static constexpr double kSpacing = 7;

    explicit PathCardList(Style style = confirmationStyle(), ViewEnvironment environment = {},
                          QWidget* parent = nullptr);
    ~PathCardList() override;

    void setCards(std::vector<PathCard> cards);
    const std::vector<PathCard>& cards() const { return cards_; }

    // Where card `index` stands in the viewport now (scrolled), at the current width.
    QRectF cardRect(int index) const;
    // The reveal button of card `index` in viewport coordinates; empty without one.
    QRectF revealRect(int index) const;
    // The path as laid out in card `index`, one entry per line.
    QStringList pathLines(int index) const;
    // The height card `index` takes in the list, and the height its parts need when laid out
    // in full, which it must equal; both at the current width.
    double cardHeight(int index) const;
    double laidOutHeight(int index) const;
    // Cards painted by the last paint: those in view.
    int lastPaintedCount() const { return lastPainted_; }

    // The selected part of a path, and the card it is in (-1: none).
    QString selectedText() const;
    int selectedCard() const { return selection_.card; }
    // Selects the whole path of card `index`.
    void selectPath(int index);
    // Copies the selection (Ctrl+C); the whole path's bytes when the whole path is selected.
    void copySelection();
    // Copies card `index`'s path ("Copy Path").
    void copyPath(int index);
    // Shows card `index`'s item in the file manager, as its reveal button does.
    void reveal(int index);
    // The card the keys are on; -1 before the list was entered.
    int focusedCard() const { return focusedCard_; }

    // A list of the cards, each named by its title and path with its trailing text (a size) and
    // its detail as description, holding its reveal button. `accessibleItems`: the cards in view
    // and their buttons.
    std::vector<AccessibleItem> accessibleItems() const override;
    int accessibleRowCount() const override { return static_cast<int>(cards_.size()); }
    int accessibleRowIndex(const QString& key) const override;
    AccessibleItem accessibleRow(int index) const override;
    std::vector<AccessibleItem> accessibleRowParts(int index) const override;
    void activateAccessiblePart(const QString& key, int part) override;

signals:
    void revealed(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Geometry;  // the laid-out parts of one card at one width
    struct Selection {
        int card = -1;
        int anchor = 0;
        int start = 0;
        int end = 0;
    };
    Geometry layOut(int index, double width) const;
    // The heights of a card's texts at a text width `width`, as layOut finds them, but without
    // laying out what need not be.
    double pathHeight(int index, double width) const;
    // Whether `c` is drawn from the path font with the advance every printable ASCII character
    // of it has (remembered per character).
    bool takesOneAdvance(QChar c) const;
    double detailHeight(const QString& detail, double width) const;
    double trailingWidth(const QString& trailing) const;
    // Card `index`'s path as drawn at text width `width`: whole, or cut to the style's lines.
    QString displayedPath(int index, double width) const;
    // The displayed path of the card under a selection, at the current width.
    QString selectablePath(int index) const;
    void relayout();
    int cardAt(const QPointF& point) const;  // viewport point; -1 for none
    // The character of card `index`'s path nearest to a viewport point, or -1 off the path.
    int pathPosition(int index, const QPointF& point, bool clamp) const;
    double offset() const;
    // Puts the keys on card `index` and scrolls it into view.
    void focusCard(int index);

    Style style_;
    ViewEnvironment environment_;
    std::vector<PathCard> cards_;
    std::vector<QString> shownPaths_;  // as displayed
    std::vector<double> tops_;         // card tops in content coordinates, one more than cards
    double laidOutWidth_ = -1;
    Selection selection_;
    bool selecting_ = false;
    int pressedReveal_ = -1;
    int hoveredReveal_ = -1;
    int focusedCard_ = -1;
    int lastPainted_ = 0;
    // The path font's advance when every printable ASCII character has the same one (else 0),
    // and the height of one line in it.
    double pathAdvance_ = 0;
    double pathLineHeight_ = 0;
    double trailingHeight_ = 0;
    mutable std::map<std::pair<QString, double>, double> detailHeights_;
    mutable std::unordered_map<QString, double> trailingWidths_;
    mutable std::unordered_map<char16_t, bool> oneAdvance_;
};

// A tool's confirmation: an explanation, the cards of what will move, a footnote, then Cancel and
// the move button (reclaim tint; Return presses neither unless it holds the focus; the sheet opens
// on Cancel). Cancel asks to be dismissed; the move button only asks too (`moveRequested`): the
// presenter closes the sheet, then starts the move.
class MoveConfirmationFrame : public MoveSheetFrame {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString subtitle;
        QString explanation;  // 12 pt, above the cards
        std::vector<PathCard> cards;
        PathCardList::Style style = PathCardList::confirmationStyle();
        QString footnote;  // 11 pt, under the cards
        QString moveTitle;
        bool moveEnabled = true;
    };

    MoveConfirmationFrame(QSize size, int spacing, Content content, ViewEnvironment environment = {},
                          QWidget* parent = nullptr);

    QPushButton* moveButton() const { return move_; }
    QPushButton* cancelButton() const { return cancel_; }
    PathCardList* list() const { return list_; }

signals:
    void moveRequested();

private:
    PathCardList* list_;
    QPushButton* cancel_;
    QPushButton* move_;
};
