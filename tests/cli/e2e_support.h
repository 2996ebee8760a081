#pragma once

#include "cli_process.h"
#include "fixtures/fixture_movie.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fixture movie written once per process, under a folder of its own.
std::filesystem::path SharedMovie(const std::string& stem, const FixtureMovieOptions& options);

// The smallest movie the index pattern fits, `frames` long.
FixtureMovieOptions SmallMovie(int frames, FixtureCodec codec = FixtureCodec::Mjpg,
                               int blackTopRows = 0);

// The window's continuous export: loading the movie (open, read the first
// frame, range over the whole movie), marking `start`..`end`, then the steps
// of its start button, every question answered Yes.
void ExportAsTheWindow(const std::filesystem::path& movie, const std::filesystem::path& out,
                       const std::string& ext, int start, int end, int interval, bool skip);

// The window's single-frame button on a freshly loaded movie.
void ExportOneAsTheWindow(const std::filesystem::path& movie, const std::filesystem::path& out,
                          const std::string& ext, int frame);

// Every regular file in `folder` by name, with its bytes. Empty when there is no folder.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder);

// How many entries `folder` holds; 0 when there is no folder.
std::size_t EntriesIn(const std::filesystem::path& folder);

// Stops `cli` once `folder` holds `entries` entries; false when the run ended first.
bool PauseOnceThereAre(CliProcess& cli, const std::filesystem::path& folder, std::size_t entries);

// Every entry in `folder` by name, with the index the image in it carries
// (-1 when it carries none).
std::map<std::string, int> IndicesIn(const std::filesystem::path& folder);

// "<stem>_<frame>.<ext>" for each frame, with the frame as its index.
std::map<std::string, int> ImagesOf(const std::string& stem, const std::vector<int>& frames,
                                    const std::string& ext = "jpg");

// first, first + step, ... below end.
std::vector<int> Frames(int first, int end, int step);
