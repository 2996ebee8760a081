#pragma once

#include "platform/prompt.h"

#include <string>
#include <system_error>

// Makes sure the output folder exists before an export writes into it. Only
// the last level is ever created. A path that names something other than a
// folder fails too. On failure the user is told and false is returned.
bool EnsureOutDir(const std::string& path, const Prompt& prompt);

// What the user is told when `path` cannot be made the output folder:
// "出力先フォルダが開けません:", the folder, and why, `error` being what
// creating it failed with (EEXIST for something else that is there).
std::string OutDirFailureMessage(const std::string& path, std::error_code error);
