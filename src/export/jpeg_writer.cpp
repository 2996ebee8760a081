#include "export/jpeg_writer.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so that the library's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void TrapError(j_common_ptr info) {
    ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Kept free of C++ objects, since a library error leaves it by longjmp.
bool Compress(std::FILE* file, const cv::Mat& image, int quality, ErrorTrap& trap) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    trap.manager.output_message = IgnoreMessage;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image.cols);
    info.image_height = static_cast<JDIMENSION>(image.rows);
    info.input_components = image.channels();
    info.in_color_space = image.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.rows; ++y) {
        JSAMPROW row = const_cast<JSAMPLE*>(image.ptr<JSAMPLE>(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool IsDirectJpeg(const std::string& path, const cv::Mat& image) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool jpeg = extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
    return jpeg && !image.empty() && image.depth() == CV_8U &&
           (image.channels() == 3 || image.channels() == 1);
}

WriteResult WriteJpeg(const std::string& path, const cv::Mat& image, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {false, "ファイルを書き込めません。"};
    ErrorTrap trap{};
    const bool encoded = Compress(file, image, quality, trap);
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed)
        return {true, {}};
    // A cut-off file must not pass for an image.
    std::remove(path.c_str());
    if (!encoded)
        return {false, std::string("エンコードできません: ") + trap.message};
    return {false, "ファイルを書き込めません。"};
}
