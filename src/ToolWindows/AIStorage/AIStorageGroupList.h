#pragma once
// The tool cards of the AI storage window: one card per tool the search leaves, each a header
// (tool tile, name, total) over one row per location (selection button or mark, label and
// badges, path with the home folder as "~", size or status, and a reveal arrow or "Replace…").
// One widget paints every card in view and nothing else, so a card is laid out only when it
// scrolls into sight; no widget stands behind a row. The list shows what the window hands it
// (AIStorageViewRules decided each row) and reports clicks, and a row's context menu request,
// by the location's path. The keyboard moves from location to location (a line each: the
// selection button, then the reveal or "Replace…" button; the menu key opens the location's
// menu); assistive technology sees each location's buttons, texts and marks as items of their
// own, a selection button as a check box. GUI thread only.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ToolWindows/AIStorage/AIStorageViewRules.h"
#include "ViewKit/ViewEnvironment.h"

class PaintedRowList;

// One location row as the window decided it.
struct AIStorageCardRow {
    AIStorageLocation location;
    AIStorageViewRules::Row row;
    std::string displayPath;  // bytes; the home folder as "~"
};

// One tool's card.
struct AIStorageCard {
    std::string id;
    std::string name;
    std::string symbol;
    int64_t total = 0;  // of the rows shown
    std::vector<AIStorageCardRow> rows;
};

class AIStorageGroupList : public QWidget {
    Q_OBJECT
public:
    // The parts of a row that answer the pointer.
    enum class Part { body, mark, trailing, path, warning, nested };

    explicit AIStorageGroupList(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~AIStorageGroupList() override;

    void setCards(std::vector<AIStorageCard> cards);
    const std::vector<AIStorageCard>& cards() const { return cards_; }
    PaintedRowList* list() const { return list_; }

    // Where a part of location `path`'s row is drawn now, in this widget's coordinates; empty
    // when the row is not listed or has no such part.
    QRectF partRect(const std::string& path, Part part) const;
    // The help the part shows under the pointer.
    QString toolTip(const std::string& path, Part part) const;
    // A card's height: its header and its rows.
    static double cardHeight(size_t rows);

signals:
    void toggleRequested(const std::string& path);
    void revealRequested(const std::string& path);
    void replaceRequested(const std::string& path);
    // The row's context menu, at a global position.
    void menuRequested(const std::string& path, const QPoint& globalPosition);

private:
    class Delegate;
    std::vector<AIStorageCard> cards_;  // before the delegate, which paints from it
    std::unique_ptr<Delegate> delegate_;
    PaintedRowList* list_;
};
