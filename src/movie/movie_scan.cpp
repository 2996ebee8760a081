#include "movie/movie_scan.h"

#include "movie/decoder_streams.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

constexpr std::int64_t kShowsNothing = -1;

// Decodes every frame with each packet stamped with its own place in the
// file; the frames come out in the order they are shown.
std::optional<std::vector<std::int64_t>>
NumberByDecoding(DecoderStreams& streams, std::size_t packetCount, OpenProgress* progress) {
    std::vector<std::int64_t> places(packetCount);
    std::iota(places.begin(), places.end(), 0);
    streams.StampPackets(std::move(places));
    std::vector<std::int64_t> shown(packetCount, kShowsNothing);
    std::int64_t count = 0;
    while (streams.DecodeNext(std::numeric_limits<std::int64_t>::min())) {
        if (progress) {
            if (progress->cancelled.load())
                return std::nullopt;
            progress->fraction = streams.ReadFraction();
        }
        const std::int64_t place = streams.FramePts();
        if (place >= 0 && place < static_cast<std::int64_t>(packetCount) &&
            shown[static_cast<std::size_t>(place)] == kShowsNothing)
            shown[static_cast<std::size_t>(place)] = count++;
    }
    if (count == 0)
        return std::nullopt;
    return shown;
}

} // namespace

std::optional<MovieScan> ScanMovie(DecoderStreams& streams, const std::string& path,
                                   OpenProgress* progress) {
    MovieScan scan;
    if (!streams.ScanPackets(scan.packets, progress) || !streams.Open(path))
        return std::nullopt;
    const bool timed =
        std::none_of(scan.packets.begin(), scan.packets.end(),
                     [](const PacketInfo& packet) { return packet.pts == PacketInfo::kNoTime; });
    if (timed)
        return scan;

    std::optional<std::vector<std::int64_t>> shown =
        NumberByDecoding(streams, scan.packets.size(), progress);
    if (!shown || !streams.Open(path))
        return std::nullopt;
    scan.stamps = std::move(*shown);
    // Without times of its own the file is read from its start for every
    // frame behind, so no key frame is offered for seeking.
    scan.packets.clear();
    for (const std::int64_t frame : scan.stamps)
        if (frame != kShowsNothing)
            scan.packets.push_back({frame, false});
    return scan;
}
