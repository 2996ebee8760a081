/*
 * Finds which frame each packet of a movie shows. ScanMovie reads the packets through, opens the
 * streams again to be back at the start, and lets NumberByTimes order the frames. When that gives
 * nothing, NumberByDecoding takes a second pass that decodes, and the streams are opened once more
 * for the caller.
 */
#include "movie/movie_scan.h"

#include "movie/decoder_streams.h"
#include "movie/frame_numbering.h"

#include <optional>

namespace {

// Decodes every frame; they come out in the order they are shown, each
// carrying the place of the packet it came from.
std::optional<std::vector<int>> NumberByDecoding(DecoderStreams& streams, std::size_t packetCount,
                                                 OpenProgress* progress) {
    std::vector<int> shown(packetCount, -1);
    int count = 0;
    while (streams.DecodeNext()) {
        if (progress) {
            if (progress->cancelled.load())
                return std::nullopt;
            progress->fraction = streams.ReadFraction();
        }
        const std::int64_t place = streams.FramePlace();
        // A place outside the list or already numbered uses up no number, so the count has no
        // gaps: places 0, 2, 1 give shown = {0, 2, 1}.
        if (place >= 0 && place < static_cast<std::int64_t>(packetCount) &&
            shown[static_cast<std::size_t>(place)] < 0)
            shown[static_cast<std::size_t>(place)] = count++;
    }
    if (count == 0)
        return std::nullopt;
    return shown;
}

} // namespace

OpenResult ScanMovie(DecoderStreams& streams, const std::string& path, OpenProgress* progress,
                     MovieScan& scan) {
    if (OpenResult scanned = streams.ScanPackets(scan.packets, progress); !scanned)
        return scanned;
    if (OpenResult reopened = streams.Open(path); !reopened)
        return reopened;
    std::optional<std::vector<int>> shown = NumberByTimes(scan.packets);
    if (!shown) {
        shown = NumberByDecoding(streams, scan.packets.size(), progress);
        // Asked first, even when frames were numbered, so that a numbering cut short by a failed
        // read is not taken for the whole movie.
        if (OpenResult fault = streams.ReadFault(); !fault)
            return fault;
        if (!shown && progress && progress->cancelled.load())
            return {OpenKind::kCalledOff};
        if (!shown)
            return {OpenKind::kNoFrames};
        if (OpenResult reopened = streams.Open(path); !reopened)
            return reopened;
    }
    scan.shown = std::move(*shown);
    return {};
}
