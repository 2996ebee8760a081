#pragma once

#include "movie/frame_index.h"
#include "movie/open_progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DecoderStreams;

// What reading a movie through told about its frames.
struct MovieScan {
    std::vector<PacketInfo> packets;
    // For files whose own times do not tell the order frames are shown in:
    // the number of the frame each packet holds, in file order, -1 for a
    // packet that holds none. Empty for every other file.
    std::vector<std::int64_t> stamps;
};

// Reads `streams`, just opened on `path`, through and leaves them opened
// afresh, stamping packets when the scan has stamps. A file without times
// (an elementary stream, an AVI with B-frames) is decoded once to learn the
// order its frames are shown in. Nothing when there are no frames or
// `progress` calls the scan off.
std::optional<MovieScan> ScanMovie(DecoderStreams& streams, const std::string& path,
                                   OpenProgress* progress);
