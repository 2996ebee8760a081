/*
 * Lets FFmpeg read a plain file through callbacks that get this object as their opaque pointer.
 * Open makes the descriptor first and the I/O context second; FFmpeg then calls Read and Seek,
 * which share the descriptor's kernel position. A failed read is noted in m_readError until Close
 * resets it.
 */
#include "movie/file_input.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What FFmpeg's own file reading asks for at a time.
constexpr int kBufferSize = 32768;

} // namespace

FileInput::~FileInput() {
    Close();
}

int FileInput::Open(const std::string& path) {
    Close();
    m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0)
        return AVERROR(errno);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer)
        m_io.reset(avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr, Seek));
    if (!m_io) {
        // No context took the buffer over, so it is still ours to free; av_free accepts null.
        av_free(buffer);
        Close();
        return AVERROR(ENOMEM);
    }
    return 0;
}

void FileInput::Close() {
    // The context goes while the descriptor its callbacks use is still open.
    m_io.reset();
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_readError = 0;
}

int FileInput::Read(void* input, std::uint8_t* buffer, int size) {
    auto& self = *static_cast<FileInput*>(input);
    // At the position lseek(2) leaves, as FFmpeg's own file reading does; the
    // shim that fails reads in the tests wraps this call.
    for (;;) {
        const ssize_t read = ::read(self.m_file, buffer, static_cast<std::size_t>(size));
        if (read > 0)
            return static_cast<int>(read);
        if (read == 0)
            return AVERROR_EOF;
        // A signal that interrupts the read before any byte arrives is no failure.
        if (errno != EINTR) {
            self.m_readError = AVERROR(errno);
            return self.m_readError;
        }
    }
}

std::int64_t FileInput::Seek(void* input, std::int64_t offset, int whence) {
    const int file = static_cast<FileInput*>(input)->m_file;
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(file, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t position = ::lseek(file, offset, whence);
    return position < 0 ? AVERROR(errno) : position;
}
