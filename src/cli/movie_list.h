#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// No path is longer (PATH_MAX), so a longer line is no movie.
inline constexpr std::size_t kLongestListLine = 4096;
// Far more movies than a run can take, and few enough to hold: an endless
// list of short lines (`yes |`) ends here.
inline constexpr std::size_t kMostListLines = 1'000'000;

// One movie path per line; blank lines are skipped, a carriage return before
// the line feed is no part of the name, nor is a byte-order mark that starts
// the list. None, with `error` saying which line, when a line is longer than
// kLongestListLine or holds a NUL byte (the list is no text), or when the
// list goes on past kMostListLines. Reads no further than that line, so an
// endless list ends.
std::optional<std::vector<std::string>> ReadMovieList(std::istream& in, std::string& error);

// The K-th of N equal parts of a movie list, K counted from 1.
struct Shard {
    int index = 1;
    int count = 1;
};

// "K/N" with 1 <= K <= N; none, with `error` said, otherwise.
std::optional<Shard> ParseShard(const std::string& text, std::string& error);

// A Slurm job array's task: SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN
// (0 when unset), of SLURM_ARRAY_TASK_COUNT. None outside an array; `error`
// said when the variables make no shard.
std::optional<Shard> ShardFromSlurm(const std::function<const char*(const char*)>& getenv,
                                    std::string& error);

// Every count-th movie of the sorted list from the index-th on, in that order,
// so that the tasks of one list share it out whatever order it came in.
std::vector<std::string> TakeShard(std::vector<std::string> movies, const Shard& shard);
