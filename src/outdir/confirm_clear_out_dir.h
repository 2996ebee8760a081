#pragma once

#include "outdir/old_images.h"
#include "platform/prompt.h"

#include <functional>
#include <string>

// Asks whether to delete `old`: Yes, No or Cancel.
using ClearQuestion = std::function<PromptAnswer(const OldImages& old)>;

// Before a continuous export that writes `imageExt` images: when `outDir` or
// its subfolders already hold images (FindOldImages), asks whether to delete
// them. False when the user gives up the run; true otherwise, after deleting
// the images if asked to (files that cannot be deleted are left, folders
// always stay).
bool ClearOutDir(const std::string& outDir, const std::string& imageExt, const ClearQuestion& ask);

// ClearOutDir asking through `prompt`, with Yes/No/Cancel, in the window's
// words: the question's two fixed lines, then the folder, how
// many images of which endings, and how many of them lie in subfolders.
bool ConfirmClearOutDir(const std::string& outDir, const std::string& imageExt,
                        const Prompt& prompt);
