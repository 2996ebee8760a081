#include "cli/quiet_libraries.h"

#include <cstdarg>
#include <opencv2/core/utils/logger.hpp>

extern "C" {
#include <libavutil/log.h>
}

namespace {

void DiscardFfmpegMessage(void*, int, const char*, std::va_list) {}

} // namespace

void SilenceLibraries() {
    // A callback, not a level: nothing at all, however grave.
    av_log_set_callback(DiscardFfmpegMessage);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}
