#pragma once

#include "export/frame_index.h"

#include <optional>
#include <string>
#include <vector>

// The packets of movies read through recently, kept while the file stays the
// same size and age, so that opening one movie again (a drop's probe and then
// its load, an export beside a run, the command line's check and then its
// run) does not read the whole file once more.
std::optional<std::vector<PacketInfo>> CachedPackets(const std::string& path);
void CachePackets(const std::string& path, const std::vector<PacketInfo>& packets);
