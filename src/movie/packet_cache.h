#pragma once

#include "movie/movie_scan.h"

#include <optional>
#include <string>

// The scans of movies read through recently, kept while the file stays the
// same size and age, so that opening one movie again (a drop's probe and then
// its load, an export beside a run, the command line's check and then its
// run) does not read the whole file once more.
std::optional<MovieScan> CachedScan(const std::string& path);
void CacheScan(const std::string& path, MovieScan scan);
