#pragma once

#include "platform/prompt.h"

#include <string>

// Before a continuous export: when `outDir` or its subfolders already hold
// images, asks whether to delete them. False when the user gives up the run;
// true otherwise, after deleting the images if asked to (files that cannot
// be deleted are left, folders always stay).
bool ConfirmClearOutDir(const std::string& outDir, const Prompt& prompt);
