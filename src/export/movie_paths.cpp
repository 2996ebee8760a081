#include "export/movie_paths.h"

#include "platform/utf8.h"

std::string ProposeOutDir(const std::string& moviePath) {
    return std::string(Utf8DropLastBytes(moviePath, 4)) + "_images";
}
