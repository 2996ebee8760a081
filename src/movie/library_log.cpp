#include "movie/library_log.h"

extern "C" {
#include <libavutil/log.h>
}

// Sets FFmpeg's log level, one global for the whole process.
void QuietMovieLibraries() {
    av_log_set_level(AV_LOG_FATAL);
}
