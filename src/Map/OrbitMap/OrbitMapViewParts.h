#pragma once
// The orbit map view's parts, shared by its three source files and nobody else: the ring widget
// (OrbitMapViewRing.cpp), the side list's row delegate and column (OrbitMapViewList.cpp), and
// the sizes and motions they and the view (OrbitMapView.cpp) agree on. GUI thread only, but for
// the ring's resting picture, drawn on pool threads from a snapshot of its slices.

#include "ViewKit/Theme.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/OrbitMap/OrbitRingRaster.h"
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
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace OrbitMapViewParts {

// Room around the ring's square for a lifted slice, its shadow and the centre disc's shadow.
inline constexpr double kBleed = 16;
inline constexpr double kSweepDelay = 0.016;
inline constexpr double kSweepDuration = 0.28;
inline constexpr double kCentreDiscRatio = 0.46;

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

// The ring: bands, slices, labels and centre, painted by one widget; hits only in its circle.
class OrbitMapView::Ring final : public QWidget, public AccessibleItemSource {
public:
    explicit Ring(OrbitMapView& view);

    double diameter() const { return view_.layout_.diameter; }
    QPointF toSquare(const QPointF& widgetPoint) const {
        return widgetPoint - QPointF(OrbitMapViewParts::kBleed, OrbitMapViewParts::kBleed);
    }
    bool inCircle(const QPointF& squarePoint) const;
    bool inCentreButton(const QPointF& squarePoint) const;

    std::vector<AccessibleItem> accessibleItems() const override;
    void activateAccessibleItem(const QString&) override;

    // New inputs: the resting slices' picture is started on the pool's threads at once, so it is
    // drawn while the window's thread lays out and paints the rest of the card.
    void startRestingPicture();
    // A hover change: the part of the resting picture the slices now set moving clear, and the
    // lifted slice's shadow and kept pictures, are started on the pool at once, so the frames
    // that show the change find them done or under way. Nothing starts while the ring is hidden,
    // sweeping or resizing.
    void startHoverParts();

    // The part of the ring (in its own coordinates) whose picture differs from its last paint
    // while only hovers move: the slices whose lift or fade changed, the labels whose scale did
    // and the centre when it changed. The whole ring when anything else may have (nothing
    // painted yet, the resting slices' picture due again, the sweep running, slices growing,
    // shrinking or leaving).
    QRegion changedRegion() const;
    // Repaints changedRegion().
    void updateChanged();
    // The centre's content, hover or scale changed.
    void centreChanged() { centreChanged_ = true; }

protected:
    void paintEvent(QPaintEvent*) override;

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
    // A layer that changes only with the ring's size, the pixel ratio, the appearance and one
    // more flag, kept as a picture of the part of the square with its bleed that it covers.
    struct Picture {
        QImage image;
        // Where the image goes, in the ring square's coordinates.
        QPointF topLeft;
        std::tuple<double, double, int, bool> key;
    };
    // `picture`, drawn anew when its key changed; `area` (in the ring square's coordinates) is
    // what it holds.
    const Picture& cached(Picture& picture, double ratio, bool flag, const QRectF& area,
                          void (Ring::*paint)(QPainter&));
    // The bands under the slices, over the whole square with its bleed.
    const Picture& bandsPicture(double ratio);

    void paintBands(QPainter& painter);

    // What the left button was pressed on (the centre, a slice); a release acts only on the same.
    std::optional<std::string> pressTarget_;

    // The slices at rest are kept as one picture, drawn again only when what they show changes
    // (inputs, size, appearance, the opening sweep, slices growing or shrinking). The moving
    // slices (lifted by hover, fading in or out) are drawn over it, their resting places cleared.
    struct Shapes {
        OrbitSliceLook look;
        double opacity = 1;
        QPainterPath body;
        double start = 0;
        // The colours, resolved here so pool threads draw without reading the theme.
        QColor fill;
        QColor ink;
        QColor innerBand;
        QPen outline;
    };

    OrbitSliceLook lookOf(const OrbitItem& drawn, double hover, double reveal) const;

    // `withBody` false leaves the body out (the resting picture builds it where it draws).
    std::optional<Shapes> shapesOf(const OrbitItem& drawn, double hover, double presence, double reveal,
                                   bool withBody = true) const;

    // Draws a slice whose body is `body` (its shapes' own, or the same built anew on a thread
    // that must not share the path).
    static void paintShapes(QPainter& painter, const Shapes& shapes, const QPainterPath& body, double diameter);
    static OrbitRingRaster::Slice sliceOf(const Shapes& shapes);
    // A lifted slice (at full presence) keeps what its spring does not change as pictures on
    // whole device pixels: its body with the outer band, and its inner band at full strength.
    // A spring frame places them at the lift rounded to whole device pixels, draws the inner
    // band at its opacity and the outline (whose width and opacity the spring changes) from a
    // picture of the frame's own: the slice is rasterized once per hover rather than once per
    // frame. Held lifted with its spring at rest, the whole slice is kept where it rests.
    struct LiftedPicture {
        // What the pictures are drawn from: the span, the diameter, the pixel ratio, the
        // colours (the inner band's made opaque) and the opacity.
        using Key = std::tuple<double, double, double, double, QRgb, QRgb, QRgb, double>;
        Key key;
        QImage body;
        QImage band;
        // Where each goes with the slice at rest, in the painter's coordinates.
        QPointF bodyTopLeft;
        QPointF bandTopLeft;
        // The whole slice held lifted, where it goes, and its lift, outline and inner band.
        QImage settled;
        QPointF settledTopLeft;
        std::tuple<double, double, double, QRgb, QRgb> settledKey;
        // The pictures under way on the pool; empty once they are in.
        std::function<QImage()> drawingBody;
        std::function<QImage()> drawingBand;
        std::function<QImage()> drawingSettled;
        // The outline's picture, drawn anew each frame into the same storage.
        std::vector<QImage> outline;
        // Starts the body's and the inner band's pictures unless they are made or under way.
        void startLayers(const QTransform& device, const Shapes& shapes, double diameter, double ratio);
        // Waits for the pictures.
        void finish();
    };
    // The kept pictures of the slices lifted lately, by identifier.
    std::unordered_map<std::string, LiftedPicture> lifted_;
    // The slice `id`'s kept pictures for `shapes`, cleared when what they are drawn from
    // changed; null when the slice is not kept (fading, an outline the rasterizer does not
    // draw, a painter whose origin is not on a whole device pixel).
    LiftedPicture* liftedPicture(const std::string& id, const QTransform& device, const Shapes& shapes,
                                 double diameter, double ratio);
    // A slice on the move: its picture is started on the pool before the picture at rest is
    // drawn, then its shadow is drawn and its picture copied in (or, under a transform other
    // than a scale, the slice drawn in place).
    struct MovingPicture {
        // Waits for the picture.
        std::function<QImage()> drawing;
        // Where the picture goes, in the painter's coordinates.
        QPointF topLeft;
        // Or the kept layers, placed at `offset` (the lift on whole device pixels); the picture
        // is then the outline's alone.
        const LiftedPicture* lifted = nullptr;
        QPointF offset;
    };
    // `id` names a slice that may be kept (empty: one leaving); `settled`, one held lifted with
    // its spring at rest.
    MovingPicture startMoving(const QPainter& painter, const std::string& id, const Shapes& shapes, bool settled,
                              double diameter);
    // Draws the slice's shadow and its picture (at `topLeft`; drawn in place when there is
    // none) at `ratio` device pixels a point.
    static void finishMoving(QPainter& painter, const Shapes& shapes, const MovingPicture& moving,
                             const QImage& picture, double diameter, double ratio);

    struct LayerKey {
        double diameter = 0;
        double ratio = 0;
        quint64 revision = 0;
        double reveal = -1;
        Appearance appearance = Appearance::light;
        bool operator==(const LayerKey&) const = default;
    };

    void paintSlices(QPainter& painter);

    // The resting slices as they are now, and their picture started on the pool's threads.
    std::vector<Shapes> restingShapes() const;
    LayerKey restingKey(double ratio) const;
    // The returned function waits for the picture.
    static std::function<QImage()> startPicture(std::vector<Shapes> shapes, double diameter, double ratio);

    // The part of the resting picture under the moving slices, their resting places cleared,
    // kept while the same slices move over the same picture: a frame then draws the picture
    // around that part and the part, and copies nothing.
    struct ClearedPart {
        struct Key {
            quint64 layer = 0;
            std::tuple<double, double, int, bool> bands;
            bool withBands = false;
            std::vector<std::string> ids;
            bool operator==(const Key&) const = default;
        };
        Key key;
        QImage image;
        // Where the image goes, in the ring square's coordinates.
        QPointF topLeft;
    };
    // The part of `layer` (its top left at the square's) under `places`, with the places cleared
    // and, when given, the bands under it.
    static ClearedPart clearedPart(const QImage& layer, const Picture* bands, const std::vector<QPainterPath>& places);
    // The same part drawn anew on the pool where the moving slices' `spans` lie, from `rest`,
    // the slices at rest but for the moving ones; elsewhere it is `picture`'s (whose top left
    // lies at `pictureTopLeft`). Started at once; the returned function waits for it. Slices the
    // pool cannot rasterize are cleared out of `layer` instead.
    static std::function<ClearedPart()> startClearedPart(const QImage& layer, const Picture* bands,
                                                         const std::vector<QPainterPath>& places,
                                                         std::vector<Shapes> rest, double diameter,
                                                         const std::vector<OrbitRingRaster::Span>& spans,
                                                         const QImage& picture, const QPointF& pictureTopLeft);
    // The part under the slices moving over `spans` (resting at `places`), started from the
    // picture at rest and those of its slices that stay.
    std::function<ClearedPart()> startClearing(const std::vector<QPainterPath>& places,
                                               const std::vector<OrbitRingRaster::Span>& spans, const Picture& bands,
                                               bool whole, double diameter) const;
    // Draws `image` with its top left at `topLeft` but for where `part` goes, and `part` there.
    static void drawAround(QPainter& painter, const QImage& image, const QPointF& topLeft, const ClearedPart& part);

    QImage layer_;
    // The slices the picture shows, and those of the picture under way.
    std::vector<Shapes> layerShapes_;
    std::vector<Shapes> pendingShapes_;
    LayerKey layerKey_;
    // Counts the pictures drawn, so what is made from one knows it.
    quint64 layerSerial_ = 0;
    ClearedPart cleared_;
    // The part started on a hover change, for the frames whose moving slices it was made for.
    std::function<ClearedPart()> hoverPart_;
    ClearedPart::Key hoverPartKey_;
    // The bands with the resting slices over them, for the picture and the bands it was made of.
    QImage rest_;
    std::pair<quint64, std::tuple<double, double, int, bool>> restKey_;
    // The picture for the newest inputs, started as they arrived.
    std::function<QImage()> pending_;
    LayerKey pendingKey_;
    Picture bands_;
    Picture disc_;

    void paintLabels(QPainter& painter);
    // A label's name elided to its room, and its picture at rest, by the label's identifier.
    struct LabelPicture {
        QString source;
        double maxWidth = -1;
        QFont font;
        QString name;
        double width = 0;
        std::tuple<double, double, double, double, QRgb, QRgb, int> key;
        QImage image;
    };
    std::unordered_map<std::string, LabelPicture> labelPictures_;

    // What the last paint showed of what a hover moves: the slices drawn on the move (their
    // hover and presence), the labels drawn scaled, the centre's motions.
    struct Painted {
        bool valid = false;
        std::unordered_map<std::string, std::pair<double, double>> slices;
        std::unordered_map<std::string, double> labels;
        std::array<double, 4> centre{};
    };
    Painted painted_;
    bool centreChanged_ = true;
    // Being painted, in the ring square's coordinates: what lies wholly outside is skipped.
    QRectF paintBounds_;
    // The hover state as it is now, to compare with the one painted.
    Painted motionsNow() const;
    // Where slice `item` (at rest, lifted or springing) and its shadow may draw, in the ring
    // square's coordinates.
    QRegion sliceReach(const OrbitItem& item) const;
    QRectF centreReach() const;
    QRectF labelReach(const OrbitItem& item) const;
    static QFont labelFont();

    // The centre disc and its shadow.
    struct DiscShadow {
        double opacity;
        double radius;
        QPointF offset;
    };
    static constexpr DiscShadow kDiscShadow{0.12, 14, QPointF(0, 5)};
    QRectF discRect() const;
    // What the disc's picture covers: the disc and its shadow.
    QRectF discArea() const;
    void paintDisc(QPainter& painter);

    void paintCentre(QPainter& painter);
    // The mascot's square in the centre (empty when it shows none), before the centre's scale.
    QRectF mascotSquare() const;
    // Scales `painter` about the middle by the centre's scale, as the centre is drawn.
    void scaleCentre(QPainter& painter) const;
    // The leaning mascot drawn on the pool into a picture on whole device pixels, kept while its
    // lean, square, device transform (`device`, the centre's painter's) and artwork stay.
    struct TiltedMascot {
        using Key = std::tuple<double, double, double, double, double, double, double, double, double, qint64>;
        Key key;
        QImage image;
        // Its top-left device pixel.
        QPoint pixel;
        // Waits for the picture; empty once it is in.
        std::function<QImage()> drawing;
    };
    TiltedMascot tilted_;
    // Starts the picture for the mascot's lean now, unless it is kept or under way; nothing
    // while the mascot stands upright.
    void startTiltedMascot(const QTransform& device, double ratio);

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
                       Qt::TextElideMode elide);
    // Draws `laid` with the top of its line at `topLeft`; `metrics` are its font's.
    static void drawLaidText(QPainter& painter, LaidText& laid, const QPointF& topLeft, const QFontMetricsF& metrics);

    OrbitMapView& view_;
    std::unordered_map<std::string, std::array<LaidText, 3>> laidTexts_;
    // Kept, so each finds its font engine once rather than on every row.
    const QFont sizeFont_ = ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded, true);
    const QFont nameFont_ = ViewFonts::font(11, QFont::DemiBold);
    const QFont detailFont_ = ViewFonts::font(9, QFont::Normal);
};

// The side list: header, hint, callout, note and the rows.
class OrbitMapView::ItemList final : public QWidget {
public:
    ItemList(OrbitMapView& view, PaintedRowDelegate& delegate);

    PaintedRowList* rows() const { return rows_; }

    void relayout();

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override;

private:
    static constexpr double kTop = 15;
    static constexpr double kBottom = 15;
    static constexpr double kSpacing = 9;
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
