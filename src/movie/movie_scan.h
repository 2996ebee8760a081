#pragma once

#include "movie/frame_index.h"
#include "movie/open_progress.h"
#include "movie/open_result.h"

#include <string>
#include <vector>

class DecoderStreams;

// What reading a movie through told about its frames.
struct MovieScan {
    std::vector<PacketInfo> packets; // every packet of the video stream, in file order
    std::vector<int> shown;          // the frame each packet shows, -1 for none
};

// Reads `streams`, just opened on `path`, through into `scan` and leaves them
// opened afresh. Where the file's times do not tell the order frames are shown
// in (missing, repeated or jumping back), its frames are decoded once to learn
// it. Fails when there are no frames or `progress` calls the scan off.
OpenResult ScanMovie(DecoderStreams& streams, const std::string& path, OpenProgress* progress,
                     MovieScan& scan);
