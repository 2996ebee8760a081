#pragma once

#include "platform/prompt.h"

#include <string>

// Makes sure the output folder exists before an export writes into it. Only
// the last level is ever created. A path that names something other than a
// folder fails too. On failure the user is told and false is returned.
bool EnsureOutDir(const std::string& path, const Prompt& prompt);
