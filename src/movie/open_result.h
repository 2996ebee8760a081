#pragma once

#include <string>
#include <utility>

// Why a movie did not open; each front end words it in its own language.
enum class OpenKind {
    kOpened,
    kNoSuchFile,
    kFolder,
    kNotRegularFile, // a pipe, device or socket, which reading could wait on for ever
    kNoPermission,
    kNotAMovie,  // no container FFmpeg knows
    kNoVideo,    // a container without a video stream, such as sound alone
    kNoFrames,   // a video stream without a frame that decodes
    kCalledOff,  // the OpenProgress asked it to stop
    kReadFailed, // the system failed a read before the file's end; `reason` tells
    kOther,      // `reason` tells
};

struct OpenResult {
    OpenResult(OpenKind outcome = OpenKind::kOpened, std::string told = {})
        : kind(outcome), reason(std::move(told)) {}

    explicit operator bool() const { return kind == OpenKind::kOpened; }

    OpenKind kind;
    // The system's or FFmpeg's own words, for kReadFailed and kOther.
    std::string reason;
};
