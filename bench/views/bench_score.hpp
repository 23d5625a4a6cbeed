#pragma once
// The score view's benchmark: the kit's own work per frame, then whole frames in a window.
namespace bench_views {
int score_headless();
int score_windowed();
}  // namespace bench_views
