#pragma once

#include "export/image_encoder.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// JSON Lines: one object per image as it lands, one per movie as it ends.
// Each line is flushed at once, so that a run cut short keeps its record.
class ManifestWriter {
public:
    ManifestWriter() = default;
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    // Appends to `path`, or starts it afresh; false, with `error` said, when
    // it cannot be opened.
    bool Open(const std::string& path, bool append, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    // From any thread.
    void Image(const std::string& movie, const WrittenImage& image, double seconds);
    void Movie(const std::string& movie, const std::string& outcome, int images,
               const std::string& message);
    // Whether every line so far reached the file.
    bool Ok() const;

private:
    void Line(const std::string& text);

    std::FILE* m_file = nullptr;
    mutable std::mutex m_mutex;
    bool m_ok = true;
};

// What an earlier manifest says was done.
struct ManifestRecord {
    std::set<std::string> complete;               // movies whose last line says complete
    std::map<std::string, std::uintmax_t> images; // image path -> bytes, the latest line
};

// Lines that are not whole objects (a run killed mid-line) are passed over;
// a missing file is an empty record. None, with `error` said, when the file
// is there but cannot be read.
std::optional<ManifestRecord> ReadManifest(const std::string& path, std::string& error);
