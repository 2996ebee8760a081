#pragma once

#include <string>

// What the user reads when an image file could not be written: the file, and
// on a line of its own why, when the encoder said why.
std::string WriteFailureMessage(const std::string& path, const std::string& reason);

// What the user reads when the frame to export could not be read.
std::string NoFrameMessage(int frame);

// The line that ends the message of a series that stopped early.
std::string SeriesStoppedLine(int written);

// What the user reads when a series stopped at a frame it could not read.
std::string SeriesStoppedMessage(int frame, int written);
