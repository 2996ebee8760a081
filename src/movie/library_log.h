#pragma once

// Keeps FFmpeg's own warnings, which a damaged movie sets off by the
// screenful, off standard error, leaving only what ends a program. Each
// program calls it once, first thing; the reader never changes it.
void QuietMovieLibraries();
