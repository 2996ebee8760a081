#pragma once

#include "cli/name_template.h"

#include <optional>
#include <string>
#include <vector>

// Two movies whose images would take the same names in the same folder (the
// same file name from two cards into one --out, clip.mp4 beside clip.mkv):
// the second would overwrite the first, unless `name` tells them apart. Says
// which two, or nothing.
std::optional<std::string> FindNameClash(const std::vector<std::string>& movies,
                                         const std::optional<std::string>& outDir,
                                         const NameTemplate& name, const std::string& ext);
