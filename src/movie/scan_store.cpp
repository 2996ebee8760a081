/*
 * Stamps a file by size and modification time, without exceptions for file errors, and weighs a
 * scan's memory.
 */
#include "movie/scan_store.h"

std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

std::size_t BytesOf(const MovieScan& scan) {
    // Capacity rather than size, because spare room in the vectors is allocated too.
    return scan.packets.capacity() * sizeof(PacketInfo) + scan.shown.capacity() * sizeof(int);
}
