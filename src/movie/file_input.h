#pragma once

#include "movie/av_handles.h"

#include <cstdint>
#include <string>

// A file FFmpeg reads through an I/O context of our own, which remembers why
// the system failed a read: demuxers take a header cut short by one for data
// they cannot make sense of and say no more.
class FileInput {
public:
    FileInput() = default;
    ~FileInput();
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    // Reads `path` from its beginning: 0, or FFmpeg's error when it cannot be opened.
    int Open(const std::string& path);
    // The demuxer reading through Context() must be closed first.
    void Close();
    AVIOContext* Context() const { return m_io.get(); }
    // The system's error, in FFmpeg's form, of the last read that failed since
    // Open; 0 when none has.
    int ReadError() const { return m_readError; }

private:
    static int Read(void* input, std::uint8_t* buffer, int size);
    static std::int64_t Seek(void* input, std::int64_t offset, int whence);

    int m_file = -1;
    IoHandle m_io;
    int m_readError = 0;
};
