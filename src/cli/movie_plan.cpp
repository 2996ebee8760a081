/*
 * Works out which frames a run exports, from frame numbers already resolved by the caller.
 * PlanRange and PlanOneFrame build a plan or fill in its problem, and PlanFrames can then swap the
 * frames of a valid one.
 */
#include "cli/movie_plan.h"

#include "export/frame_range.h"

#include <algorithm>

namespace {

std::string Frames(int count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

std::string Images(int count) {
    return std::to_string(count) + (count == 1 ? " image" : " images");
}

MoviePlan PlanRange(std::optional<int> start, std::optional<int> end, int interval,
                    int frameCount) {
    MoviePlan plan;
    if (frameCount <= 0) {
        plan.problem = "the movie reports no frames";
        return plan;
    }
    FrameRange range;
    range.m_nFrameCount = frameCount;
    plan.start = FrameRange::StartMarkerRule(start.value_or(0));
    plan.end = range.EndMarkerRule(end.value_or(frameCount));
    if (plan.start >= frameCount) {
        plan.problem = "--start " + std::to_string(plan.start) + " is not inside the movie (" +
                       Frames(frameCount) + ")";
        return plan;
    }
    // Times given for both can still fall on one frame.
    if (plan.start >= plan.end) {
        plan.problem = "--start (frame " + std::to_string(plan.start) +
                       ") is not before --end (frame " + std::to_string(plan.end) + ")";
        return plan;
    }
    const long long step = std::max(interval, 1);
    // Rounds up, because a last partial step still gives an image: frames 0 to 300 by 60 give 359
    // / 60 = 5, and 0 to 301 give 6. This matches the loop below.
    plan.images = static_cast<int>((plan.end - plan.start + step - 1) / step);
    plan.frames.reserve(static_cast<std::size_t>(plan.images));
    // Counts in long long, so adding a large interval to the last frame can't overflow an int.
    for (long long frame = plan.start; frame < plan.end; frame += step)
        plan.frames.push_back(static_cast<int>(frame));
    return plan;
}

// Leaves start and end as they were, so the planned range stays the same.
void PlanFrames(MoviePlan& plan, std::vector<int> frames) {
    plan.frames = std::move(frames);
    plan.images = static_cast<int>(plan.frames.size());
}

MoviePlan PlanOneFrame(int frame, int frameCount) {
    MoviePlan plan;
    if (frame >= frameCount) {
        plan.problem = "--one " + std::to_string(frame) + " is not inside the movie (" +
                       Frames(frameCount) + ")";
        return plan;
    }
    plan.start = frame;
    plan.end = frame + 1;
    plan.images = 1;
    plan.frames = {frame};
    return plan;
}
