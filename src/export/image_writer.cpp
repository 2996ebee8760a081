#include "export/image_writer.h"

#include "export/jpeg_writer.h"
#include "export/whole_file.h"

#include <exception>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

WriteResult EncodeWithOpenCv(const std::string& path, const cv::Mat& image,
                             std::vector<unsigned char>& bytes) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!cv::haveImageWriter(path))
        return {false, "この拡張子の画像は書き出せません: " +
                           (extension.empty() ? std::string("（拡張子なし）") : extension)};
    try {
        if (!cv::imencode(extension, image, bytes, EncoderParams()))
            return {false, "エンコーダがこの画像を受け付けません（" + extension + "）。"};
    } catch (const cv::Exception& error) {
        // OpenCV's own words say what the format cannot hold (a PGM takes grey only).
        return {false, "エンコードできません: " + error.err};
    } catch (const std::exception& error) {
        return {false, std::string("エンコードできません: ") + error.what()};
    }
    return {true, {}};
}

} // namespace

const std::vector<int>& EncoderParams() {
    static const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, kJpegQuality};
    return params;
}

WriteResult WriteImage(const std::string& path, const cv::Mat& image) {
    if (image.empty())
        return {false, "書き出す画像がありません。"};
    std::vector<unsigned char> bytes;
    const WriteResult encoded = IsDirectJpeg(path, image) ? EncodeJpeg(image, kJpegQuality, bytes)
                                                          : EncodeWithOpenCv(path, image, bytes);
    if (!encoded.ok)
        return encoded;
    return WriteWholeFile(path, bytes);
}
