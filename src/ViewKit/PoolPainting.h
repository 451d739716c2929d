#pragma once
// Drawing a large cached picture (a map's resting tiles or slices) on threads of the global
// thread pool. The raster painter splits every large fill over that pool and waits for the
// pieces, one hand-over per fill; a picture of hundreds of shapes then spends more time handing
// fills over (and, on a busy machine, waiting for the pool's threads to be scheduled) than
// filling. Run on a pool thread, the painter fills inline. Only QImages are drawn there (no
// widgets, no QPixmap).

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace PoolPainting {

// Runs `paint` on a pool thread while the caller waits, so `paint` may read the caller's state.
// When no pool thread is free it runs on the calling thread.
void paintAndWait(const std::function<void()>& paint);

// A picture painted in horizontal strips, each on a pool thread of its own, started at once and
// collected later: the caller's thread goes on with its own drawing meanwhile, and the picture's
// wall time shrinks with the cores. Every strip gets a painter on its own rows of the picture,
// translated so the picture's logical coordinates hold, together with the strip's logical rect
// (shapes wholly outside it may be skipped); a shape drawn across a strip's edge comes out as if
// the picture had been drawn at once. `paint` runs on several threads at the same time: it must
// read only what it owns (a snapshot of the shapes, resolved colours), never the caller's state.
class StripPicture {
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& strip)>;

    // A picture of `pixels` device pixels at `ratio`, clear where nothing is drawn; `rowEnds` are
    // the strips' last rows + 1, ascending, the last one the picture's height.
    static std::shared_ptr<StripPicture> start(const QSize& pixels, double ratio, std::vector<int> rowEnds,
                                               Paint paint);

    // Strips no pool thread has taken yet are drawn on the calling thread; then waits for the rest.
    const QImage& wait();

    // Strips of equal drawing work: `weights` are the shapes' costs spread over their rows
    // (`rows` as [first, last + 1) pairs in device pixels, clamped to the height).
    static std::vector<int> balancedRowEnds(int height, int strips,
                                            const std::vector<std::pair<int, int>>& rows,
                                            const std::vector<double>& weights);

    // How many strips are worth drawing at once here: the pool's threads but one, which stays
    // for the fills of the caller's own drawing.
    static int usefulStrips();

    struct State;
    explicit StripPicture(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace PoolPainting
