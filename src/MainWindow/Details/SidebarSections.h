#pragma once
// Two collapsible groups of the recommendations sidebar. The recommendation group lists one
// kind of recommendation with check boxes bound to the window's shared selection and a header
// ring of how many are selected; the largest-files group lists the scan's largest files with a
// share bar each and reveals a file on click. Both take their inputs by const reference, hold
// only the row under the pointer, and report through signals: the owner writes the selection
// and the expanded flag back, previews the hovered item on the map and opens the inspector.
// GUI thread only.

#include "DiskMap/DiskMapState.h"
#include "MainWindow/Details/SidebarRules.h"
#include "ViewKit/SheetParts.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"
#include "ViewKit/ViewEnvironment.h"

#include <set>
#include <vector>

class FileManagerHandOff;
class QCheckBox;
class QVBoxLayout;

// The fonts the two groups draw their texts in, to prepare them ahead (ViewFonts::prepare).
std::vector<FontStyle> sidebarSectionFonts();

// The header's selection ring: a faint track and the selected fraction from the top, clockwise.
class SelectionRing : public QWidget {
    Q_OBJECT
public:
    explicit SelectionRing(QWidget* parent = nullptr);
    // Lets the arc move to a new fraction over 0.24 s (at once under reduce motion).
    void setEnvironment(const ViewEnvironment& environment);
    void setRing(double fraction, const ThemeColor& colour);
    double fraction() const { return fraction_; }
    // The fraction as drawn now.
    double shownFraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    ThemeColor colour_ = Theme::reclaim();
    MotionValues* motion_ = nullptr;
};

// A group header's disclosure chevron: pointing down while the group is open, turned a quarter
// towards the trailing side while it is closed; it turns with the group's 0.2 s opening.
class DisclosureChevron : public SymbolIcon {
    Q_OBJECT
public:
    explicit DisclosureChevron(const ViewEnvironment& environment, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    // The turn drawn now, in degrees towards the trailing side (0 open, 90 closed).
    double turn() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MotionValues* motion_;
};

// The rows under a group header. They open by growing from no height to their own and close
// by shrinking back (over 0.2 s, at once under reduce motion); closing rows stay drawn, without
// answering the pointer, until the stack has shrunk.
class RowStack : public QWidget {
    Q_OBJECT
public:
    explicit RowStack(const ViewEnvironment& environment, QWidget* parent = nullptr);
    QVBoxLayout* rows() const { return rows_; }
    void setOpen(bool open);
    // Takes `widgets` out of service: kept while the stack closes, deleted once it is closed.
    void letGo(const std::vector<QWidget*>& widgets);
    // How far open, from 0 to 1, now.
    double openness() const;

private:
    void apply();

    QVBoxLayout* rows_;
    MotionValues* motion_;
    std::vector<QWidget*> leaving_;
    bool open_ = true;
};

class RecommendationSection : public QWidget {
    Q_OBJECT
public:
    explicit RecommendationSection(ViewEnvironment environment = {}, QWidget* parent = nullptr);

    void setInputs(const QString& title, int64_t bytes, RecommendationKind kind,
                   const std::vector<Recommendation>& items, const std::set<std::string>& selectedIDs,
                   bool isExpanded);
    // From the model's slices: the recommendations of `kind` in list order, titled by the kind;
    // `bytes` is the kind's footprint total.
    void setInputs(RecommendationKind kind, int64_t bytes, const DiskMapState::Map& map,
                   const DiskMapState::Selection& selection, bool isExpanded);

    const std::optional<std::string>& hoveredID() const { return hover_.hovered(); }
    // For tests and the gallery: the parts the user clicks.
    QWidget* header() const { return header_; }
    QCheckBox* checkBox(const std::string& id) const;
    HoverRow* row(const std::string& id) const;
    QString selectionText() const;
    double ringFraction() const;

    // The header was clicked: ends a hover on one of the rows, then flips the expanded flag.
    void toggleExpanded();

signals:
    // The whole selection with this group's one change applied; ids of other groups untouched.
    void selectedIDsChanged(const std::set<std::string>& selectedIDs);
    void expandedChanged(bool isExpanded);
    void inspectRequested(const Recommendation& item);
    void hoverChanged(const Recommendation& item, bool isHovering);

private:
    struct Row {
        std::string id;
        HoverRow* widget = nullptr;
        QCheckBox* checkBox = nullptr;
        TextLine* title = nullptr;
        TextLine* subtitle = nullptr;
        TextLine* size = nullptr;
        SymbolIcon* chevron = nullptr;
        QWidget* selectionBar = nullptr;  // at the leading edge while the row is selected
        bool wasSelected = false;
    };
    void rebuildRows();
    Row makeRow();
    void showItem(Row& row, const Recommendation& recommendation);
    void refreshStates();
    void setChecked(const std::string& id, bool checked);
    // The pointer entered the row `id` or left it.
    void rowHovered(const std::string& id, bool entered);
    void rowClicked(const std::string& id);
    const Recommendation* item(const std::string& id) const;
    ThemeColor groupColour() const;

    ViewEnvironment environment_;
    QString title_;
    int64_t bytes_ = 0;
    RecommendationKind kind_ = RecommendationKind::safe;
    std::vector<Recommendation> items_;
    std::set<std::string> selectedIDs_;
    bool isExpanded_ = true;
    SidebarRules::RowHover hover_;

    HoverRow* header_;
    SelectionRing* ring_;
    Pill* pill_;
    TextLine* count_;
    TextLine* size_;
    DisclosureChevron* disclosure_;
    RowStack* rowStack_;
    std::vector<Row> rows_;
};

// A thin bar under a row that compares its size with the largest of the list.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    explicit ShareBar(QWidget* parent = nullptr);
    // Lets a new share move there over 0.22 s (at once under reduce motion).
    void setEnvironment(const ViewEnvironment& environment);
    void setShare(double share, bool hovered);
    // The next share shows at once (the row now shows another file).
    void restart();
    double share() const { return share_; }
    // The share as drawn now.
    double shownShare() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
    bool hovered_ = false;
    MotionValues* motion_ = nullptr;
};

class LargeFileSection : public QWidget {
    Q_OBJECT
public:
    LargeFileSection(FileManagerHandOff& fileManager, ViewEnvironment environment = {}, QWidget* parent = nullptr);

    void setInputs(const std::vector<LargeFile>& files, bool isPartial, bool isExpanded);
    // From the model's slices: the finished map's largest files, or while no finished map is
    // shown, those of the running scan's preview (then the list is partial).
    void setInputs(const DiskMapState::Map& map, const DiskMapState::ScanActivity& activity, bool isExpanded);

    const std::optional<std::string>& hoveredPath() const { return hover_.hovered(); }
    QWidget* header() const { return header_; }
    HoverRow* row(const std::string& path) const;
    // How far the row's trailing arrow is moved towards the trailing side now, in points.
    double arrowNudge(const std::string& path) const;
    QString titleText() const;
    double share(const std::string& path) const;
    void toggleExpanded();
    // The row menu's two actions.
    void copyPath(const std::string& path);
    void revealFile(const std::string& path);

signals:
    void expandedChanged(bool isExpanded);
    void hoverChanged(const LargeFile& file, bool isHovering);

private:
    struct Row {
        std::string id;  // the file's path
        HoverRow* widget = nullptr;
        SymbolIcon* icon = nullptr;
        TextLine* name = nullptr;
        TextLine* path = nullptr;
        SymbolIcon* arrow = nullptr;
        ShareBar* bar = nullptr;
        MotionValues* motion = nullptr;  // the arrow's nudge
        TextLine* size = nullptr;
    };
    void rebuildRows();
    Row makeRow();
    void showFile(Row& row, const std::string& path);
    void refreshStates();
    void rowHovered(const std::string& path, bool entered);
    void rowClicked(const std::string& path);
    const LargeFile* file(const std::string& path) const;

    FileManagerHandOff& fileManager_;
    ViewEnvironment environment_;
    std::vector<LargeFile> files_;
    bool isPartial_ = false;
    bool isExpanded_ = true;
    SidebarRules::RowHover hover_;

    HoverRow* header_;
    TextLine* title_;
    TextLine* count_;
    DisclosureChevron* disclosure_;
    RowStack* rowStack_;
    std::vector<Row> rows_;
};
