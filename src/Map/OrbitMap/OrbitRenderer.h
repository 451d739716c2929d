#pragma once
// The orbit map's ring as pixels: the bands, every slice, the labels, the centre disc and what
// stands on it, drawn from an OrbitScene (everything where it stands at one instant) by a
// renderer that keeps what it can between frames. The ring widget keeps the events, the hover
// and the motion and hands it a scene per frame; tests hand it scenes built by hand.
//
// The slices at rest are kept as one picture, drawn again only when what they show changes (the
// scene's revision, the diameter, the density, the appearance, slices growing or shrinking);
// while the opening sweep runs it is shown as far as the sweep has come. The moving slices
// (lifted by hover, fading in or out) are drawn over it with their resting places cleared, each
// from a picture drawn on the pool. A lifted slice keeps what its spring does not change; a
// label at rest, the disc and the leaning mascot are kept as pictures too. No pool task waits
// for another thread's painting: what the bands of a frame share (the moving slices' shadows)
// is kept on the calling thread before they start, and the pictures the pool draws wait on
// nothing. One frame at a time, from one thread.

#include "Map/OrbitMap/OrbitRingRaster.h"
#include "Map/OrbitMap/OrbitRules.h"
#include "Map/OrbitMap/OrbitSearchFocus.h"
#include "ViewKit/Theme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QScopeGuard>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class PimmoArtwork;
class QPainter;
class RollingText;

// A slice where it stands at the scene's instant.
struct OrbitSceneSlice {
    // The slice's node and the span it is drawn over now.
    OrbitItem drawn;
    // Its identifier; empty for one leaving.
    std::string_view id;
    // Its hover lift, 0 to 1 (a spring may overshoot a little), and its presence, 0 while it fades in
    // or out to 1.
    double hover = 0;
    double presence = 1;
    // Where the hover is headed: above 0 for a slice lifting or held lifted.
    double hoverTarget = 0;
    // Its span grows or shrinks; its hover spring runs; it fades in or out.
    bool spanMoving = false;
    bool hoverMoving = false;
    bool presenceMoving = false;
};

// A label over a slice, at the scene's instant.
struct OrbitSceneLabel {
    OrbitItem item;
    std::string_view id;
    // Its hover scale about its centre, and how far it has faded in behind the opening sweep.
    double scale = 1;
    double revealed = 1;
    bool scaleMoving = false;
};

// What stands on the centre disc at the scene's instant.
struct OrbitSceneCentre {
    const OrbitCentreContent* shown = nullptr;
    // The texts fading out as the shown ones fade in, over `fade` (0 to 1).
    const OrbitCentreContent* leaving = nullptr;
    // The size line counting over to the shown one, at the scene's time `now`.
    const RollingText* size = nullptr;
    double now = 0;
    const PimmoArtwork* mascot = nullptr;
    // The centre's hover scale, the mascot's lean and the texts' fade.
    double scale = 1;
    double tiltX = 0;
    double tiltY = 0;
    double fade = 1;
    // Any of them is under way, or the content changed since the last frame.
    bool moving = false;
    bool changed = false;
};

// One frame of the ring. Reads what it points to; that outlives the frame.
struct OrbitScene {
    const OrbitMapInputs* inputs = nullptr;
    const OrbitSearchFocus* focus = nullptr;
    std::optional<std::string> hoveredID;
    // The ring's diameter in points, and the density the kept pictures are drawn at.
    double diameter = 0;
    double devicePixelRatio = 1;
    // Raised whenever what the slices show at rest changes other than by diameter, density or
    // appearance (new inputs, reduce motion): the resting picture is drawn anew.
    quint64 revision = 0;
    // How far the opening sweep has come, 0 to 1; it or its labels' fade still runs.
    double reveal = 1;
    bool sweeping = false;
    bool reduceMotion = false;
    // The ring shows the keyboard's focus ring (FocusRing::shows): it is drawn round the ring.
    bool focused = false;
    // The folder's slices in their order, and those that left it, fading out where they were.
    std::vector<OrbitSceneSlice> slices;
    std::vector<OrbitSceneSlice> departing;
    std::vector<OrbitSceneLabel> labels;
    OrbitSceneCentre centre;
};

class OrbitRenderer {
public:
    // Room around the ring's square for a lifted slice, its shadow and the centre disc's shadow:
    // the ring's square lies this far in from the top left of what is drawn.
    static constexpr double kBleed = 16;
    static constexpr double kCentreDiscRatio = 0.46;

    // Where the lines of `content` and its mascot stand in the centre disc of a ring `diameter`
    // across, measured in their fonts: inside the disc's border, even while the centre grows
    // under the pointer. Its lines are the title (or the chevron), the size and the caption.
    static OrbitCentreFit centreFit(const OrbitCentreContent& content, double diameter);
    // The font of the names on the ring's slices.
    static QFont labelFont();

    // Draws `scene` into what `painter` draws on, the ring's square `kBleed` in from its origin,
    // over what is there. Only what meets `dirty` (the painter's coordinates; empty for all of
    // it) need be drawn.
    void paint(QPainter& painter, const OrbitScene& scene, const QRectF& dirty = {});
    // `scene` alone in a new transparent picture of the square with its bleed at `ratio`.
    QImage render(const OrbitScene& scene, double ratio);

    // Starts the resting slices' picture on the pool's threads, so it is drawn while the window's
    // thread lays out and paints the rest of the card. Not while slices grow or shrink.
    void startRestingPicture(const OrbitScene& scene);
    // After a hover change: starts the part of the resting picture the moving slices clear, and
    // the lifted slice's shadow and kept pictures, on the pool, so the frames that show the change
    // find them done or under way. Nothing while the sweep runs or slices grow or shrink.
    void startHoverParts(const OrbitScene& scene);
    // Lets go of the parts started for a hover that will not be shown.
    void forgetHoverParts();

    // The part of the ring (the painter's coordinates of paint()) whose picture differs from the
    // last frame while only hovers move in `now`: the slices whose lift or fade changed, the
    // labels whose scale did and the centre when it changed. Nothing when everything may have
    // (nothing drawn yet, the resting picture due again, the sweep running, slices growing,
    // shrinking or leaving).
    std::optional<QRegion> changedRegion(const OrbitScene& now) const;

    // How many pictures of the resting slices were drawn, and the one kept.
    quint64 restingPicturesDrawn() const { return layerSerial_; }
    const QImage& restingPicture() const { return layer_; }

    // Where slice `drawn` (at rest, lifted or springing) and its shadow may draw, in the ring
    // square's coordinates.
    static QRegion sliceReach(const OrbitScene& scene, const OrbitItem& drawn);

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
                          void (OrbitRenderer::*paint)(QPainter&));
    // The bands under the slices, over the whole square with its bleed.
    const Picture& bandsPicture(double ratio);

    void paintBands(QPainter& painter);

    // A slice as drawn: its look, opacity, body and colours.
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

    static OrbitSliceLook lookOf(const OrbitScene& scene, const OrbitItem& drawn, double hover, double reveal);

    // `withBody` false leaves the body out (the resting picture builds it where it draws).
    static std::optional<Shapes> shapesOf(const OrbitScene& scene, const OrbitItem& drawn, double hover,
                                          double presence, double reveal, bool withBody = true);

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
    static LayerKey restingKey(const OrbitScene& scene, double ratio);
    static bool spansMoving(const OrbitScene& scene);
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

    // What the last frame showed of what a hover moves: the slices drawn on the move (their
    // hover and presence), the labels drawn scaled, the centre's motions.
    struct Motions {
        bool valid = false;
        std::unordered_map<std::string, std::pair<double, double>> slices;
        std::unordered_map<std::string, double> labels;
        std::array<double, 4> centre{};
    };
    static Motions motionsOf(const OrbitScene& scene);
    Motions painted_;
    // Being painted, in the ring square's coordinates: what lies wholly outside is skipped.
    QRectF paintBounds_;
    static QRectF centreReach(const OrbitScene& scene);
    static QRectF labelReach(const OrbitScene& scene, const OrbitItem& item);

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

    // Draws from or prepares `scene` until the returned guard goes.
    [[nodiscard]] auto use(const OrbitScene& scene) {
        scene_ = &scene;
        return qScopeGuard([this] { scene_ = nullptr; });
    }
    const OrbitScene& scene() const { return *scene_; }
    double diameter() const { return scene_->diameter; }
    // The scene being drawn or prepared, while it is.
    const OrbitScene* scene_ = nullptr;
};
