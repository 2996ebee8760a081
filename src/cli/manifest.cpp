#include "cli/manifest.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Paths are bytes; JSON holds UTF-8, so bytes that are not stand as U+FFFD.
std::string Dumped(const Json& object) {
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

ManifestWriter::~ManifestWriter() {
    if (m_file)
        std::fclose(m_file);
}

bool ManifestWriter::Open(const std::string& path, bool append, std::string& error) {
    m_file = std::fopen(path.c_str(), append ? "a" : "w");
    if (!m_file)
        error = "the manifest " + path + " cannot be written: " + std::strerror(errno);
    return m_file != nullptr;
}

void ManifestWriter::Image(const std::string& movie, const WrittenImage& image, double seconds) {
    Line(Dumped(Json{{"movie", movie},
                     {"frame", image.frame},
                     {"time", seconds},
                     {"path", image.path},
                     {"width", image.width},
                     {"height", image.height},
                     {"bytes", image.bytes}}));
}

void ManifestWriter::Movie(const std::string& movie, const std::string& outcome, int images,
                           const std::string& message) {
    Line(Dumped(
        Json{{"movie", movie}, {"outcome", outcome}, {"images", images}, {"message", message}}));
}

bool ManifestWriter::Ok() const {
    std::lock_guard lock(m_mutex);
    return m_ok;
}

void ManifestWriter::Line(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    const bool written = std::fputs(text.c_str(), m_file) >= 0 && std::fputc('\n', m_file) != EOF &&
                         std::fflush(m_file) == 0;
    m_ok = m_ok && written;
}

std::optional<ManifestRecord> ReadManifest(const std::string& path, std::string& error) {
    ManifestRecord record;
    std::ifstream in(path);
    if (!in) {
        if (errno == ENOENT)
            return record;
        error = "the manifest " + path + " cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    for (std::string line; std::getline(in, line);) {
        const Json object = Json::parse(line, nullptr, false);
        if (!object.is_object() || !object.contains("movie") || !object["movie"].is_string())
            continue;
        const std::string movie = object["movie"];
        if (object.contains("outcome") && object["outcome"].is_string()) {
            if (object["outcome"] == "complete")
                record.complete.insert(movie);
            else
                record.complete.erase(movie);
        } else if (object.contains("path") && object["path"].is_string() &&
                   object.contains("bytes") && object["bytes"].is_number_unsigned()) {
            record.images[object["path"]] = object["bytes"].get<std::uintmax_t>();
        }
    }
    return record;
}
