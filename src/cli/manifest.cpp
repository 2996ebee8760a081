/*
 * Keeps a JSON Lines record of written images and ended movies, and reads it back to tell what was
 * done under which options. A writer is used in order: Claim checks and opens the file, Start
 * trims it to whole lines and adds a header where needed, then Image and Movie pass their lines to
 * Line, which appends them under m_mutex at offset m_size. The first failed write or sync stays in
 * m_failure and stops later lines. ReadManifest replays the file from the top, so later lines
 * override earlier ones.
 */
#include "cli/manifest.h"

#include "cli/options.h"
#include "movie/quoted_text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kHeaderKey = "kivaro-manifest";
constexpr int kVersion = 1;
// A header longer than this is not one of ours.
constexpr std::size_t kHeaderMostBytes = 64 * 1024;

// Lets the JSON library decide: its strict dump throws type_error on a string that is not valid
// UTF-8.
bool IsUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

// '%' is excluded so that decoding is unambiguous, the quote and backslash so that the result
// needs no JSON escapes.
bool Verbatim(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F && byte != '%' && byte != '"' && byte != '\\';
}

std::string PercentEncoded(const std::string& bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : bytes) {
        // Through unsigned char, since a negative char would give a wrong index below. Byte 0xE9
        // becomes "%E9": 0xE is the high half, 9 the low.
        const auto byte = static_cast<unsigned char>(c);
        if (Verbatim(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

// Undoes PercentEncoded; none when a '%' is not followed by two hex digits.
std::optional<std::string> PercentDecoded(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            bytes += text[at];
            continue;
        }
        unsigned value = 0;
        const char* digits = text.data() + at + 1;
        // The length is tested before the digits are read. "%41" has size 3, so at + 2 = 2 is
        // still inside; "%4" is refused. The pointer test refuses "%4g", where parsing stops after
        // one digit.
        if (at + 2 >= text.size() ||
            std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
        at += 2;
    }
    return bytes;
}

// Paths are bytes and JSON strings are UTF-8: a path that is not goes in a
// field of its own, so that readers of "path" never meet a changed name.
void PutPath(Json& object, const std::string& key, const std::string& path) {
    if (IsUtf8(path))
        object[key] = path;
    else
        object[key + "_bytes"] = PercentEncoded(path);
}

// Counterpart of PutPath; the plain key wins if both are there. Each key is tested with contains
// first, because operator[] on a const object must not be given a missing key.
std::optional<std::string> PathIn(const Json& object, const std::string& key) {
    if (object.contains(key) && object[key].is_string())
        return object[key].get<std::string>();
    const std::string bytesKey = key + "_bytes";
    if (object.contains(bytesKey) && object[bytesKey].is_string())
        return PercentDecoded(object[bytesKey].get<std::string>());
    return std::nullopt;
}

// The text goes into the header and is compared as a string, so equal sizes must always give equal
// text. to_chars writes the shortest form that reads back as the same double, whatever the locale:
// a factor of 0.5 gives "--scale 0.5".
std::string SizeText(const ImageSize& size) {
    const auto number = [](double value) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return std::string(text, end);
    };
    if (const auto* scaled = std::get_if<ScaledSize>(&size))
        return "--scale " + number(scaled->factor);
    if (const auto* width = std::get_if<SizeToWidth>(&size))
        return "--width " + std::to_string(width->width);
    if (const auto* height = std::get_if<SizeToHeight>(&size))
        return "--height " + std::to_string(height->height);
    return "whole frames";
}

Json HeaderOf(const ImageShape& shape) {
    // Starts as an object, so that an empty shape is written as {} and not as null.
    Json options = Json::object();
    for (const auto& [option, value] : shape)
        options[option] = value;
    return Json{{kHeaderKey, kVersion}, {"options", options}};
}

// Also takes the discarded value a failed parse gives: is_object() is false for it, and the later
// tests are not reached.
bool IsHeader(const Json& object) {
    return object.is_object() && object.contains(kHeaderKey) &&
           object[kHeaderKey].is_number_integer();
}

ImageShape ShapeIn(const Json& header) {
    ImageShape shape;
    // A value that is not a string is kept as its JSON text, so the number 90 reads as "90" and
    // compares equal to it.
    if (header.contains("options") && header["options"].is_object())
        for (const auto& [option, value] : header["options"].items())
            shape.emplace_back(option, value.is_string() ? value.get<std::string>() : value.dump());
    return shape;
}

// To be called straight after the failed call, before another one changes errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// The file's first line, at most `most` bytes of it.
std::string FirstLine(int fd, std::size_t most) {
    std::string line;
    char block[4096];
    for (off_t at = 0; line.size() < most;) {
        // pread leaves the file offset alone. An error ends the loop like the end of the file
        // does, with what was read so far.
        const ssize_t got = pread(fd, block, sizeof block, at);
        if (got <= 0)
            break;
        const std::string_view read(block, static_cast<std::size_t>(got));
        const std::size_t end = read.find('\n');
        // Without a newline `end` is npos, and substr then takes the whole block.
        line.append(read.substr(0, end));
        if (end != std::string_view::npos)
            break;
        at += got;
    }
    return line;
}

// The bytes up to and with the last newline.
std::optional<off_t> WholeLinesEnd(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0)
        return std::nullopt;
    char block[4096];
    // Searches backwards block by block, so only the tail is read: 10000 bytes are read from 5904,
    // then 1808, then 0, stopping at the first newline met. For "abc\nde" the newline is at index
    // 3, so the result is 4 and "de" is cut.
    for (off_t end = info.st_size; end > 0;) {
        const off_t from = end > static_cast<off_t>(sizeof block) ? end - sizeof block : 0;
        const ssize_t got = pread(fd, block, static_cast<std::size_t>(end - from), from);
        if (got != end - from)
            return std::nullopt;
        for (ssize_t at = got; at > 0; --at)
            if (block[at - 1] == '\n')
                return from + at;
        end = from;
    }
    // An empty file, or one without a newline, holds no whole line.
    return 0;
}

} // namespace

// These keys and texts are stored in headers and compared as strings. Rewording one makes
// manifests written before look like they have another shape, and the order decides which
// difference is reported first.
ImageShape ShapeOf(const CliOptions& options) {
    return {{"--ext", options.imageExt},
            {"--quality", std::to_string(options.image.quality)},
            {"--png-compression", options.image.pngCompression
                                      ? std::to_string(*options.image.pngCompression)
                                      : "OpenCV's"},
            {"--chroma", options.image.chroma444 ? "444" : "420"},
            {"size", SizeText(options.image.size)},
            {"--border", options.trimBorder ? "auto" : "none"},
            {"--name", options.name.Text()}};
}

std::string ShapeDifference(const ImageShape& recorded, const ImageShape& now) {
    const auto find = [](const ImageShape& shape, const std::string& option) {
        for (const auto& [key, value] : shape)
            if (key == option)
                return std::optional<std::string>(value);
        return std::optional<std::string>();
    };
    for (const auto& [option, value] : now) {
        const std::optional<std::string> was = find(recorded, option);
        if (!was)
            return option + ": the manifest does not record it";
        if (*was != value)
            return option + ": " + Quoted(*was) + " in the manifest, " + Quoted(value) +
                   " in this run";
    }
    // The loop above sees only this run's options; this one finds those that just the manifest
    // has.
    for (const auto& [option, value] : recorded)
        if (!find(now, option))
            return option + ": " + Quoted(value) + " in the manifest, unknown to this run";
    return {};
}

ManifestWriter::~ManifestWriter() {
    if (m_fd >= 0)
        close(m_fd); // also lets go of the lock
}

bool ManifestWriter::Claim(const std::string& path, const std::vector<std::string>& inputs,
                           bool create, std::string& error) {
    m_path = path;
    const std::string named = "--manifest " + path;
    struct stat info;
    // stat follows links, so a link to a regular file is accepted and compared by its target.
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = named + " is not a regular file; nothing was written";
            return false;
        }
        // By file, not by name: "./a.mp4", a link or a hard link are the movie too.
        for (const std::string& input : inputs) {
            struct stat other;
            if (stat(input.c_str(), &other) == 0 && other.st_dev == info.st_dev &&
                other.st_ino == info.st_ino) {
                error = named + " is the same file as " + Quoted(input) +
                        ", one of the movies or their list; nothing was written";
                return false;
            }
        }
        // Without `create` the file is only looked at, so it is opened for reading and not locked
        // below. O_NONBLOCK keeps open from waiting should the path have become a pipe since stat.
        m_fd = open(path.c_str(), (create ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    } else if (errno == ENOENT) {
        // Nothing to check and nothing to make: the claim succeeds with m_fd still -1.
        if (!create)
            return true;
        // O_EXCL makes this fail if a file has appeared since stat, instead of taking one that was
        // not checked.
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (m_fd < 0) {
        error = named + " cannot be written: " + ErrnoText();
        return false;
    }
    // LOCK_NB refuses at once instead of waiting for the other run to end.
    if (create && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK
                    ? named + " is in use by another kivaro-export run; runs never share a "
                              "manifest, and nothing was written"
                    : named + " cannot be locked: " + ErrnoText();
        return false;
    }
    // Read after locking, so that another run holding the lock cannot be changing it. An empty
    // first line passes, which lets in the file just made.
    const std::string first = FirstLine(m_fd, kHeaderMostBytes);
    if (!first.empty() && !IsHeader(Json::parse(first, nullptr, false))) {
        error = named + " is not a Kivaro manifest (its first line is no {\"" + kHeaderKey +
                "\":...} header); it was left as it is, and nothing was written";
        return false;
    }
    return true;
}

// Must finish before other threads call Image or Movie, since it sets m_size and m_started without
// the mutex.
bool ManifestWriter::Start(bool append, const ImageShape& shape,
                           const std::optional<ImageShape>& recorded, std::string& error) {
    const std::optional<off_t> keep = append ? WholeLinesEnd(m_fd) : std::optional<off_t>(0);
    if (!keep || ftruncate(m_fd, *keep) != 0) {
        error = "--manifest " + m_path + " cannot be written: " + ErrnoText();
        return false;
    }
    m_size = static_cast<std::uintmax_t>(*keep);
    // Set before the header is written, because Line drops text until then.
    m_started = true;
    // The latest header still holds, so none is added. With another shape a new header follows the
    // old lines, and ReadManifest then drops the entries before it.
    if (append && *keep > 0 && recorded && ShapeDifference(*recorded, shape).empty())
        return true;
    Line(HeaderOf(shape).dump());
    if (!Ok())
        error = "--manifest " + m_path + " cannot be written: " + Failure();
    return Ok();
}

// Compares device and inode; false before a file is claimed or when `path` cannot be looked up.
bool ManifestWriter::IsFile(const std::string& path) const {
    struct stat claimed;
    struct stat other;
    return m_fd >= 0 && fstat(m_fd, &claimed) == 0 && stat(path.c_str(), &other) == 0 &&
           claimed.st_dev == other.st_dev && claimed.st_ino == other.st_ino;
}

void ManifestWriter::Image(const std::string& movie, const WrittenImage& image, double seconds) {
    Json line;
    PutPath(line, "movie", movie);
    line["frame"] = image.frame;
    line["time"] = seconds;
    PutPath(line, "path", image.path);
    line["width"] = image.width;
    line["height"] = image.height;
    line["bytes"] = image.bytes;
    // The strict dump does not throw here, as PutPath has encoded any path that is not UTF-8.
    Line(line.dump());
}

void ManifestWriter::Movie(const std::string& movie, const std::string& outcome, int images,
                           const std::string& message, const DecodeDamage& damage) {
    Json line;
    PutPath(line, "movie", movie);
    line["outcome"] = outcome;
    line["images"] = images;
    line["damaged_pictures"] = damage.flaggedPictures;
    line["decode_errors"] = damage.errors;
    // Only for people; a message quoting a name that is not UTF-8 shows U+FFFD there.
    line["message"] = message;
    // Line takes m_mutex itself, so it has to return before the lock below is taken; the mutex is
    // not recursive.
    Line(line.dump(-1, ' ', false, Json::error_handler_t::replace));
    // A movie's outcome, and the image lines before it, outlast a power cut
    // once said: a resume trusts a movie the manifest calls complete.
    std::lock_guard lock(m_mutex);
    // A failed sync counts like a failed write: Ok turns false and no further line is written.
    if (m_fd >= 0 && m_started && m_failure.empty() && fdatasync(m_fd) != 0)
        m_failure = ErrnoText();
}

bool ManifestWriter::Ok() const {
    std::lock_guard lock(m_mutex);
    return m_failure.empty();
}

std::string ManifestWriter::Failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

// One line in one piece at the end of the whole ones; what part of it did
// land is cut off again, so that the file never ends mid-line.
void ManifestWriter::Line(std::string text) {
    text += '\n';
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || !m_started || !m_failure.empty())
        return;
    for (std::size_t done = 0; done < text.size();) {
        // Writes at m_size plus what is done, so a short write goes on where it stopped: 60 of 100
        // bytes leave 40 to write at m_size + 60.
        const ssize_t wrote =
            pwrite(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(m_size + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_failure = wrote < 0 ? ErrnoText() : "nothing more could be written";
            if (ftruncate(m_fd, static_cast<off_t>(m_size)) != 0)
                m_failure += "; its last line is cut short";
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Moves only after the whole line is written, so that until then m_size is the length to cut
    // back to.
    m_size += text.size();
}

std::optional<ManifestRecord> ReadManifest(const std::string& path, std::string& error) {
    ManifestRecord record;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return record;
        error = "the manifest " + path + " cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // A writer ends every line it finishes; the one after appends past a cut one.
        if (in.eof()) {
            record.warnings.push_back("the manifest " + path + " ends in a line cut short (" +
                                      std::to_string(line.size()) +
                                      " bytes, a run ended while writing it); it is passed over");
            break;
        }
        const Json object = Json::parse(line, nullptr, false);
        // Lines after a header belong to its shape. If a first header says quality 90 and a later
        // one 100, the movies and images recorded under 90 are forgotten; a header of the same
        // shape keeps them.
        if (IsHeader(object)) {
            ImageShape shape = ShapeIn(object);
            if (record.shape && !ShapeDifference(*record.shape, shape).empty()) {
                record.complete.clear();
                record.images.clear();
            }
            record.shape = std::move(shape);
            continue;
        }
        const std::optional<std::string> movie =
            object.is_object() ? PathIn(object, "movie") : std::nullopt;
        const std::optional<std::string> image = movie ? PathIn(object, "path") : std::nullopt;
        // A line with an outcome is taken as a movie's end, even if it also has a path.
        if (movie && object.contains("outcome") && object["outcome"].is_string()) {
            // The last outcome counts: a movie once complete is taken out again if a later run
            // ended otherwise.
            if (object["outcome"] == "complete")
                record.complete.insert(*movie);
            else
                record.complete.erase(*movie);
        } else if (image && object.contains("bytes") && object["bytes"].is_number_unsigned()) {
            // A path listed twice keeps the later size. Negative or fractional sizes fail the test
            // above and end in a warning.
            record.images[*image] = object["bytes"].get<std::uintmax_t>();
        } else {
            record.warnings.push_back("line " + std::to_string(number) + " of the manifest " +
                                      path + " is not a manifest line; it is passed over");
        }
    }
    return record;
}
