#pragma once
// The options a live-TV movie player is made with: a live channel (no seeking, no time line), whether the
// user may switch between the half-size and the full-screen player, and whether the more button shows.

struct QVMoviePlayerConfig {
    bool isLive = false;
    bool sizeAdjustable = true;
    bool needMoreFeature = true;
};
