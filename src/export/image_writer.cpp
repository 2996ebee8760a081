#include "export/image_writer.h"

#include "export/jpeg_writer.h"
#include "export/whole_file.h"

#include <exception>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// OpenCV's WebP encoder reads the first pair only, so its quality comes first,
// and only below 100: without it the file is lossless, which is what 100 asks.
std::vector<int> EncoderParams(const ImageOptions& options) {
    std::vector<int> params;
    const auto add = [&params](int key, int value) {
        params.push_back(key);
        params.push_back(value);
    };
    if (options.quality < 100)
        add(cv::IMWRITE_WEBP_QUALITY, options.quality);
    add(cv::IMWRITE_JPEG_QUALITY, options.quality);
    if (options.pngCompression)
        add(cv::IMWRITE_PNG_COMPRESSION, *options.pngCompression);
    return params;
}

WriteResult EncodeWithOpenCv(const std::string& path, const cv::Mat& image,
                             const ImageOptions& options, std::vector<unsigned char>& bytes) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!cv::haveImageWriter(path))
        return {false, "この拡張子の画像は書き出せません: " +
                           (extension.empty() ? std::string("（拡張子なし）") : extension)};
    try {
        if (!cv::imencode(extension, image, bytes, EncoderParams(options)))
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

WriteResult WriteImage(const std::string& path, const cv::Mat& image, const ImageOptions& options) {
    if (image.empty())
        return {false, "書き出す画像がありません。"};
    std::vector<unsigned char> bytes;
    const WriteResult encoded = IsDirectJpeg(path, image)
                                    ? EncodeJpeg(image, options, bytes)
                                    : EncodeWithOpenCv(path, image, options, bytes);
    if (!encoded.ok)
        return encoded;
    return WriteWholeFile(path, bytes, options.replace);
}
