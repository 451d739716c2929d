#pragma once
// The orbit map: a rounded card with the shown folder's children as a ring of slices around a
// centre disc and, beside or below it, a scrolling list of the same slices. The main window hands
// it OrbitMapInputs as one value (`setInputs`); the view keeps only transient state (the hover
// shared by ring and list, the opening sweep, the last ring selection, the centre's hover and
// the ring's keyboard focus) and sends every action out as a signal. Everything it decides comes
// from the widget-free rules (OrbitGeometry, OrbitRules, OrbitSearchFocus, OrbitViewState).
//
// The ring is one widget that hands OrbitRenderer the scene it stands in each frame (the bands,
// every slice, the labels and the centre are drawn there); labels and overlays take no hits, and
// only the circle of the ring's square does (its corners are dead). The list is a PaintedRowList. While a scan runs the ring and the list set no hover,
// folders cannot be opened or explored from the list, and files stay clickable.
//
// Motion follows MotionPreferences: the opening sweep, slice growth, hover lift, label fades,
// the centre's lean and cross-fade and the list's scrolls and row moves animate only while
// reduce motion is off, and frames are drawn only while something moves on screen.
// GUI thread only.

#include "Map/OrbitMap/OrbitRules.h"
#include "Map/OrbitMap/OrbitViewState.h"
#include "Map/SearchHighlightedName.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/NodeMenu.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewEnvironment.h"

#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class AnimationDriver;
class PaintedRowList;
class QPainter;

class OrbitMapView : public QWidget {
    Q_OBJECT
public:
    explicit OrbitMapView(ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~OrbitMapView() override;

    // The transient state is kept while the root's identifier stays; a new folder restarts the
    // opening sweep (hover and ring selection stay, a stale hover simply matches no slice).
    void setInputs(const OrbitMapInputs& inputs);
    // The same without copying the inputs (a search can hand over many matching paths).
    void setInputs(OrbitMapInputs&& inputs);
    const OrbitMapInputs& inputs() const { return inputs_; }

    // What the view shows now, for the main window, tests and benchmarks.
    const std::vector<OrbitItem>& items() const { return items_; }
    const std::vector<OrbitItem>& listedItems() const { return listed_; }
    const OrbitSearchFocus& searchFocus() const { return focus_; }
    OrbitGeometry::Layout layout() const { return layout_; }
    // The ring's d × d square and its centre, in the view's coordinates.
    QRectF ringSquare() const;
    const OrbitHover& hover() const { return hover_; }
    DiskNodePtr hoveredNode() const { return hover_.hoveredNode(items_); }
    DiskNodePtr centerNode() const;
    const RingSelection& ringSelection() const { return selection_; }
    bool isCenterHovering() const { return centerHovering_; }
    double revealProgress() const;
    bool ringFocused() const;
    // The ring holds the focus and it came from the keyboard: its focus ring shows.
    bool ringShowsFocus() const;
    OrbitCentreContent centreContent() const;
    // How far the centre has gone over to its latest content, 0 to 1: its title and caption
    // cross-fade while its size counts over.
    double centreChange() const;
    // The ring's context menu for the slice the ring reports hovered; empty otherwise.
    std::vector<NodeMenuItem> ringMenuItems() const;
    QString ringToolTip() const;
    bool isTicking() const;
    // The part of the ring (its widget's coordinates) the next frame repaints: what changed
    // since its last paint.
    QRegion ringChangedRegion() const;

    // The card's own fill, laid over what the card stands on.
    static ThemeColor cardFill() { return Theme::background().withOpacity(0.38); }

    QWidget* ringWidget() const;
    PaintedRowList* listWidget() const;

    // The pointer over the ring at `point`, in the ring square's coordinates (0, 0 at its top
    // left), and the pointer leaving the ring, as the ring's mouse handlers report them.
    void ringPointerAt(const QPointF& point);
    void ringPointerGone();
    // A click on the ring at `point` (ring square coordinates), an arrow key (−1 or +1).
    void ringClicked(const QPointF& point);
    // What a click at `point` would act on: the centre button, a slice (its id), or nothing.
    std::optional<std::string> ringTarget(const QPointF& point) const;
    // An arrow key steps the ring's keyboard slice to the next or previous slice (in the list's
    // order: while a search is active, the slices holding matches first): it is chosen
    // (the list follows) and, outside a scan, lifted and shown in the centre as a hover would,
    // but not inspected. Return or Space inspects it (`ringActivate`), the menu key opens its menu.
    void ringArrowKey(int step);
    void ringActivate();
    // The ring took the keyboard from a key (Tab, a shortcut): with no keyboard slice, the first
    // item of the list beside the ring becomes it (chosen, not lifted).
    void ringKeysArrived();
    // A right press on the ring at `point` (ring square coordinates), which opens the menu of the
    // slice there: the keys go to that slice (chosen, not lifted), as a click's would.
    void ringMenuPressed(const QPointF& point);
    // The slice the ring's keys act on now (OrbitViewRules::keyboardSlice); null for none.
    DiskNodePtr keyboardNode() const;

    // The highlighted one-line name of the shared map painting (MapPainting), kept here for the
    // callers that draw names the way the orbit list does.
    static std::pair<QString, std::vector<bool>> highlightedLine(const std::vector<HighlightRun>& runs,
                                                                 const QFont& font, double width);
    static void paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                                     double width, QPointF origin, const QColor& plain);

signals:
    void openRequested(const DiskNodePtr& node);
    void inspectRequested(const DiskNodePtr& node);
    void exploreRequested(const DiskNodePtr& node);
    void backRequested();
    // (node, true) when the node becomes the hovered one, (node, false) when it stops being it;
    // the old node's report always comes first.
    void hoverReported(const DiskNodePtr& node, bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Ring;
    class ItemList;
    class RowDelegate;
    friend class Ring;
    friend class ItemList;
    friend class RowDelegate;

    struct SliceMotion {
        DiskNodePtr node;
        AnimatedValue start;
        AnimatedValue end;
        AnimatedValue hover;
        AnimatedValue presence;
    };
    struct LabelMotion {
        AnimatedValue scale = AnimatedValue(1);
    };

    double now() const;
    bool reduceMotion() const { return reduceMotion_; }
    Animation motion(const Animation& animation) const { return animation.unlessReduced(reduceMotion_); }
    void setReduceMotion(bool reduce);
    void restartSweep();
    void updateSliceMotions(bool newRoot);
    void updateHoverMotions();
    // A label's fade-in, 0 to 1: it starts when the sweep passes the slice's middle `mid`.
    double labelRevealed(double mid, double at) const;
    void updateCentre();
    void setCenterHovering(bool hovering);
    void layoutChildren();
    void hoverChanged();
    void followRingSelection();
    void listHover(const std::string& id, bool hovering);
    void listClicked(const std::string& id, int region);
    void showMenu(const DiskNodePtr& node, const QPoint& globalPosition, bool namesNode);
    // The ring's menu for its keyboard slice, under the slice's middle.
    void showKeyboardMenu();
    // The ring lost the keyboard: a hover the keys set goes.
    void ringKeysLeft();
    NodeMenuServices menuServices();
    bool isAnimating() const;
    void refreshAnimation();

    ViewEnvironment environment_;
    ViewTimeline& timeline_;
    bool reduceMotion_ = false;

    OrbitMapInputs inputs_;
    std::string rootID_;
    std::vector<OrbitItem> items_;
    OrbitSearchFocus focus_;
    std::vector<OrbitItem> listed_;
    std::vector<OrbitItem> labels_;
    OrbitGeometry::Layout layout_;

    OrbitHover hover_;
    RingSelection selection_;
    // The hover is the keys' (an arrow set it), not the pointer's.
    bool keyHover_ = false;
    // The hover the side list last showed.
    std::optional<std::string> listHoveredID_;
    // The rows' hover tints, fading in and out by row.
    std::unordered_map<std::string, AnimatedValue> rowHover_;
    // Per row: the swatch's share arc, and the fade from the last spotlight or safe marking.
    struct RowMotion {
        AnimatedValue share;
        bool spotlit = false;
        bool safe = false;
        MapPaint background;
        MapStroke border;
        MapPaint fromBackground;
        MapStroke fromBorder;
        AnimatedValue marking = AnimatedValue(1);
        // The inputs that last listed the row.
        unsigned listed = 0;
    };
    std::unordered_map<std::string, RowMotion> rowMotions_;
    unsigned rowInputs_ = 0;
    // `ids` are the listed rows' identifiers, in their order.
    void updateRowMotions(bool newRoot, const std::vector<std::string>& ids);
    bool centerHovering_ = false;
    AnimatedValue reveal_;
    unsigned sweepGeneration_ = 0;
    // Raised whenever what the resting slices show may have changed.
    quint64 layerRevision_ = 0;
    // When the running sweep set out; far in the past when the ring was shown whole at once.
    double sweepStart_ = -1e9;
    AnimatedValue centreScale_ = AnimatedValue(1);
    AnimatedValue tiltX_;
    AnimatedValue tiltY_;
    // The centre's texts fade over to new ones; the old ones fade out meanwhile.
    OrbitCentreContent centreShown_;
    std::optional<OrbitCentreContent> centreLeaving_;
    AnimatedValue centreFade_ = AnimatedValue(1);
    // The centre's size line, counting over to the new size while the other texts fade.
    RollingText centreSize_;
    // What the centre followed last: it fades over only when the hover or the inspection moves.
    std::optional<std::string> centreHoveredID_;
    std::optional<std::string> centreInspectedID_;

    std::unordered_map<std::string, SliceMotion> slices_;
    // Slices no longer in the folder, fading out from where they were last drawn.
    std::vector<SliceMotion> departing_;
    std::unordered_map<std::string, LabelMotion> labelMotions_;

    Ring* ring_ = nullptr;
    AnimationDriver* driver_ = nullptr;
    ItemList* list_ = nullptr;
    std::unique_ptr<RowDelegate> rowDelegate_;
};
