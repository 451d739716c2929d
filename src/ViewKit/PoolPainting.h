#pragma once
// Drawing a large cached picture (a map's resting tiles or slices) on a thread of the global
// thread pool while the caller waits. The raster painter splits every large fill over that pool
// and waits for the pieces, one hand-over per fill; a picture of hundreds of shapes then spends
// more time handing fills over (and, on a busy machine, waiting for the pool's threads to be
// scheduled) than filling. Run on a pool thread, the painter fills inline. The caller is blocked
// meanwhile, so `paint` may read the caller's state; it must draw only into QImages (no
// widgets, no QPixmap). When no pool thread is free it runs on the calling thread.

#include <functional>

namespace PoolPainting {

void paintAndWait(const std::function<void()>& paint);

}  // namespace PoolPainting
