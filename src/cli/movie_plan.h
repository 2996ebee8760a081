#pragma once

#include <optional>
#include <string>
#include <vector>

// The frames one movie's run covers.
struct MoviePlan {
    int start = 0;
    int end = 0;             // the run stops before this frame
    int images = 0;          // what a run to the end writes
    std::vector<int> frames; // those it writes, ascending
    std::string problem;     // why nothing can be exported; empty when the plan holds
};

// "1 image", "2 images".
std::string Images(int count);

// --start and --end against a movie of `frameCount` frames: by default the
// whole movie, and, as the window's end marker does, never past its end.
MoviePlan PlanRange(std::optional<int> start, std::optional<int> end, int interval, int frameCount);

// Writes the frames of `frames` instead of every interval-th.
void PlanFrames(MoviePlan& plan, std::vector<int> frames);

// --one F against a movie of `frameCount` frames.
MoviePlan PlanOneFrame(int frame, int frameCount);
