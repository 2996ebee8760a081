#pragma once

#include <optional>
#include <string>

// What the user reads when an image file could not be written: the file, and
// on a line of its own why, when the encoder said why.
std::string WriteFailureMessage(const std::string& path, const std::string& reason);

// What the user reads when the frame to export could not be read.
std::string NoFrameMessage(int frame);

// The line that ends the message of a series that stopped early.
std::string SeriesStoppedLine(int written);

// What the status line says when a series is over: how many images went into
// which folder, and for a series that ended early the frame of its last image.
std::string SeriesEndText(int written, const std::string& folder, std::optional<int> lastFrame);

// What the user reads when a series stopped at a frame it could not read.
std::string SeriesStoppedMessage(int frame, int written);
