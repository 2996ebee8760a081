/*
 * Checks how a run's movies are read from a list, shared out among shards and matched to a Slurm
 * array task. ReadMovieList turns a stream into paths and TakeShard picks one shard's part of
 * them. ParseShard and ShardFromSlurm both yield the Shard that TakeShard takes, each as an
 * optional beside an error string, so a caller has to look at both.
 */
#include "cli/movie_list.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

TEST(MovieList, OnePathALineBlankLinesSkipped) {
    // One sample holds a CRLF end, an empty line, blanks inside and around names, and a last line
    // without a newline. Only the line ends are cut, as blanks may belong to a file name.
    std::istringstream in("a.mp4\r\n\nsub dir/映画 1.mp4\n  spaced.mkv  \nlast.avi");
    std::string error;
    EXPECT_EQ(ReadMovieList(in, error), (std::vector<std::string>{"a.mp4", "sub dir/映画 1.mp4",
                                                                  "  spaced.mkv  ", "last.avi"}));
}

TEST(MovieList, ShardsShareTheSortedListOutWhateverItsOrder) {
    const std::vector<std::string> movies{"f", "c", "a", "e", "g", "b", "d"};
    std::map<std::string, int> takers;
    for (int index = 1; index <= 3; ++index)
        for (const std::string& movie : TakeShard(movies, {index, 3}))
            takers[movie] += index;
    // Sorted, the seven are a to g; shard 1 of 3 takes places 1, 4 and 7, so a, d and g.
    EXPECT_EQ(TakeShard(movies, {1, 3}), (std::vector<std::string>{"a", "d", "g"}));
    EXPECT_EQ(TakeShard(movies, {3, 3}), (std::vector<std::string>{"c", "f"}));
    // Each movie in exactly one shard.
    EXPECT_EQ(takers, (std::map<std::string, int>{
                          {"a", 1}, {"b", 2}, {"c", 3}, {"d", 1}, {"e", 2}, {"f", 3}, {"g", 1}}));
    // With more shards than movies the later shards come out empty.
    EXPECT_TRUE(TakeShard({"a"}, {2, 2}).empty());
}

TEST(MovieList, ShardTextIsKOfN) {
    struct {
        const char* text;
        int index; // 0: refused
        int count;
    } const cases[] = {{"1/1", 1, 1},  {"2/8", 2, 8},  {"8/8", 8, 8}, {"0/3", 0, 0},
                       {"4/3", 0, 0},  {"3", 0, 0},    {"a/3", 0, 0}, {"1/0", 0, 0},
                       {"1/3x", 0, 0}, {"-1/3", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        std::string error;
        const std::optional<Shard> shard = ParseShard(c.text, error);
        EXPECT_EQ(shard.has_value(), c.index > 0) << c.text;
        EXPECT_EQ(error.empty(), c.index > 0) << c.text;
        if (shard) {
            EXPECT_EQ(shard->index, c.index) << c.text;
            EXPECT_EQ(shard->count, c.count) << c.text;
        }
    }
}

TEST(MovieList, SlurmArrayTaskGivesItsShard) {
    struct {
        const char* id;
        const char* count;
        const char* min;
        int index; // 0: none; -1: refused
        int total;
    } const cases[] = {
        {"1", "3", "1", 1, 3},   {"3", "3", "1", 3, 3},     {"0", "4", "0", 1, 4},
        {"12", "3", "10", 3, 3}, {"2", "3", nullptr, 3, 3}, {nullptr, "3", "1", 0, 0},
        {"5", "3", "1", -1, 0},  {"x", "3", "1", -1, 0},    {"1", "0", "1", -1, 0},
    };
    // The index is id - min + 1: id 12 with min 10 gives 3. An unset min counts as 0, so id 2
    // gives 3 of 3. Id 5 with min 1 would be 5 of 3, which is refused.
    for (const auto& c : cases) {
        const std::map<std::string, const char*> environment{{"SLURM_ARRAY_TASK_ID", c.id},
                                                             {"SLURM_ARRAY_TASK_COUNT", c.count},
                                                             {"SLURM_ARRAY_TASK_MIN", c.min}};
        std::string error;
        const std::optional<Shard> shard = ShardFromSlurm(
            [&environment](const char* name) {
                const auto found = environment.find(name);
                return found == environment.end() ? nullptr : found->second;
            },
            error);
        SCOPED_TRACE(c.id ? c.id : "unset");
        EXPECT_EQ(shard.has_value(), c.index > 0);
        // An unset task id is no error: there is no shard, and error stays empty.
        EXPECT_EQ(error.empty(), c.index >= 0) << error;
        if (shard) {
            EXPECT_EQ(shard->index, c.index);
            EXPECT_EQ(shard->count, c.total);
        }
    }
}

} // namespace
