#pragma once

#include "movie/open_result.h"

#include <QString>
#include <string>

// What the range bar says when `moviePath` did not open:
// "動画を開けません: clip.mp4（ファイルがありません）".
QString CannotOpenText(const std::string& moviePath, const OpenResult& opened);
