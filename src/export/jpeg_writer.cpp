/*
 * Compresses the rows of an image into a growing memory buffer through libjpeg. EncodeJpeg owns
 * the error trap and the sink, and Compress drives the library, which calls back into the sink
 * functions whenever it needs room. An error inside the library jumps back into Compress, which
 * returns false, and EncodeJpeg then reports the trapped message. The buffer is freed on both
 * paths.
 */
#include "export/jpeg_writer.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

namespace {

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so that the library's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library requires that error_exit does not return, and its default ends the process. The text
// goes into the trap, which belongs to EncodeJpeg and so outlives the jump and the compressor.
[[noreturn]] void TrapError(j_common_ptr info) {
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// The library's default would print warnings to stderr.
void IgnoreMessage(j_common_ptr) {}

// Grows in C's heap, so that nothing needs unwinding when the library longjmps out.
struct MemorySink {
    jpeg_destination_mgr manager; // first, so that the library's pointer is ours
    unsigned char* data;
    std::size_t capacity;
};

constexpr std::size_t kFirstCapacity = 1 << 16;

// Leaves by the error trap's longjmp.
void OutOfMemory(j_compress_ptr info) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
}

void StartSink(j_compress_ptr info) {
    MemorySink* sink = reinterpret_cast<MemorySink*>(info->dest);
    sink->data = static_cast<unsigned char*>(std::malloc(kFirstCapacity));
    if (!sink->data)
        return OutOfMemory(info);
    sink->capacity = kFirstCapacity;
    sink->manager.next_output_byte = sink->data;
    sink->manager.free_in_buffer = sink->capacity;
}

// Called when the buffer is full, so all of its capacity counts as data. The first call goes from
// 65536 to 131072 bytes: writing resumes at offset 65536 with 65536 bytes free.
boolean GrowSink(j_compress_ptr info) {
    MemorySink* sink = reinterpret_cast<MemorySink*>(info->dest);
    void* grown = std::realloc(sink->data, sink->capacity * 2);
    // A failed realloc leaves the old block valid and still in the sink, where EncodeJpeg frees
    // it.
    if (!grown) {
        OutOfMemory(info);
        return FALSE;
    }
    sink->data = static_cast<unsigned char*>(grown);
    sink->manager.next_output_byte = sink->data + sink->capacity;
    sink->manager.free_in_buffer = sink->capacity;
    sink->capacity *= 2;
    return TRUE;
}

void EndSink(j_compress_ptr) {}

// Kept free of C++ objects, since a library error leaves it by longjmp.
bool Compress(const cv::Mat& image, const ImageOptions& options, ErrorTrap& trap,
              MemorySink& sink) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    trap.manager.output_message = IgnoreMessage;
    // Set before the first library call that can fail, as TrapError needs a valid place to jump
    // to.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    sink.manager.init_destination = StartSink;
    sink.manager.empty_output_buffer = GrowSink;
    sink.manager.term_destination = EndSink;
    info.dest = &sink.manager;
    info.image_width = static_cast<JDIMENSION>(image.cols);
    info.image_height = static_cast<JDIMENSION>(image.rows);
    info.input_components = image.channels();
    info.in_color_space = image.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    // Reads in_color_space, so that is set above; it also resets quality and sampling, so those
    // are set below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    // The defaults sample brightness at 2x2 against 1x1 for colour, which is 4:2:0; equal factors
    // keep colour at full resolution.
    if (options.chroma444) {
        for (int component = 0; component < info.num_components; ++component) {
            info.comp_info[component].h_samp_factor = 1;
            info.comp_info[component].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.rows; ++y) {
        // The library only reads the row. Asking for each row's address also copes with images
        // whose rows have gaps between them, such as a cropped view.
        JSAMPROW row = const_cast<JSAMPLE*>(image.ptr<JSAMPLE>(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last bytes into the sink, so free_in_buffer is final only after this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

// The extension matches in any case, so "A.JPG" counts. Images with an alpha channel or 16-bit
// samples give false, as Compress handles only bytes in one or three channels.
bool IsDirectJpeg(const std::string& path, const cv::Mat& image) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool jpeg = extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
    return jpeg && !image.empty() && image.depth() == CV_8U &&
           (image.channels() == 3 || image.channels() == 1);
}

WriteResult EncodeJpeg(const cv::Mat& image, const ImageOptions& options,
                       std::vector<unsigned char>& bytes) {
    ErrorTrap trap{};
    MemorySink sink{};
    const bool encoded = Compress(image, options, trap, sink);
    // The used length is capacity less free space: 131072 with 31072 free gives 100000 bytes.
    if (encoded)
        bytes.assign(sink.data, sink.data + (sink.capacity - sink.manager.free_in_buffer));
    // Still null when the failure came before StartSink, which free accepts.
    std::free(sink.data);
    if (!encoded)
        return {false, std::string("エンコードできません: ") + trap.message};
    return {true, {}};
}
