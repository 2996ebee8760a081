/*
 * Turns a list of movies into the part one task should export. ReadMovieList gathers the paths,
 * ParseShard or ShardFromSlurm says which part is wanted, and TakeShard picks it out. The readers
 * return none on bad input and put the reason in `error`.
 */
#include "cli/movie_list.h"

#include "platform/decimal_integer.h"

#include <algorithm>
#include <string_view>

std::optional<std::vector<std::string>> ReadMovieList(std::istream& in, std::string& error) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::streambuf& bytes = *in.rdbuf();
    std::vector<std::string> movies;
    std::string line;
    std::size_t number = 1;
    bool markSkipped = false;
    // sbumpc returns an int, so the end of the input can't be mistaken for a byte. The end closes
    // the last line just as a line feed does, so a final line without one is kept.
    for (int byte = bytes.sbumpc();; byte = bytes.sbumpc()) {
        if (byte == std::char_traits<char>::eof() || byte == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Checked after the carriage return is gone: 4096 bytes plus "\r" pass, 4097 other
            // bytes don't.
            if (line.size() > kLongestListLine)
                break;
            if (!line.empty())
                movies.push_back(std::move(line));
            line.clear();
            if (byte != '\n')
                return movies;
            // Blank lines count too, so a stream of bare line feeds also ends.
            if (++number > kMostListLines) {
                error = "the list goes on past line " + std::to_string(kMostListLines) +
                        "; split it into lists of fewer movies";
                return std::nullopt;
            }
            continue;
        }
        if (byte == '\0') {
            error = "line " + std::to_string(number) +
                    " holds a NUL byte: this is no text list of movies";
            return std::nullopt;
        }
        line += static_cast<char>(byte);
        // The mark is complete once its third byte has arrived. It is dropped once; a second one
        // would stay in the name.
        if (number == 1 && !markSkipped && line == kByteOrderMark) {
            line.clear();
            markSkipped = true;
        }
        // One byte over the limit may still be the carriage return before a line feed.
        if (line.size() > kLongestListLine + 1)
            break;
    }
    error = "line " + std::to_string(number) + " is longer than " +
            std::to_string(kLongestListLine) + " bytes, which no path is";
    return std::nullopt;
}

std::optional<Shard> ParseShard(const std::string& text, std::string& error) {
    const std::size_t slash = text.find('/');
    const std::optional<int> index =
        slash == std::string::npos ? std::nullopt : DecimalInteger<int>(text.substr(0, slash));
    const std::optional<int> count =
        slash == std::string::npos ? std::nullopt : DecimalInteger<int>(text.substr(slash + 1));
    if (!index || !count || *index < 1 || *count < 1 || *index > *count) {
        error = "'" + text + "' is no shard: give K/N with 1 <= K <= N, as in 2/8";
        return std::nullopt;
    }
    return Shard{*index, *count};
}

std::optional<Shard> ShardFromSlurm(const std::function<const char*(const char*)>& getenv,
                                    std::string& error) {
    const char* id = getenv("SLURM_ARRAY_TASK_ID");
    const char* count = getenv("SLURM_ARRAY_TASK_COUNT");
    // Leaves `error` untouched, which tells "not in an array" from the failure below.
    if (id == nullptr || count == nullptr)
        return std::nullopt;
    const char* min = getenv("SLURM_ARRAY_TASK_MIN");
    const std::optional<int> taskId = DecimalInteger<int>(id);
    const std::optional<int> taskCount = DecimalInteger<int>(count);
    const std::optional<int> taskMin =
        min == nullptr ? std::optional<int>(0) : DecimalInteger<int>(min);
    if (!taskId || !taskCount || !taskMin || *taskCount < 1 || *taskId < *taskMin ||
        *taskId - *taskMin >= *taskCount) {
        error = std::string("the Slurm array task SLURM_ARRAY_TASK_ID=") + id +
                " (SLURM_ARRAY_TASK_MIN=" + (min ? min : "unset") +
                ", SLURM_ARRAY_TASK_COUNT=" + count +
                ") makes no shard; the array's indices must be consecutive, or give --shard";
        return std::nullopt;
    }
    // Task 7 of an array that starts at 5 with 4 tasks is 7 - 5 + 1, shard 3 of 4.
    return Shard{*taskId - *taskMin + 1, *taskCount};
}

// Needs an index and a count of at least 1, since a count of 0 would never advance. Of ten movies,
// shard 2/4 takes places 1, 5 and 9. A shard beyond the end of a short list is empty.
std::vector<std::string> TakeShard(std::vector<std::string> movies, const Shard& shard) {
    std::sort(movies.begin(), movies.end());
    std::vector<std::string> taken;
    for (std::size_t at = static_cast<std::size_t>(shard.index - 1); at < movies.size();
         at += static_cast<std::size_t>(shard.count))
        taken.push_back(movies[at]);
    return taken;
}
