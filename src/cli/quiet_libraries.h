#pragma once

// Keeps FFmpeg's and OpenCV's own warnings, which a damaged movie sets off
// by the screenful, off standard error: kivaro-export says what went wrong in
// its own lines. Called first thing, before any library is used.
void SilenceLibraries();
