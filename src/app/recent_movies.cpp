/*
 * Keeps a list of paths with the newest first and a fixed maximum length.
 */
#include "app/recent_movies.h"

#include <algorithm>

std::vector<std::string> WithRecentMovie(std::vector<std::string> recent, const std::string& path) {
    // Erasing first avoids a repeat: a, b, c with c added gives c, a, b.
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > kRecentMoviesKept)
        recent.resize(kRecentMoviesKept);
    return recent;
}
