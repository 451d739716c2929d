#pragma once
// Drawing a large cached picture (a map's resting tiles or slices) on threads of the global
// thread pool. The raster painter splits every large fill over that pool and waits for the
// pieces, one hand-over per fill; a picture of hundreds of shapes then spends more time handing
// fills over (and, on a busy machine, waiting for the pool's threads to be scheduled) than
// filling. Run on a pool thread, the painter fills inline. Only QImages are drawn there (no
// widgets, no QPixmap).
//
// A task on the pool never waits for another thread's painting. A thread that is not the pool's
// (the window's) hands its large fills to the pool and waits for them: were every pool thread
// waiting for it, neither would go on. Only a thread off the pool waits here, for pool tasks that
// fill inline and wait for no one in turn.

#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <QRectF>
#include <QSize>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace PoolPainting {

// Runs `paint` on a pool thread while the caller waits, so `paint` may read the caller's state.
// When no pool thread is free it runs on the calling thread.
void paintAndWait(const std::function<void()>& paint);

// Runs `prepare` once on each of the pool's threads that is idle now or may still be started,
// without waiting for it: for what a thread keeps of its own and loads on first use, such as
// Qt's font engines, which threads load one at a time under Qt's font lock. Threads busy now are
// left out. Returns how many threads took it (none on a pool thread).
int prepareEachThread(const std::function<void()>& prepare);

// Starts every thread the pool may have and keeps them for the process's life (no thread of the
// pool expires): the raster painter hands its large fills to the pool and waits for them, and a
// thread the system refuses (the user's task limit) would never run its part, leaving the paint,
// and every later one, waiting for good, even once the limit is lifted. So the threads painting
// needs are there before any limit. Called at start-up, before the application is made (which
// starts threads of its own), by the application and the widget host.
// False when the system refuses a thread: at once when it refuses one now (the pool is then left
// untouched), else when a thread the pool asked for does not run within moments (the pool counts
// it as running all the same, so a paint or the pool's teardown would wait for it for good). A
// process told false makes no application: it says why without the toolkit and ends at once,
// without its teardown.
bool keepThreadsForGood();

// Pictures of `pixels` device pixels at `ratio`, clear where nothing is drawn, drawn in bands of
// rows at once: each band on a pool thread of its own, the calling thread taking bands too, then
// waiting for the rest. `paint(painters, band)` draws the whole scene in logical coordinates,
// one painter per picture (in order, antialiased), each writing only its band's rows; `band` is
// the band's logical rectangle, so that `paint` may skip what lies wholly outside it. Every pixel
// is drawn by one band with every shape in order, so the pictures equal ones drawn at once.
// `paint` runs on several threads at the same time: it must only read, and what it reads must
// hold still until this returns. Without a free pool thread the caller draws every band.
using BandPaint = std::function<void(const std::vector<QPainter*>& painters, const QRectF& band)>;
std::vector<QImage> paintInBands(const QSize& pixels, double ratio, int pictures, const BandPaint& paint);
// The same into `pictures` as they are (of one size and density; cleared first), whose top-left
// pixel stands at `origin` device pixels in the scene: the painters are moved so that `paint`
// still draws in the scene's coordinates, and `band` is in them too. The pictures' storage is
// reused, which spares a picture drawn every frame its allocation.
void paintInBands(std::vector<QImage>& pictures, const QPoint& origin, const BandPaint& paint);

// The same over the pixels `area` of `target` (a picture of 32 bits a pixel) as they are, not
// cleared: each band's painter maps the scene to the target's pixels by `device` and keeps
// within `clip` (the target's pixels; no clip when empty). For drawing straight into what a
// paint draws on (a window's backing store) rather than into a picture of its own copied there.
// `splitFreely` says the scene comes out the same however its rows are split (pictures copied
// one to one on whole device pixels): the calling thread then draws bands too, in strips thin
// enough that its painter hands nothing to the pool, and never waits for a band no pool thread
// has begun; an area of one band it draws alone.
void paintOverInBands(QImage& target, const QRect& area, const QTransform& device, const QRegion& clip,
                      const BandPaint& paint, bool splitFreely = false);
// One such band, drawn on the calling thread, for a caller that runs bands of its own. Several
// threads may draw rows of one target at once. Both write the target's pixels where they are
// (where a painter active on it draws), never a detached copy.
void paintOver(QImage& target, const QRect& area, const QTransform& device, const QRegion& clip,
               const BandPaint& paint);

// The picture of 32 bits a pixel `painter` draws on, when what it draws may be written straight
// into its pixels in bands on other threads (no clip, opacity or composition of the painter's
// own to keep, no turn); null otherwise.
QImage* writablePixels(QPainter& painter);
// Where a paint may write into `image` (what `painter` draws on): the pixels of `area` (the
// painter's coordinates) within the painter's system clip, and that clip when it is more than
// one rectangle (empty otherwise).
std::pair<QRect, QRegion> writableArea(QPainter& painter, const QImage& image, const QRectF& area);
// paintOverInBands() straight into what `painter` draws on, over `area` (the painter's
// coordinates) and within its system clip, when writablePixels() takes it; false, having drawn
// nothing, otherwise.
bool paintOverInBands(QPainter& painter, const QRectF& area, const BandPaint& paint, bool splitFreely = false);

// Work started on a pool thread now for a result wanted later, done by whichever thread takes it
// first: the pool thread, or one that wants the result sooner (finish()). The work must wait for
// no other thread.
class AheadWork {
public:
    explicit AheadWork(std::function<void()> work) : work_(std::move(work)) {}
    // Hands the work to the pool; on a pool thread (or without a pool) it waits for finish().
    static void start(const std::shared_ptr<AheadWork>& work);
    // Does the work here unless a thread has taken it, else waits for that thread to finish it.
    // A pool thread never waits: it gets false while the work is under way elsewhere. True once
    // the work is done.
    bool finish();

private:
    bool take();
    std::function<void()> work_;
    std::atomic<bool> taken_{false};
    QMutex mutex_;
    QWaitCondition done_;
    bool finished_ = false;
};

// A picture of many shapes drawn in parts, each on a pool thread of its own, started at once and
// collected later: the caller's thread goes on with its own drawing meanwhile, and the picture's
// wall time shrinks with the cores. A part is a run of the shapes in drawing order, drawn into a
// layer of its own that covers the part's bounds; the layers are then laid over each other in
// order, the first at the bottom, which gives the picture drawn at once (to rounding, where
// shapes of two parts overlap). `paint` draws part `part` in the picture's logical coordinates,
// on several threads at the same time: it must read only what it owns (a snapshot of the
// shapes, resolved colours), never the caller's state.
class LayeredPicture {
public:
    using Paint = std::function<void(QPainter& painter, int part)>;

    // A picture of `pixels` device pixels at `ratio`, clear where nothing is drawn; `bounds` hold
    // each part's logical bounds (what the part draws outside them is lost).
    static std::shared_ptr<LayeredPicture> start(const QSize& pixels, double ratio, std::vector<QRectF> bounds,
                                                 Paint paint);

    // Parts no pool thread has taken yet are drawn on the calling thread; then waits for the rest.
    QImage wait();

    // Splits shapes of the given drawing costs, in drawing order, into at most `parts` runs of
    // about equal cost; returns each run's end (one past its last shape), the last one the count.
    static std::vector<size_t> balancedRuns(const std::vector<double>& costs, int parts);

    // How many parts are worth drawing at once here: the pool's threads but one, which stays for
    // the fills of the caller's own drawing.
    static int usefulParts();

    struct State;
    explicit LayeredPicture(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace PoolPainting
