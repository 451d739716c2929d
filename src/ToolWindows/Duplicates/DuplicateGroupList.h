#pragma once
// The duplicate finder's groups: one painted, virtualised list of group cards (one widget for
// thousands of cards, no widget per card or row). Each card shows its group's title and counts,
// a menu button, one row per shown copy (the select toggle, the name and the path with the search
// text highlighted, the path shortened in the middle with the whole path as its tool tip, a badge
// for a locked or last copy, a button that shows the copy in the file manager) and, for long
// groups, a footer that shows more or fewer rows.
//
// Cards are keyed by group id and laid out arithmetically from their row counts
// (DuplicateGroupRules::cardHeight); only the cards in view are painted. A new list of groups keeps
// the list's place: the card at the top of the view stays where it was when it is still listed.
// A change of selection repaints and lays out nothing.
//
// The list decides nothing: what a card and a row show comes from DuplicateGroupRules, and every
// action leaves as a signal (the window sends it to the model) except showing a copy in the file
// manager, which goes to the environment's file-manager hand-off. Its inputs are referenced, not
// copied: the groups, the selection and the shown counts must outlive the next `setGroups` /
// `setSelection`. The keyboard moves through the cards line by line: a card's title line with its
// menu button, one line per copy (its toggle, then its reveal button; the menu key opens the
// copy's menu) and the footer's buttons. Assistive technology sees each of these as an item of its
// own, a copy's toggle as a check box. GUI thread only.

#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ToolWindows/Duplicates/DuplicateGroupRules.h"
#include "ViewKit/ItemNumbers.h"
#include "ViewKit/ViewEnvironment.h"

class PaintedRowList;

class DuplicateGroupList : public QWidget {
    Q_OBJECT
public:
    // What a point of a card is.
    enum class Part { none, menu, showMore, showFewer, toggle, path, reveal };
    struct Hit {
        Part part = Part::none;
        int row = -1;  // for toggle, path and reveal: the row in display order
    };

    explicit DuplicateGroupList(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~DuplicateGroupList() override;

    // The groups listed, in order, with the trimmed search text and each card's row limit; lays
    // the cards out again and keeps the list's place.
    void setGroups(const std::vector<const DuplicateGroup*>& groups, const QString& query,
                   const std::map<std::string, int>& visibleFileCounts);
    // What the rows show: the selection, the folder searched (none without a result), the user's
    // folders the copies are judged by and whether a move runs. Repaints only.
    void setSelection(const std::set<std::string>& selected, const std::optional<std::string>& scope,
                      const UserFolders& folders, bool isMoving);

    int groupCount() const { return static_cast<int>(groups_.size()); }
    const DuplicateGroup& group(int index) const { return *groups_[static_cast<size_t>(index)]; }
    // The copies of card `index` in display order (matches first), and its paging.
    const std::vector<const DuplicateFile*>& displayFiles(int index) const;
    DuplicateGroupRules::Paging paging(int index) const;
    // The card's title as painted, and row `row`'s state.
    QString cardTitle(int index) const;
    DuplicateGroupRules::RowState rowState(int index, int row) const;

    // Where things are now, in this widget's coordinates (empty when off the list).
    QRectF cardRect(int index) const;
    QRectF partRect(int index, Part part, int row = -1) const;
    Hit hitAt(int index, const QPointF& pointInCard, double cardWidth) const;
    double scrollOffset() const;
    void scrollToOffset(double offset);
    // Cards painted by the last paint.
    int lastPaintedCount() const;
    // The rows widget (the one that paints), for events in tests.
    QWidget* canvas() const;

    // The menu open now (a group's menu or a row's context menu), if any.
    QMenu* openMenu() const { return menu_.data(); }
    // Opens card `index`'s group menu, or row `row`'s context menu, at `globalPosition`.
    void openGroupMenu(int index, const QPoint& globalPosition);
    void openRowMenu(int index, int row, const QPoint& globalPosition);

signals:
    void toggleRequested(const DuplicateFile& file, const DuplicateGroup& group);
    void keepRequested(const DuplicateFile& file, const DuplicateGroup& group);
    void smartSelectRequested(const DuplicateGroup& group);
    void clearRequested(const DuplicateGroup& group);
    // The card's row limit is to become `rowLimit`.
    void rowLimitRequested(const std::string& groupID, int rowLimit);

private:
    class Delegate;
    class Rows;
    friend class Delegate;
    friend class Rows;

    struct Card {
        std::vector<const DuplicateFile*> display;  // filled when first painted after setGroups
        bool ordered = false;
        int64_t selected = 0;
        uint64_t countedFor = 0;  // the selection generation `selected` was counted for
    };
    Card& card(int index) const;
    // The painted row list's region of a part of card `index`, and back: a copy's parts by the
    // copy's number, so that a held region stands for its copy, not for a row.
    int regionOf(int index, const Hit& hit) const;
    Hit hitOf(int index, int region) const;
    void activate(int index, const Hit& hit, const QPoint& globalPosition);
    void reveal(const DuplicateFile& file);
    void showMenu(QMenu* menu, const QPoint& globalPosition);

    ViewEnvironment environment_;
    std::unique_ptr<Delegate> delegate_;
    Rows* rows_ = nullptr;
    QPointer<QMenu> menu_;

    std::vector<const DuplicateGroup*> groups_;
    std::vector<DuplicateGroupRules::Paging> paging_;
    QString query_;
    mutable std::vector<Card> cards_;
    const std::set<std::string>* selected_ = nullptr;
    // Advanced by every `setSelection`, so each card counts its selected copies again when it is
    // next painted, and only then: a selection change costs the cards on screen.
    uint64_t selectionGeneration_ = 1;
    std::optional<std::string> scope_;
    UserFolders folders_;
    bool moving_ = false;
    mutable ItemNumbers copyNumbers_;  // by copy path, for the list's life
};
