#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// One movie path per line; blank lines are skipped and a carriage return
// before the line feed is no part of the name.
std::vector<std::string> ReadMovieList(std::istream& in);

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
