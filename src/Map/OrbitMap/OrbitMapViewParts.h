#pragma once
// The orbit map view's parts, shared by its three source files and nobody else: the ring widget
// (OrbitMapViewRing.cpp), the side list's row delegate and column (OrbitMapViewList.cpp), and
// the sizes and motions they and the view (OrbitMapView.cpp) agree on. GUI thread only; the
// ring's pixels come from OrbitRenderer.

#include "ViewKit/Theme.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/OrbitMap/OrbitRenderer.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/ViewFonts.h"

#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace OrbitMapViewParts {

// Room around the ring's square for a lifted slice, its shadow and the centre disc's shadow.
inline constexpr double kBleed = OrbitRenderer::kBleed;
inline constexpr double kSweepDelay = 0.016;
inline constexpr double kSweepDuration = 0.28;
inline constexpr double kCentreDiscRatio = OrbitRenderer::kCentreDiscRatio;

inline const Animation kSliceSpan = Animation::house(0.28);
inline const Animation kSliceHover = Animation::springy(0.28, 0.82);
inline const Animation kSliceInsertion = Animation::house(0.28);
inline const Animation kLabelReveal = Animation::easeOut(0.17);
inline const Animation kLabelHover = Animation::springy(0.25, 0.8);
inline const Animation kCentreButtonHover = Animation::springy(0.28, 0.82);
inline const Animation kCentreTilt = Animation::springy(0.32, 0.83);
inline const Animation kCentreFade = Animation::easeOut(0.18);
inline const Animation kRowMoves = Animation::easeOut(0.22);
inline const Animation kRingSelectionScroll = Animation::easeOut(0.32);
inline const Animation kRowHover = Animation::easeOut(0.16);
inline const Animation kRowSpotlight = Animation::easeOut(0.16);
inline const Animation kRowSafeMarking = Animation::easeOut(0.2);
inline const Animation kRowShare = Animation::easeOut(0.28);
inline const Animation kCalloutEntry = Animation::easeOut(0.25);

inline QColor ink() {
    return Theme::ink();
}

// Whether two centres show the same texts; when not, the centre fades over to the new ones.
inline bool sameTexts(const OrbitCentreContent& a, const OrbitCentreContent& b) {
    return a.showsChevron == b.showsChevron && a.title == b.title && a.sizeText == b.sizeText &&
           a.caption == b.caption && a.compact == b.compact;
}

}  // namespace OrbitMapViewParts

// The ring: bands, slices, labels and centre, drawn by an OrbitRenderer from the scene the view
// stands in this frame; hits only in its circle.
class OrbitMapView::Ring final : public QWidget, public AccessibleItemSource {
public:
    explicit Ring(OrbitMapView& view);

    double diameter() const { return view_.layout_.diameter; }
    // Where the ring's square starts in the ring's own coordinates: kBleed in from its top left,
    // less what the view's edges cut off that room (the ring never reaches past the view, which
    // would clip a lifted slice there).
    QPoint origin() const { return origin_; }
    void setOrigin(QPoint origin) { origin_ = origin; }
    QPointF toSquare(const QPointF& widgetPoint) const { return widgetPoint - QPointF(origin_); }
    bool inCircle(const QPointF& squarePoint) const;
    bool inCentreButton(const QPointF& squarePoint) const;

    // Its slices (Return inspects one; each has the node menu) and, below the top folder, the
    // centre's Back button.
    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString& key) override;
    void showAccessibleMenu(const QString& key, int part) override;

    // New inputs: the resting slices' picture is started on the pool's threads at once, so it is
    // drawn while the window's thread lays out and paints the rest of the card.
    void startRestingPicture();
    // A hover change: the part of the resting picture the slices now set moving clear, and the
    // lifted slice's shadow and kept pictures, are started on the pool at once, so the frames
    // that show the change find them done or under way. Nothing starts while the ring is hidden,
    // sweeping or resizing.
    void startHoverParts();

    // The part of the ring (in its own coordinates) whose picture differs from its last paint
    // while only hovers move (OrbitRenderer::changedRegion); the whole ring when anything else
    // may have changed.
    QRegion changedRegion() const;
    // Repaints changedRegion().
    void updateChanged();
    // The centre's content, hover or scale changed.
    void centreChanged() { centreChanged_ = true; }
    // The view's slices or labels are new.
    void itemsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

    void mouseMoveEvent(QMouseEvent* event) override { view_.ringPointerAt(toSquare(event->position())); }
    void leaveEvent(QEvent*) override { view_.ringPointerGone(); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void contextMenuEvent(QContextMenuEvent* event) override;

    bool event(QEvent* event) override;

private:
    // Where everything on the ring stands now.
    OrbitScene scene() const;

    // How far the renderer's drawing (its square kBleed in) moves to put the square at origin_.
    QPoint shift() const;

    QPoint origin_{static_cast<int>(OrbitMapViewParts::kBleed), static_cast<int>(OrbitMapViewParts::kBleed)};
    // What the left button was pressed on (the centre, a slice); a release acts only on the same.
    std::optional<std::string> pressTarget_;
    // The menu key's press opened the menu: the desktop's context menu event for it opens none.
    bool menuKeyPressed_ = false;
    bool centreChanged_ = true;
    // The identifiers of the view's items and labels, in their order: the scenes point to them.
    std::vector<std::string> itemIDs_;
    std::vector<std::string> labelIDs_;
    OrbitRenderer renderer_;
    OrbitMapView& view_;
};

// One side-list row, painted.
class OrbitMapView::RowDelegate final : public PaintedRowDelegate {
public:
    static constexpr int kExploreRegion = 1;
    static constexpr double kPadding = 8;

    explicit RowDelegate(OrbitMapView& view) : view_(view) {}

    const OrbitItem& item(int index) const { return view_.listed_[static_cast<size_t>(index)]; }
    OrbitRowLook look(int index) const;
    static QRectF chevronRect(const QRectF& row);

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override;

    int regionAt(int index, const QPointF& point, const QSizeF& size) const override;
    bool isRegionEnabled(int index, int region) const override;
    QString toolTip(int index, int region) const override;
    bool isAnimating() const override;
    // How far a row's hover tint has faded in, 0 to 1.
    double hoverTint(const std::string& id) const;
    AccessibleItem accessibleItem(int index) const override;
    std::vector<RegionItem> accessibleRegions(int index, const QSizeF& size) const override;
    // The row (Return opens it, as a click does) and a folder's explore button.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override;

private:
    // A row's text as drawn, elided to its room (none when the room is negative), kept while the
    // text, its font and its room stay the same; from its second paint on (a hover, a scroll,
    // new inputs for the same folder) it is drawn from a layout made once, shaping nothing.
    struct LaidText {
        bool filled = false;
        QString source;
        QFont font;
        double room = -1;
        Qt::TextElideMode elide = Qt::ElideNone;
        QString shown;
        double width = 0;
        bool painted = false;
        QStaticText text;
    };
    enum TextSlot { kSizeText, kNameText, kDetailText };
    LaidText& laidText(const std::string& id, TextSlot slot, const QString& text, const QFont& font, double room,
                       Qt::TextElideMode elide, const std::source_location& where = std::source_location::current());
    // Draws `laid` with the top of its line at `topLeft`; `metrics` are its font's.
    static void drawLaidText(QPainter& painter, LaidText& laid, const QPointF& topLeft, const QFontMetricsF& metrics);

    OrbitMapView& view_;
    std::unordered_map<std::string, std::array<LaidText, 3>> laidTexts_;
    // Kept, so each finds its font engine once rather than on every row.
    const QFont sizeFont_ = ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded, true);
    const QFont nameFont_ = ViewFonts::font(11, QFont::DemiBold);
    const QFont detailFont_ = ViewFonts::font(9, QFont::Normal);
};

// The side list: header, hint, callout, note and the rows. In a card too short for three rows the
// hint gives way, then the rows shorten to their names.
class OrbitMapView::ItemList final : public QWidget {
public:
    ItemList(OrbitMapView& view, PaintedRowDelegate& delegate);

    PaintedRowList* rows() const { return rows_; }

    void relayout();

    // A row's height, and a short row's, of the name alone.
    static constexpr double kRowHeight = 40;
    static constexpr double kShortRowHeight = 28;

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override;

private:
    static constexpr double kTop = 15;
    static constexpr double kBottom = 15;
    static constexpr double kSpacing = 9;
    static constexpr double kRowSpacing = 4;
    static constexpr double kCalloutIcon = 12;
    // Kept, so each finds its font engine once.
    const QFont titleFont_ = ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded);
    const QFont countFont_ = ViewFonts::font(10, QFont::Medium);
    const QFont hintFont_ = ViewFonts::font(10, QFont::Normal);
    const QFont calloutFont_ = ViewFonts::font(10, QFont::Medium);
    const QFont noteFont_ = ViewFonts::font(11, QFont::Medium);

    // The height of a text wrapped to a width, measured again only when either changes (new
    // inputs mostly keep the hint).
    struct WrappedHeight {
        bool measured = false;
        QString text;
        double width = 0;
        double height = 0;
        double of(const QFont& font, const QString& wrapped, double room);
    };
    WrappedHeight hintHeight_, calloutHeight_;
    // A line of the header laid out once, kept while its text stays the same.
    struct HeaderLine {
        QString text;
        QStaticText laid;
        double width = 0;
        const HeaderLine& of(const QString& line, const QFont& font);
    };
    HeaderLine title_, count_, hintLine_;

    OrbitMapView& view_;
    PaintedRowList* rows_;
    OrbitListTexts texts_;
    QRectF header_, hint_, callout_, note_;
    AnimatedValue calloutEntry_ = AnimatedValue(1);
    AnimationDriver* driver_ = nullptr;
};
