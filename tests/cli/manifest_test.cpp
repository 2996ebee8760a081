#include "cli/manifest.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Manifest : public testing::Test {
protected:
    TempDir m_dir{"kivaro-manifest"};
    std::filesystem::path m_file = m_dir.Path() / "run.jsonl";
};

TEST_F(Manifest, OneObjectALineEachOnDiskAtOnce) {
    ManifestWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(m_file.string(), false, error)) << error;
    writer.Image("映画 1.mp4", {"out/a_000120.jpg", 120, 640, 360, 12345}, 4.004);
    // Read while the writer is still open: a run cut short keeps its record.
    std::vector<std::string> lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], R"({"movie":"映画 1.mp4","frame":120,"time":4.004,)"
                        R"("path":"out/a_000120.jpg","width":640,"height":360,"bytes":12345})");
    writer.Movie("映画 1.mp4", "complete", 1, "said \"done\"\n");
    lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], R"({"movie":"映画 1.mp4","outcome":"complete","images":1,)"
                        R"("message":"said \"done\"\n"})");
    EXPECT_TRUE(writer.Ok());
}

TEST_F(Manifest, PathsThatAreNotUtf8StillMakeJson) {
    ManifestWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(m_file.string(), false, error)) << error;
    writer.Image("bad\xff.mp4", {"out/bad\xff_000000.jpg", 0, 2, 2, 10}, 0);
    const std::vector<std::string> lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_FALSE(nlohmann::json::parse(lines[0], nullptr, false).is_discarded()) << lines[0];
}

TEST_F(Manifest, ReadBackTellsCompleteMoviesAndWholeImages) {
    std::ofstream(m_file)
        << R"({"movie":"a.mp4","frame":0,"time":0,"path":"o/a_000000.jpg","width":2,"height":2,"bytes":10})"
           "\n"
        << R"({"movie":"a.mp4","outcome":"complete","images":1,"message":""})"
           "\n"
        << R"({"movie":"b.mp4","outcome":"complete","images":3,"message":""})"
           "\n"
        << R"({"movie":"b.mp4","outcome":"failed","images":1,"message":""})"
           "\n"
        << R"({"movie":"c.mp4","outcome":"interrupted","images":1,"message":""})"
           "\n"
        << R"({"movie":"a.mp4","frame":5,"time":0.2,"path":"o/a_000005.jpg","wid)";
    std::string error;
    const std::optional<ManifestRecord> record = ReadManifest(m_file.string(), error);
    ASSERT_TRUE(record) << error;
    // The latest line of a movie counts; a line cut off by a killed run is passed over.
    EXPECT_EQ(record->complete, (std::set<std::string>{"a.mp4"}));
    EXPECT_EQ(record->images, (std::map<std::string, std::uintmax_t>{{"o/a_000000.jpg", 10}}));
}

TEST_F(Manifest, MissingIsEmptyAndUnwritableIsAnError) {
    std::string error;
    const std::optional<ManifestRecord> missing =
        ReadManifest((m_dir.Path() / "none.jsonl").string(), error);
    ASSERT_TRUE(missing) << error;
    EXPECT_TRUE(missing->complete.empty());
    ManifestWriter writer;
    EXPECT_FALSE(writer.Open((m_dir.Path() / "no" / "such.jsonl").string(), false, error));
    EXPECT_NE(error.find("such.jsonl"), std::string::npos) << error;
}

TEST_F(Manifest, AppendKeepsWhatWasThere) {
    std::ofstream(m_file) << "earlier\n";
    for (const bool append : {true, false}) {
        ManifestWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(m_file.string(), append, error));
        writer.Movie("m", "complete", 0, "");
        EXPECT_EQ(Lines(m_file).size(), append ? 2U : 1U);
    }
}

} // namespace
