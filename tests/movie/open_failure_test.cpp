#include "fixtures/damaged_movie.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/not_movies.h"
#include "fixtures/probed_packets.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"
#include "movie/recent_scans.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ostream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path SmallMovie(const fs::path& dir) {
    FixtureMovieOptions options;
    options.frameCount = 5;
    return WriteFixtureMovieIn(dir, "clip", options);
}

struct OpenCase {
    const char* name;
    // Makes the input in `dir`; its path.
    fs::path (*make)(const fs::path& dir);
    OpenKind kind;
};

void PrintTo(const OpenCase& test, std::ostream* out) {
    *out << test.name;
}

class OpenFailure : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, SaysWhyAndCachesOnlyAMovieThatOpened) {
    const OpenCase& test = GetParam();
    TempDir dir("kivaro-open");
    const fs::path input = test.make(dir.Path());
    if (test.kind == OpenKind::kNoPermission && geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads a file whatever its permissions";

    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    RecentScans scans(1);
    const OpenResult opened = cap.Open(input.string(), nullptr, &scans);

    const bool good = test.kind == OpenKind::kOpened;
    EXPECT_EQ(opened.kind, test.kind) << opened.reason;
    EXPECT_EQ(cap.IsOpened(), good);
    EXPECT_EQ(cap.FrameCount() > 0, good);
    EXPECT_EQ(scans.Find(input.string()).has_value(), good);
    // FFmpeg's or the system's own words are all there is to tell.
    EXPECT_EQ(opened.reason.empty(), test.kind != OpenKind::kOther);
}

struct FaultyMovie {
    FixtureCodec codec;
    // Enough that the bad picture lies beyond what opening reads through.
    int frames;
};

class ReadFault : public testing::TestWithParam<FaultyMovie> {
protected:
    void SetUp() override {
        if (!std::getenv("KIVARO_FAILING_READS"))
            GTEST_SKIP() << "runs in movie_read_faults";
        m_options.frameCount = GetParam().frames;
        m_options.codec = GetParam().codec;
        m_movie = WriteFixtureMovieIn(m_dir.Path(), "faulty", m_options);
    }

    // Opens the movie while the byte at `bad` cannot be read: the open fails
    // as the read did, for the system's reason.
    void ExpectReadFailureOver(std::int64_t bad) {
        ASSERT_GT(bad, 0);
        setenv("KIVARO_READ_FAIL", ("/" + m_movie.filename().string()).c_str(), 1);
        setenv("KIVARO_READ_FAIL_AT", std::to_string(bad).c_str(), 1);
        setenv("KIVARO_READ_FAIL_BYTES", "1", 1);
        const OpenResult failed = m_cap.Open(m_movie.string(), nullptr, &m_scans);
        unsetenv("KIVARO_READ_FAIL");
        EXPECT_EQ(failed.kind, OpenKind::kReadFailed);
        EXPECT_EQ(failed.reason, "Input/output error");
        EXPECT_FALSE(m_cap.IsOpened());
    }

    TempDir m_dir{"kivaro-read-fault"};
    FixtureMovieOptions m_options;
    fs::path m_movie;
    MovieSource m_source;
    MovieSource::Access m_cap = m_source.Acquire();
    RecentScans m_scans{1};
};

// movie_read_faults runs these with tests/fixtures/failing_reads.cpp loaded.
TEST_P(ReadFault, AReadThatFailsMidwayFailsTheOpenAndIsNotKept) {
    // Under a late picture, which only the scan reads: opening reads the head.
    ExpectReadFailureOver(ProbePackets(m_movie).at(m_options.frameCount * 9 / 10).pos);
    EXPECT_FALSE(m_scans.Find(m_movie.string()).has_value());

    // The disk whole again, so is the movie.
    ASSERT_TRUE(m_cap.Open(m_movie.string(), nullptr, &m_scans));
    EXPECT_EQ(m_cap.FrameCount(), m_options.frameCount);
}

// A demuxer takes a header cut short by a failed read for one it cannot make
// sense of.
TEST_P(ReadFault, AReadThatFailsInTheHeaderFailsTheOpenAsARead) {
    // Before the first packet: what the container tells of its streams.
    ExpectReadFailureOver(ProbePackets(m_movie).front().pos / 2);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ReadFault,
                         testing::Values(FaultyMovie{FixtureCodec::Mjpg, 300},
                                         FaultyMovie{FixtureCodec::H264, 1000},
                                         FaultyMovie{FixtureCodec::Mpeg4, 300},
                                         FaultyMovie{FixtureCodec::Vp9, 300},
                                         FaultyMovie{FixtureCodec::Ffv1, 300}),
                         [](const testing::TestParamInfo<FaultyMovie>& movie) {
                             return std::string(FixtureCodecName(movie.param.codec));
                         });

INSTANTIATE_TEST_SUITE_P(
    Inputs, OpenFailure,
    testing::Values(OpenCase{"Movie", SmallMovie, OpenKind::kOpened},
                    OpenCase{"Missing", [](const fs::path& dir) { return dir / "missing.mp4"; },
                             OpenKind::kNoSuchFile},
                    OpenCase{"Folder",
                             [](const fs::path& dir) {
                                 fs::create_directory(dir / "folder.mp4");
                                 return dir / "folder.mp4";
                             },
                             OpenKind::kFolder},
                    OpenCase{"Pipe",
                             [](const fs::path& dir) {
                                 mkfifo((dir / "pipe.mp4").c_str(), 0600);
                                 return dir / "pipe.mp4";
                             },
                             OpenKind::kNotRegularFile},
                    OpenCase{"Unreadable",
                             [](const fs::path& dir) {
                                 const fs::path movie = SmallMovie(dir);
                                 fs::permissions(movie, fs::perms::none);
                                 return movie;
                             },
                             OpenKind::kNoPermission},
                    OpenCase{"Text",
                             [](const fs::path& dir) {
                                 std::ofstream(dir / "notes.txt") << "not a movie\n";
                                 return dir / "notes.txt";
                             },
                             OpenKind::kNotAMovie},
                    OpenCase{"RandomBytes",
                             [](const fs::path& dir) {
                                 WriteRandomBytes(dir / "random.mp4", 64 * 1024);
                                 return dir / "random.mp4";
                             },
                             OpenKind::kNotAMovie},
                    OpenCase{"SoundOnlyMp4",
                             [](const fs::path& dir) {
                                 WriteSoundOnlyMovie(dir / "sound.mp4");
                                 return dir / "sound.mp4";
                             },
                             OpenKind::kNoVideo},
                    OpenCase{"SoundOnlyMkv",
                             [](const fs::path& dir) {
                                 WriteSoundOnlyMovie(dir / "sound.mkv");
                                 return dir / "sound.mkv";
                             },
                             OpenKind::kNoVideo},
                    // Every packet listed, none a decoder can show: the scan alone would pass.
                    OpenCase{"NoPictureDecodes",
                             [](const fs::path& dir) {
                                 const fs::path movie = SmallMovie(dir);
                                 const int packets = static_cast<int>(ProbePackets(movie).size());
                                 for (int place = 0; place < packets; ++place)
                                     BlankPacket(movie, place);
                                 return movie;
                             },
                             OpenKind::kNoFrames},
                    OpenCase{"LinkToItself",
                             [](const fs::path& dir) {
                                 fs::create_symlink("loop.mp4", dir / "loop.mp4");
                                 return dir / "loop.mp4";
                             },
                             OpenKind::kOther}),
    [](const testing::TestParamInfo<OpenCase>& test) { return std::string(test.param.name); });

// Counts the connections made to a port of this machine while it listens.
// Each is closed at once, so that a reader waiting for an answer gets its end.
class Listener {
public:
    Listener() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* any = reinterpret_cast<sockaddr*>(&address);
        if (m_socket < 0 || bind(m_socket, any, size) != 0 || listen(m_socket, 8) != 0 ||
            getsockname(m_socket, any, &size) != 0)
            throw std::runtime_error("no port to listen on");
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] {
            for (;;) {
                const int connection = accept(m_socket, nullptr, nullptr);
                if (connection >= 0) {
                    ++m_connections;
                    close(connection);
                } else if (errno != EINTR) {
                    return; // shut down
                }
            }
        });
    }
    ~Listener() {
        if (m_accepting.joinable())
            Close();
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return m_port; }
    // Stops listening; how many connections were made.
    int Close() {
        shutdown(m_socket, SHUT_RDWR);
        m_accepting.join();
        close(m_socket);
        return m_connections;
    }

private:
    int m_socket;
    int m_port = 0;
    int m_connections = 0; // the accepting thread's until it is joined
    std::thread m_accepting;
};

// A container may name other files to read, as a playlist names its pieces:
// a movie on the disk is read from the disk alone.
TEST(OpenPlaylist, FetchesNothingOverTheNetwork) {
    TempDir dir("kivaro-playlist");
    Listener listener;
    const fs::path playlist = dir.Path() / "list.m3u8";
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:"
                            << listener.Port() << "/piece.ts\n#EXT-X-ENDLIST\n";
    MovieSource source;
    MovieSource::Access cap = source.Acquire();

    EXPECT_FALSE(cap.Open(playlist.string()));
    EXPECT_EQ(listener.Close(), 0);
}

} // namespace
