#pragma once
// The group cards of the developer cleanup window: one card per kind of generated folder that has
// folders in view, in the kinds' order. A card is headed by the kind's symbol, title, selected
// count and size and its "Select group" button; its folders follow one per row (selection mark,
// project and folder name, the path shortened in its middle, the size, and a button that shows
// the folder in the file manager); a card that holds more folders than it shows ends with a
// button that shows the next page. One widget paints every card and only the rows in view; the
// list scrolls.
//
// The list holds no state of the model: `setInputs` hands it the cards with the rows they show,
// a pointer to the selection it reads while painting, and the busy flags that disable its
// buttons. It reports presses as signals and changes nothing itself. A folder measured only in
// part shows a lock and cannot be selected; its reveal button still works. The keyboard moves
// through the rows (a card's group button, a folder's selection and reveal buttons, a card's
// show-more button); assistive technology sees each as an item of its own, a folder's selection
// as a check box. GUI thread only.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ToolWindows/DevCleanup/DevCleanupViewRules.h"
#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "ViewKit/ViewEnvironment.h"

class PaintedRowList;

class DevCleanupGroupList : public QWidget {
    Q_OBJECT
public:
    struct Card {
        DevCleanupKind kind = DevCleanupKind::node;
        // The rows the card shows now (a page or more), in the result's order.
        std::vector<const DevCleanupItem*> items;
        size_t total = 0;     // folders of the kind in view
        size_t eligible = 0;  // of them, the ones that can be selected
        size_t selected = 0;  // of those, the ones selected
        int64_t bytes = 0;    // of every folder of the kind in view
    };
    struct Inputs {
        // Holds the folders `items` point into.
        std::shared_ptr<const DevCleanupResult> result;
        std::vector<Card> cards;
        // Read while painting; must outlive the next setInputs. Null: nothing selected.
        const std::set<std::string>* selected = nullptr;
        DevCleanupViewRules::Activity activity;
    };

    // Regions of a row, as the painted list reports them.
    static constexpr int kToggleRegion = 0;  // a row's selection button: the row but its other parts
    static constexpr int kRevealRegion = 1;
    static constexpr int kMarkRegion = 2;    // the warning of a folder measured in part (its help only)
    static constexpr int kGroupRegion = 3;   // a header's "Select group"
    static constexpr int kMoreRegion = 4;    // the show-more button

    // Row heights, gap included.
    static constexpr double kCardRadius = 13;
    static constexpr double kCardGap = 10;
    static constexpr double kEndGap = 5;

    explicit DevCleanupGroupList(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~DevCleanupGroupList() override;

    // Lays the rows out again only when the cards or the rows they show changed; otherwise only
    // repaints them.
    void setInputs(Inputs inputs);
    void scrollToTop();

    // The painted list and its row identifiers: "header:<kind>", "row:<path>", "more:<kind>",
    // "gap:<kind>"; the kind as its title.
    PaintedRowList* list() const;
    static std::string headerID(DevCleanupKind kind);
    static std::string rowID(const std::string& path);
    static std::string moreID(DevCleanupKind kind);
    // Where a region of a row lies now, in the list's coordinates; empty when the row or the
    // region is not there.
    QRectF regionRect(const std::string& id, int region) const;
    // Whether the painted list takes a press on that region now.
    bool isRegionEnabled(const std::string& id, int region) const;
    QString toolTip(const std::string& id, int region) const;
    // The texts a header or a row shows, joined by " | " without the direction isolates around
    // names, for tests: title, subtitle, size, button; or project, folder, path, size, and the
    // symbol of the mark; or the show-more button's title.
    QString texts(const std::string& id) const;

signals:
    void rowToggled(const std::string& path);
    void groupToggled(DevCleanupKind kind);
    void moreRequested(DevCleanupKind kind);
    void revealRequested(const std::string& path);

private:
    class Delegate;
    std::unique_ptr<Delegate> delegate_;
    PaintedRowList* list_;
};
