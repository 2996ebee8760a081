#pragma once

#include "export/image_encoder.h"
#include "movie/decode_damage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct CliOptions;

// The options that shape each image, by the option that sets them ("--quality"
// -> "100"), in a fixed order.
using ImageShape = std::vector<std::pair<std::string, std::string>>;

ImageShape ShapeOf(const CliOptions& options);
// Empty when both give the same images; otherwise the first option that
// differs, with the manifest's value and this run's.
std::string ShapeDifference(const ImageShape& recorded, const ImageShape& now);

// JSON Lines. The first line is a header, {"kivaro-manifest":1,"options":{...}},
// that marks the file as a manifest and records the image shape; then one
// object per image as it lands and one per movie as it ends. A path that is
// not UTF-8 goes in "<key>_bytes" instead of "<key>", percent-encoded.
// Each line reaches the file in whole or not at all.
class ManifestWriter {
public:
    ManifestWriter() = default;
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    // Takes `path` for the run, before anything is written: it must be no
    // file (made now, unless `create` is false), an empty one or a manifest,
    // and none of `inputs` (the movies and their list). It stays locked
    // until the writer goes, so a second run naming it is refused. False,
    // with `error` said, when refused; the file is then as it was.
    bool Claim(const std::string& path, const std::vector<std::string>& inputs, bool create,
               std::string& error);
    // Empties the claimed file, or with `append` keeps it but a cut last
    // line; then writes a header unless `recorded` (the file's latest) is
    // the same shape.
    bool Start(bool append, const ImageShape& shape, const std::optional<ImageShape>& recorded,
               std::string& error);
    bool IsOpen() const { return m_started; }
    // Whether `path` is the claimed file, by any name.
    bool IsFile(const std::string& path) const;
    // From any thread.
    void Image(const std::string& movie, const WrittenImage& image, double seconds);
    // With what the decoder found wrong in the movie. On the disk with every
    // line before it once this returns.
    void Movie(const std::string& movie, const std::string& outcome, int images,
               const std::string& message, const DecodeDamage& damage = {});
    // Whether every line so far reached the file; after the first that did
    // not, none is written.
    bool Ok() const;
    // Why a line could not be written.
    std::string Failure() const;

private:
    void Line(std::string text);

    std::string m_path;
    int m_fd = -1;
    bool m_started = false;
    mutable std::mutex m_mutex;
    std::uintmax_t m_size = 0; // bytes of whole lines
    std::string m_failure;
};

// What an earlier manifest says was done.
struct ManifestRecord {
    std::set<std::string> complete;               // movies whose last line says complete
    std::map<std::string, std::uintmax_t> images; // image path -> bytes, the latest line
    // The latest header's; a header of another shape starts the record afresh.
    std::optional<ImageShape> shape;
    std::vector<std::string> warnings; // lines passed over, for the user
};

// Lines that are not whole objects (a run killed mid-line) are passed over,
// with a warning; a missing file is an empty record. None, with `error`
// said, when the file is there but cannot be read.
std::optional<ManifestRecord> ReadManifest(const std::string& path, std::string& error);
