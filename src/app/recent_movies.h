#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How many movies the path field offers again.
constexpr std::size_t kRecentMoviesKept = 10;

// `recent` with `path` at the front, once, cut to kRecentMoviesKept.
std::vector<std::string> WithRecentMovie(std::vector<std::string> recent, const std::string& path);
