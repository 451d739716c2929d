/*
 * Joins the ring of slices, the row list and the centre text of one folder into a widget whose
 * parts share a hover and a selection. Data enters through setInputs, which derives slices, search
 * focus, listed rows and labels from the folder and then retargets the motions that carry the old
 * picture into the new one. Pointer, key and row events change the hover or the selection, and a
 * changed hover runs through hoverChanged, which updates slices, labels, centre and rows together.
 * Layout fixes the diameter that hit tests and the centre text use. The ring and the list read
 * this view's state as they draw, and the animation driver asks isAnimating whether frames are
 * needed.
 */
#include "Map/OrbitMap/OrbitMapViewParts.h"

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/Theme.h"
#include "Map/MapPaintColors.h"
#include "Map/MapTexts.h"
#include "Map/SearchHighlightedName.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "Map/OpenedFolderSpeech.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <tuple>

using namespace OrbitMapViewParts;

// The row delegate is built in the initialiser list because the list below takes it by reference.
// Both child widgets also get a reference to this view and read its state.
OrbitMapView::OrbitMapView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()),
      hover_([this](const DiskNodePtr& node, bool hovering) { emit hoverReported(node, hovering); }),
      rowDelegate_(std::make_unique<RowDelegate>(*this)) {
    // The root is never left null: an empty node stands in until the first inputs, and setInputs
    // puts one in for a null root, so the code here dereferences it unchecked.
    inputs_.root = std::make_shared<const DiskNode>();
    ring_ = new Ring(*this);
    list_ = new ItemList(*this, *rowDelegate_);
    // The list paints before the ring: with new inputs the window's thread draws the rows while
    // the ring's resting picture is still being drawn on the pool. They share no hit area (the
    // ring's bleed over the column's header in the stacked layout takes no clicks of the list).
    list_->lower();
    driver_ = new AnimationDriver(ring_, [this] { return isAnimating(); });
    driver_->setRepaint([this] { ring_->updateChanged(); });
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) { setReduceMotion(reduce); });
    PaintedRowList* rows = list_->rows();
    connect(rows, &PaintedRowList::rowHovered, this,
            [this](const std::string& id, bool hovering) { listHover(id, hovering); });
    connect(rows, &PaintedRowList::rowClicked, this,
            [this](const std::string& id, int region) { listClicked(id, region); });
    connect(rows, &PaintedRowList::rowContextMenuRequested, this,
            [this](const std::string& id, const QPoint& global) {
                // The row is looked up again by identifier, since the list deals in identifiers
                // and the request may name a row that is no longer listed; then no menu opens.
                if (const OrbitItem* item = orbitItemWithID(listed_, id)) showMenu(item->node, global, false);
            });
    // Low enough for the canvas of the shortest main window, both banners open.
    setMinimumSize(120, 60);
}

// The children are deleted by hand because QWidget's own destructor would delete them only after
// this class's members, which they read, had been destroyed.
OrbitMapView::~OrbitMapView() {
    // The children read this view's state (and the list its row delegate) until they are gone.
    delete list_;
    delete ring_;
}

double OrbitMapView::now() const {
    return timeline_.now();
}

QWidget* OrbitMapView::ringWidget() const {
    return ring_;
}

PaintedRowList* OrbitMapView::listWidget() const {
    return list_->rows();
}

// Takes a copy and hands it to the moving overload, so the caller's inputs stay untouched and the
// work is done in one place.
void OrbitMapView::setInputs(const OrbitMapInputs& inputs) {
    setInputs(OrbitMapInputs(inputs));
}

// Results are computed into locals first, because the scan start, the opened folder and the
// leaving rows are judged against the old state. Once `inputs` has been moved into inputs_ it must
// not be read again; from there on the members are replaced, then the motions, and last the rows.
void OrbitMapView::setInputs(OrbitMapInputs&& inputs) {
    const bool scanStarted = inputs.isScanning && !inputs_.isScanning;
    if (!inputs.root) inputs.root = std::make_shared<const DiskNode>();
    const std::string rootID = inputs.root->id();
    const bool newRoot = rootID != rootID_;
    // The folder is said before the rows change, so that the row the focus goes to follows it.
    const bool opened = OpenedFolderSpeech::sayIfOpened(this, inputs_.root.get(), inputs.root.get());
    // Slices come first, as the search focus is worked out over them, and the listed order needs
    // both.
    std::vector<OrbitItem> items = OrbitGeometry::items(*inputs.root);
    OrbitSearchFocus focus = OrbitSearchFocus::compute(*inputs.root, inputs.searchText, inputs.matchingPaths,
                                                       inputs.focusedMatchPath, items);
    std::vector<OrbitItem> listed = OrbitListOrder::listedItems(items, focus);
    std::vector<std::string> ids;
    ids.reserve(listed.size());
    for (const OrbitItem& item : listed)
        ids.push_back(item.id());
    // Within a folder, rows that leave the list fade out where they stood: their picture is
    // taken while they are still drawn.
    const Animation rowMoves = newRoot ? Animation::none() : motion(kRowMoves);
    // Compares with the rows the list still shows, so an unchanged list takes no picture. This has
    // to come before setRows, which replaces those rows.
    if (rowMoves.kind != Animation::Kind::none && ids != list_->rows()->rows()) list_->rows()->holdLeavingRows();
    inputs_ = std::move(inputs);
    ++layerRevision_;
    // Keeps the identifier of the folder being left, which the focus step below looks for among
    // the new rows.
    const std::string leftRootID = std::exchange(rootID_, rootID);
    items_ = std::move(items);
    focus_ = std::move(focus);
    listed_ = std::move(listed);
    labels_ = OrbitGeometry::labelCandidates(items_);
    ring_->itemsChanged();
    // While a scan runs, ringPointerAt and ringPointerGone return before touching the hover, so
    // one left from before the scan would not be cleared by the pointer.
    if (scanStarted) hover_.reset(items_);
    updateSliceMotions(newRoot);
    // The sweep restarts only for another folder; new inputs for the same folder move the slices
    // that are there.
    if (newRoot) restartSweep();
    ring_->startRestingPicture();

    // The rows' fades first: the list asks for frames as it takes the new rows.
    updateRowMotions(newRoot, ids);
    PaintedRowList* rows = list_->rows();
    rows->setRows(std::move(ids), rowMoves);
    list_->relayout();
    if (opened) {
        // The keys go on to the folder they leave where it is listed (back in a parent folder),
        // else to the new folder's first slice.
        const std::string& left = leftRootID;
        // The body of the left folder's row is tried first, and a false result sends the focus to
        // the first row. The check for an empty list protects the call to front().
        if (rows->hasFocus() && !listed_.empty() && !rows->focusControl(left, PaintedRowDelegate::kBodyRegion))
            rows->focusControl(listed_.front().id(), PaintedRowDelegate::kBodyRegion);
        if (ring_->hasFocus())
            if (const DiskNodePtr node = keyboardNode()) AccessibleItems::notifyFocus(ring_, QString::fromStdString(node->id()), -1);
    }

    AccessibleNames::setName(
        ring_, QStringLiteral("Orbit map, ") + QString::number(items_.size()) + QStringLiteral(" items"));
    // The arrows only choose a slice (inspecting opens a sheet, which would take the keys).
    AccessibleNames::setDescription(ring_, QStringLiteral("Use arrow keys to move between slices and Return to inspect one"));
    // Called even if the hover is the same: slice and label motions were just rebuilt and need
    // their hover targets, and the centre text may have new figures.
    hoverChanged();
    // New inputs may change any part of the ring, not only what a hover moves.
    ring_->update();
}

// Matches the new slices with the running motions by identifier. A slice found in both keeps its
// motion and gets new targets, a new one starts at its final span, and one that is gone moves to
// departing_. Expects items_ and labels_ to hold the new values already.
void OrbitMapView::updateSliceMotions(bool newRoot) {
    const double at = now();
    // In another folder nothing carries over, so no slice of the old one glides or fades into the
    // new ring.
    if (newRoot) {
        slices_.clear();
        departing_.clear();
        labelMotions_.clear();
    }
    std::unordered_map<std::string, SliceMotion> next;
    next.reserve(items_.size());
    for (const OrbitItem& item : items_) {
        std::string id = item.id();
        auto found = slices_.find(id);
        if (found != slices_.end()) {
            // The motion is moved out and its entry erased, so that slices_ holds just the
            // vanished slices once the loop ends.
            SliceMotion motionOf = std::move(found->second);
            slices_.erase(found);
            motionOf.node = item.node;
            motionOf.start.setTarget(item.start, motion(kSliceSpan), at);
            motionOf.end.setTarget(item.end, motion(kSliceSpan), at);
            next.emplace(std::move(id), std::move(motionOf));
            continue;
        }
        // The last value is the presence. In a new folder it starts at 1, leaving the opening to
        // the sweep; within a folder it starts at 0 and the slice fades in at its place.
        SliceMotion fresh{item.node, AnimatedValue(item.start), AnimatedValue(item.end), AnimatedValue(0),
                          AnimatedValue(newRoot ? 1.0 : 0.0)};
        fresh.presence.setTarget(1, motion(kSliceInsertion), at);
        next.emplace(std::move(id), std::move(fresh));
    }
    // What is left has gone from the folder: it fades out where it was.
    std::erase_if(departing_, [at](const SliceMotion& m) { return !m.presence.isAnimating(at); });
    // With reduced motion the vanished slices are not kept for a fade: they go with the old map
    // when it is replaced below.
    if (!reduceMotion_) {
        for (auto& [id, gone] : slices_) {
            gone.presence.setTarget(0, kSliceInsertion, at);
            departing_.push_back(std::move(gone));
        }
    }
    slices_ = std::move(next);

    // Labels are rebuilt from the current candidates. One that stays keeps its scale motion, so
    // new inputs do not break off a running hover; the others are dropped.
    std::unordered_map<std::string, LabelMotion> labels;
    for (const OrbitItem& item : labels_) {
        const std::string id = item.id();
        const auto found = labelMotions_.find(id);
        labels.emplace(id, found != labelMotions_.end() ? found->second : LabelMotion{});
    }
    labelMotions_ = std::move(labels);
}

// `ids` must run parallel to listed_: entry i is the identifier of slice i. The pass number marks
// the rows met this time, so the closing sweep can drop those that still carry an older number.
void OrbitMapView::updateRowMotions(bool newRoot, const std::vector<std::string>& ids) {
    const double at = now();
    if (newRoot) rowMotions_.clear();
    const unsigned pass = ++rowInputs_;
    rowMotions_.reserve(listed_.size());
    for (size_t i = 0; i < listed_.size(); ++i) {
        // The look without hover: hover has a fade of its own.
        const OrbitRowLook look = OrbitRules::rowMarking(listed_[i], inputs_, focus_, std::nullopt);
        const auto [found, fresh] = rowMotions_.try_emplace(ids[i]);
        RowMotion& m = found->second;
        m.listed = pass;
        // A row seen for the first time shows its share at once; a known row moves from its old
        // share to the new one.
        if (fresh) {
            m.share.jumpTo(look.share);
        } else {
            m.share.setTarget(look.share, motion(kRowShare), at);
            const bool spotlightChanged = m.spotlit != look.emphasis.spotlit;
            const bool safeChanged = m.safe != look.emphasis.safe;
            // Background and border still hold the previous look here, as they are overwritten
            // only after this block. They are saved as the start of a blend that runs from 0 to 1.
            // If both markings changed, the spotlight's timing is used.
            if ((spotlightChanged || safeChanged) && !reduceMotion_) {
                m.fromBackground = m.background;
                m.fromBorder = m.border;
                m.marking.jumpTo(0);
                m.marking.setTarget(1, spotlightChanged ? kRowSpotlight : kRowSafeMarking, at);
            }
        }
        m.spotlit = look.emphasis.spotlit;
        m.safe = look.emphasis.safe;
        m.background = look.background;
        m.border = look.border;
    }
    // Rows no longer listed are forgotten.
    std::erase_if(rowMotions_, [pass](const auto& entry) { return entry.second.listed != pass; });
}

// Hides the ring, waits kSweepDelay and then opens it. The generation number lets a later call
// cancel an earlier one: if a second call comes during the wait, the first callback carries 1,
// finds 2 and does nothing.
void OrbitMapView::restartSweep() {
    const unsigned generation = ++sweepGeneration_;
    if (reduceMotion_) {
        reveal_.jumpTo(1);
        // A start far in the past makes the sweep count as long finished, so labels are fully
        // shown and isAnimating's last test on the elapsed time is false.
        sweepStart_ = -1e9;
        return;
    }
    reveal_.jumpTo(0);
    // A start far in the future marks the sweep as pending. The elapsed time is negative, so
    // isAnimating stays true through the delay; the callback sets the real start.
    sweepStart_ = 1e9;
    timeline_.postAfter(this, kSweepDelay, [this, generation] {
        if (generation != sweepGeneration_) return;
        sweepStart_ = now();
        reveal_.setTarget(1, motion(Animation::house(kSweepDuration)), sweepStart_);
        refreshAnimation();
    });
}

// The opened part of the turn, held between 0 and 1. Hit tests use it too, so a slice the sweep
// has not reached can be neither hovered nor clicked.
double OrbitMapView::revealProgress() const {
    return std::clamp(reveal_.valueAt(now()), 0.0, 1.0);
}

// Switching reduced motion off changes just the later motions. Switching it on ends the running
// ones, by jumping each value to its target and dropping what was fading out.
void OrbitMapView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    ++layerRevision_;
    if (!reduce) return;
    // Everything comes to rest at once.
    reveal_.jumpTo(1);
    sweepStart_ = -1e9;
    for (auto& [id, m] : slices_) {
        m.start.jumpTo(m.start.target());
        m.end.jumpTo(m.end.target());
        m.presence.jumpTo(1);
    }
    departing_.clear();
    // Runs before the jumps below, because it sets the hover, label, tilt and centre targets they
    // jump to, and centreShown_, from which the size text is rebuilt.
    hoverChanged();
    for (auto& [id, m] : slices_)
        m.hover.jumpTo(m.hover.target());
    for (auto& [id, m] : labelMotions_)
        m.scale.jumpTo(m.scale.target());
    centreScale_.jumpTo(centreScale_.target());
    tiltX_.jumpTo(tiltX_.target());
    tiltY_.jumpTo(tiltY_.target());
    centreLeaving_.reset();
    centreFade_.jumpTo(1);
    centreSize_ = RollingText(centreShown_.sizeText);
    ring_->update();
}

// How far a label has faded in at time `at`, where `mid` is the fraction of the turn the sweep
// must pass first. Before that it is 0; afterwards the fade's age is counted from the moment of
// passing, so labels appear one after another around the ring.
double OrbitMapView::labelRevealed(double mid, double at) const {
    if (reveal_.valueAt(at) < mid) return 0;
    // Once the sweep and one label fade have both run their length, even a label at the very end
    // of the turn is complete, and the search can be skipped.
    if (reduceMotion_ || at - sweepStart_ >= kSweepDuration + kLabelReveal.duration) return 1;
    // The moment the sweep passed `mid`, found by halving (the sweep only grows).
    double low = sweepStart_;
    double high = at;
    // The sweep is at or past `mid` at `high` throughout, and `low` moves up only to moments
    // before that. Each step halves the interval, so 24 steps narrow it about 16.8 million times.
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (reveal_.valueAt(middle) >= mid ? high : low) = middle;
    }
    return kLabelReveal.curve((at - high) / kLabelReveal.duration);
}

// With nothing hovered, the empty optional equals no identifier, so slices head back to 0 and
// labels to scale 1. Under reduced motion the hovered label is not enlarged either.
void OrbitMapView::updateHoverMotions() {
    const double at = now();
    const std::optional<std::string>& hovered = hover_.hoveredID();
    for (auto& [id, m] : slices_)
        m.hover.setTarget(hovered == id ? 1.0 : 0.0, motion(kSliceHover), at);
    for (auto& [id, m] : labelMotions_)
        m.scale.setTarget(hovered == id && !reduceMotion_ ? 1.07 : 1.0, motion(kLabelHover), at);
}

DiskNodePtr OrbitMapView::centerNode() const {
    return OrbitViewRules::centerNode(items_, hover_.hoveredID(), inputs_.emphasis.inspectedNodeID);
}

// Progress of the centre's change from the old text to the new; 1 when no old text is leaving.
double OrbitMapView::centreChange() const {
    return centreLeaving_ ? std::clamp(centreFade_.valueAt(now()), 0.0, 1.0) : 1.0;
}

OrbitCentreContent OrbitMapView::centreContent() const {
    return OrbitRules::centreContent(inputs_, items_.size(), centerNode(), layout_.diameter);
}

// Brings the centre text, its size figure and its tilt up to date. The old text fades out only if
// the hover or the inspected node changed, the texts differ, motion is allowed and a size was
// shown before; otherwise the new text appears at once.
void OrbitMapView::updateCentre() {
    const double at = now();
    const OrbitCentreContent next = centreContent();
    // Must be compared before the two members are overwritten just below, or no change would ever
    // be seen.
    const bool followed =
        centreHoveredID_ != hover_.hoveredID() || centreInspectedID_ != inputs_.emphasis.inspectedNodeID;
    centreHoveredID_ = hover_.hoveredID();
    centreInspectedID_ = inputs_.emphasis.inspectedNodeID;
    const bool changes =
        followed && !sameTexts(next, centreShown_) && !reduceMotion_ && !centreShown_.sizeText.isEmpty();
    // A change that does not qualify leaves a running fade alone, so a scan's new figures arriving
    // halfway through do not cut it short.
    if (changes) {
        centreLeaving_ = centreShown_;
        centreFade_.jumpTo(0);
        centreFade_.setTarget(1, kCentreFade, at);
    } else if (reduceMotion_) {
        centreLeaving_.reset();
        centreFade_.jumpTo(1);
    }
    ring_->centreChanged();
    // The size counts over with the fade; other changes (a scan measuring on) show at once.
    centreSize_.setText(next.sizeText, changes ? kCentreFade : Animation::none(), at);
    centreShown_ = next;
    OrbitViewRules::Tilt tilt =
        OrbitViewRules::centerTilt(items_, hover_.hoveredID(), inputs_.emphasis.inspectedNodeID);
    // A default tilt becomes the target, so the centre stays level under reduced motion.
    if (reduceMotion_) tilt = {};
    tiltX_.setTarget(tilt.x, motion(kCentreTilt), at);
    tiltY_.setTarget(tilt.y, motion(kCentreTilt), at);
}

// The common path after a hover change, also used when inputs change or motion is reduced.
// listHoveredID_ remembers the hover the rows last showed, so it is compared with the new one
// first and replaced only after the fades are set.
void OrbitMapView::hoverChanged() {
    updateHoverMotions();
    ring_->startHoverParts();
    updateCentre();
    // Only the rows that gained or lost the hover look different.
    std::vector<std::string> changed;
    if (listHoveredID_) changed.push_back(*listHoveredID_);
    if (hover_.hoveredID()) changed.push_back(*hover_.hoveredID());
    if (listHoveredID_ != hover_.hoveredID()) {
        const double at = now();
        // Fades that have come to rest at 0 are dropped, so the map does not grow with the rows
        // the pointer has crossed. The row now losing the hover is kept, because its target is
        // still 1 at this point.
        std::erase_if(rowHover_, [at](const auto& entry) {
            return !entry.second.isAnimating(at) && entry.second.target() == 0;
        });
        if (listHoveredID_) rowHover_[*listHoveredID_].setTarget(0, motion(kRowHover), at);
        if (hover_.hoveredID()) rowHover_[*hover_.hoveredID()].setTarget(1, motion(kRowHover), at);
    }
    listHoveredID_ = hover_.hoveredID();
    list_->rows()->rowsChanged(changed);
    ring_->updateChanged();
    refreshAnimation();
}

bool OrbitMapView::ringFocused() const {
    return ring_->hasFocus();
}

bool OrbitMapView::ringShowsFocus() const {
    return FocusRing::shows(ring_);
}

// Returns early when nothing changed, as it is called for each pointer position and should not
// restart the scale or repaint the centre.
void OrbitMapView::setCenterHovering(bool hovering) {
    if (hovering == centerHovering_) return;
    centerHovering_ = hovering;
    centreScale_.setTarget(hovering && !reduceMotion_ ? OrbitRules::kCentreHoverScale : 1.0, motion(kCentreButtonHover), now());
    ring_->setCursor(hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ring_->centreChanged();
    ring_->updateChanged();
    refreshAnimation();
}

// Expects `point` in the coordinates of the ring's square. The centre button is handled before the
// scan check, so it responds during a scan while the slices do not.
void OrbitMapView::ringPointerAt(const QPointF& point) {
    setCenterHovering(ring_->inCentreButton(point));
    if (inputs_.isScanning) return;
    // The pointer now owns the hover, so ringKeysLeft will not clear it when the focus goes.
    keyHover_ = false;
    DiskNodePtr node;
    if (ring_->inCircle(point)) {
        if (const OrbitItem* item = OrbitGeometry::itemAt(items_, point, layout_.diameter, revealProgress()))
            node = item->node;
    }
    const auto before = hover_.hoveredID();
    const auto sourceBefore = hover_.source();
    hover_.setHoveredNode(node, OrbitHover::Source::ring, items_);
    // The source counts as well as the slice: moving from a row to the same slice on the ring
    // keeps the identifier, yet ringMenuItems answers only for a hover from the ring.
    if (hover_.hoveredID() != before || hover_.source() != sourceBefore) hoverChanged();
}

void OrbitMapView::ringPointerGone() {
    setCenterHovering(false);
    if (inputs_.isScanning) return;
    const auto before = hover_.hoveredID();
    hover_.setHoveredNode(nullptr, OrbitHover::Source::ring, items_);
    if (hover_.hoveredID() != before) hoverChanged();
}

// The centre button is tested before the slices. A click outside the circle, or where the hit test
// finds no slice, does nothing.
void OrbitMapView::ringClicked(const QPointF& point) {
    if (!ring_->inCircle(point)) return;
    if (ring_->inCentreButton(point)) {
        emit backRequested();
        return;
    }
    const OrbitItem* item = OrbitGeometry::itemAt(items_, point, layout_.diameter, revealProgress());
    if (!item) return;
    // Copies the shared pointer, since `item` points into items_, which setInputs replaces if it
    // is called in answer to the signal.
    const DiskNodePtr node = item->node;
    selection_.choose(node->id(), true);
    followRingSelection();
    emit openRequested(node);
}

// Names what lies under the point: a slice's identifier, "#centre" for the button, or nothing.
std::optional<std::string> OrbitMapView::ringTarget(const QPointF& point) const {
    if (!ring_->inCircle(point)) return std::nullopt;
    if (ring_->inCentreButton(point)) return std::string("#centre");
    const OrbitItem* item = OrbitGeometry::itemAt(items_, point, layout_.diameter, revealProgress());
    if (!item) return std::nullopt;
    return item->node->id();
}

// Worked out anew on each call from the selection and the inspected node; null when that gives no
// slice of the current folder.
DiskNodePtr OrbitMapView::keyboardNode() const {
    const std::optional<std::string> id =
        OrbitViewRules::keyboardSlice(items_, selection_.id, inputs_.emphasis.inspectedNodeID);
    const OrbitItem* item = orbitItemWithID(items_, id);
    return item ? item->node : nullptr;
}

// Moves the selection by `step` and scrolls the list to it. During a scan the hover stays as it
// is; otherwise it follows the keys, so the ring and the centre show the chosen slice.
void OrbitMapView::ringArrowKey(int step) {
    const std::optional<std::string> from =
        OrbitViewRules::keyboardSlice(items_, selection_.id, inputs_.emphasis.inspectedNodeID);
    // The keys go through the items in the order the list beside the ring reads them: ring order,
    // or while a search is active its slices holding matches first.
    const std::vector<OrbitItem>& order = focus_.active ? listed_ : items_;
    const std::optional<size_t> index = OrbitViewRules::arrowKeyStep(order, from, step, ringFocused());
    if (!index) return;
    const DiskNodePtr node = order[*index].node;
    selection_.choose(node->id(), false);
    followRingSelection();
    if (!inputs_.isScanning) {
        const auto before = hover_.hoveredID();
        hover_.setHoveredNode(node, OrbitHover::Source::ring, items_);
        // Marks the hover as set by the keys, so that ringKeysLeft may take it back.
        keyHover_ = true;
        if (hover_.hoveredID() != before) hoverChanged();
    }
    ring_->update();
    AccessibleItems::notifyFocus(ring_, QString::fromStdString(node->id()), -1);
}

// Gives the keys a starting point when the ring gains the focus: the first listed slice, unless a
// slice already stands for them.
void OrbitMapView::ringKeysArrived() {
    if (keyboardNode() || listed_.empty()) return;
    selection_.choose(listed_.front().id(), false);
    followRingSelection();
}

// Selects the slice under the press without opening it. On the centre button the target is
// "#centre", which matches no slice, so the selection stays.
void OrbitMapView::ringMenuPressed(const QPointF& point) {
    const std::optional<std::string> target = ringTarget(point);
    const OrbitItem* item = orbitItemWithID(items_, target);
    if (!item) return;
    selection_.choose(item->node->id(), false);
    ring_->update();
    if (ring_->hasFocus()) AccessibleItems::notifyFocus(ring_, QString::fromStdString(item->node->id()), -1);
}

void OrbitMapView::ringActivate() {
    if (const DiskNodePtr node = keyboardNode()) emit inspectRequested(node);
}

// The flag is cleared in any case, but the hover goes only if the keys set it and it still comes
// from the ring. A hover taken over by the pointer or by a row survives the loss of focus.
void OrbitMapView::ringKeysLeft() {
    if (!std::exchange(keyHover_, false) || hover_.source() != OrbitHover::Source::ring) return;
    const auto before = hover_.hoveredID();
    hover_.setHoveredNode(nullptr, OrbitHover::Source::ring, items_);
    if (hover_.hoveredID() != before) hoverChanged();
}

void OrbitMapView::followRingSelection() {
    if (!selection_.id) return;
    const Animation animation = selection_.animated ? motion(kRingSelectionScroll) : Animation::none();
    list_->rows()->scrollTo(*selection_.id, PaintedRowList::Alignment::centre, animation);
}

void OrbitMapView::listHover(const std::string& id, bool hovering) {
    // Looked up among the listed slices, so an event for a row that has already left the list is
    // ignored.
    const OrbitItem* item = orbitItemWithID(listed_, id);
    if (!item) return;
    const auto before = hover_.hoveredID();
    const auto sourceBefore = hover_.source();
    hover_.setListHover(item->node, hovering, inputs_.isScanning, items_);
    if (hover_.hoveredID() != before || hover_.source() != sourceBefore) hoverChanged();
}

void OrbitMapView::listClicked(const std::string& id, int region) {
    const OrbitItem* item = orbitItemWithID(listed_, id);
    if (!item) return;
    if (region == RowDelegate::kExploreRegion) {
        if (!inputs_.isScanning) emit exploreRequested(item->node);
        return;
    }
    // During a scan a click on an explorable node does nothing, while one that cannot be explored
    // still opens.
    if (!(inputs_.isScanning && MapTexts::isExplorable(*item->node))) emit openRequested(item->node);
}

NodeMenuServices OrbitMapView::menuServices() {
    NodeMenuServices services;
    services.clipboard = &environment_.clipboardToUse();
    services.fileManager = &environment_.fileManagerToUse();
    return services;
}

// popup returns at once, so the actions run after this call has ended. They capture the node by
// value to keep it alive until then.
void OrbitMapView::showMenu(const DiskNodePtr& node, const QPoint& globalPosition, bool namesNode) {
    if (!node) return;
    NodeMenuServices services = menuServices();
    services.inspect = [this, node](const DiskNode&) { emit inspectRequested(node); };
    services.explore = [this, node](const DiskNode&) { emit exploreRequested(node); };
    QMenu* menu = NodeContextMenu::create(ring_, node, {inputs_.isScanning, namesNode}, std::move(services));
    menu->popup(globalPosition);
}

void OrbitMapView::showKeyboardMenu() {
    const DiskNodePtr node = keyboardNode();
    const OrbitItem* item = node ? orbitItemWithID(items_, node->id()) : nullptr;
    if (!item) return;
    // Under the middle of the slice's band.
    const double radius = layout_.diameter / 2;
    // For a diameter of 200 the distance from the centre is 100 × 1.52 / 2 = 76. A slice from 0 to
    // 0.5 has its middle at 0.25, three o'clock, which gives the point (176, 100); adding the
    // ring's origin turns it into widget coordinates.
    const QPointF middle = OrbitGeometry::pointAt(QPointF(radius, radius), (item->start + item->end) / 2,
                                                  radius * (1 + OrbitGeometry::kInnerRatio) / 2);
    showMenu(node, ring_->mapToGlobal((middle + QPointF(ring_->origin())).toPoint()), true);
}

// Empty unless the hover came from the ring, so a slice lit by its row in the list offers no menu
// items here.
std::vector<NodeMenuItem> OrbitMapView::ringMenuItems() const {
    const DiskNodePtr node = hoveredNode();
    if (!node || hover_.source() != OrbitHover::Source::ring) return {};
    return NodeMenu::items(*node, {inputs_.isScanning, true});
}

QString OrbitMapView::ringToolTip() const {
    return OrbitRules::ringToolTip(*inputs_.root, hoveredNode());
}

// The ring's square in this view's coordinates. The ring widget is larger by its bleed, which the
// origin accounts for.
QRectF OrbitMapView::ringSquare() const {
    return QRectF(QPointF(ring_->pos() + ring_->origin()), QSizeF(layout_.diameter, layout_.diameter));
}

// Places the ring and the list. Side by side with a width of 400 and a diameter of 180, the square
// starts at 12 and the column at 210, 178 wide. Stacked, the column begins 4 below the square.
// Widths and heights are held at 0 when the space runs out.
void OrbitMapView::layoutChildren() {
    const double w = width();
    const double h = height();
    layout_ = OrbitGeometry::layout(QSizeF(w, h));
    const double d = layout_.diameter;
    constexpr double kSide = 12;
    QRectF square;
    QRectF column;
    if (layout_.sideBySide) {
        square = QRectF(kSide, (h - d) / 2, d, d);
        const double x = kSide + d + 18;
        column = QRectF(x, 0, std::max(0.0, w - kSide - x), h);
    } else {
        square = QRectF((w - d) / 2, 0, d, d);
        column = QRectF(kSide, d + 4, std::max(0.0, w - 2 * kSide), std::max(0.0, h - d - 4));
    }
    // The room around the square for a lifted slice and the shadows, as far as the view has it.
    const QRect bled = square.adjusted(-kBleed, -kBleed, kBleed, kBleed).toAlignedRect();
    const QRect placed = bled & rect();
    // The origin is the square's corner inside the ring widget. What the view's edge cuts off the
    // bleed is subtracted: in the stacked layout the square touches the top, so all of the upper
    // bleed is lost and the vertical origin becomes 0.
    ring_->setOrigin(QPoint(static_cast<int>(kBleed), static_cast<int>(kBleed)) - (placed.topLeft() - bled.topLeft()));
    ring_->setGeometry(placed);
    list_->setGeometry(column.toAlignedRect());
    list_->relayout();
    // The centre's content depends on the diameter, so it is worked out again after each layout.
    updateCentre();
}

void OrbitMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void OrbitMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The ring opens with its sweep whenever the view comes on screen (the Orbit layout chosen
    // again), not when its window is only restored.
    if (!event->spontaneous()) restartSweep();
}

void OrbitMapView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Read before the reset, which clears it; without an earlier hover there is nothing to update.
    const auto before = hover_.hoveredID();
    hover_.reset(items_);
    if (before) hoverChanged();
}

// Draws the card behind the ring and the list, in parts where the device's pixels allow it and
// otherwise whole.
void OrbitMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double kRadius = 10;
    const QRectF bounds(rect());
    const QColor fill = cardFill();
    const QPen edge(Painting::withOpacity(Theme::border(), 0.72), 1);
    // The card is rounded only in its top and bottom rows: the shape is drawn there, and between
    // them a rectangle of the fill and the two sides of the edge, with no outline of the whole
    // card to fill and stroke. The parts meet on device pixels, or the card is drawn whole.
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m22();
    // The caps reach a point past the corners, where the edge bends into its sides.
    const double band = ratio > 0 ? std::ceil((kRadius + 1) * ratio - 1e-9) / ratio : 0;
    const double cap = 2 * band + 2;
    const auto onPixel = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    // The parts need an even, unrotated scale and both joins on whole pixels, or a seam could
    // show. At ratio 1.5 with no offset, a height of 100 puts the lower join at pixel 133 and
    // qualifies; 101 puts it at 134.5, so the card is drawn whole.
    const bool inParts = device.type() <= QTransform::TxScale && ratio > 0 && device.m11() == ratio &&
                         bounds.height() >= 2 * cap && bounds.width() >= 2 * kRadius &&
                         onPixel(device.dy() + band * ratio) &&
                         onPixel(device.dy() + (bounds.height() - band) * ratio);
    if (!inParts) {
        const QPainterPath card = Painting::roundedRect(bounds, kRadius);
        painter.fillPath(card, fill);
        Painting::strokeInsideInBands(painter, card, edge);
        return;
    }
    // The edge runs half its width inside the outline: the whole card's outline drawn so, of
    // which each cap takes its end.
    const double half = edge.widthF() / 2;
    // Shrinks about the card's centre so the outline moves in by half the pen. With a width of 200
    // the scale is 0.995, and x = 0 lands on 0.5; a pen of width 1 then covers 0 to 1, just where
    // the side strips are filled below.
    QTransform inset;
    inset.translate(bounds.center().x(), bounds.center().y());
    inset.scale((bounds.width() - 2 * half) / bounds.width(), (bounds.height() - 2 * half) / bounds.height());
    inset.translate(-bounds.center().x(), -bounds.center().y());
    painter.setPen(edge);
    for (const QRectF& end : {QRectF(0, 0, bounds.width(), band),
                              QRectF(0, bounds.height() - band, bounds.width(), band)}) {
        // The shape is more than twice as tall as its clip, so its other pair of round corners
        // falls outside and the sides run straight through the join.
        const QPainterPath capShape = Painting::roundedRect(
            QRectF(0, end.top() == 0 ? 0 : bounds.height() - cap, bounds.width(), cap), kRadius);
        painter.save();
        painter.setClipRect(end);
        painter.fillPath(capShape, fill);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inset.map(capShape));
        painter.restore();
    }
    const double middle = bounds.height() - 2 * band;
    // The fill goes down first, since the edge colour is translucent and must blend with it here
    // as it does in the caps.
    painter.fillRect(QRectF(0, band, bounds.width(), middle), fill);
    painter.fillRect(QRectF(0, band, edge.widthF(), middle), edge.color());
    painter.fillRect(QRectF(bounds.width() - edge.widthF(), band, edge.widthF(), middle), edge.color());
}

// Tells the driver whether the ring needs more frames. Slices still held in departing_ count as
// motion, as does a sweep that is waiting to start.
bool OrbitMapView::isAnimating() const {
    const double at = now();
    if (reveal_.isAnimating(at) || centreScale_.isAnimating(at) || tiltX_.isAnimating(at) ||
        tiltY_.isAnimating(at) || centreFade_.isAnimating(at) || !departing_.empty())
        return true;
    for (const auto& [id, m] : slices_) {
        if (m.start.isAnimating(at) || m.end.isAnimating(at) || m.hover.isAnimating(at) ||
            m.presence.isAnimating(at))
            return true;
    }
    for (const auto& [id, m] : labelMotions_) {
        if (m.scale.isAnimating(at)) return true;
    }
    // The sweep is pending, or its last labels are still fading in.
    return reveal_.valueAt(at) < 1 || at - sweepStart_ < kSweepDuration + kLabelReveal.duration;
}

// Has the driver ask isAnimating again; called after targets have been set, so that frames start
// when a motion begins.
void OrbitMapView::refreshAnimation() {
    driver_->refresh();
}

QRegion OrbitMapView::ringChangedRegion() const {
    return ring_->changedRegion();
}

bool OrbitMapView::isTicking() const {
    return driver_->isTicking();
}
