#include "export/image_writer.h"

#include "export/jpeg_writer.h"

#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

const std::vector<int>& EncoderParams() {
    static const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, kJpegQuality};
    return params;
}

WriteResult WriteImage(const std::string& path, const cv::Mat& image) {
    if (image.empty())
        return {false, "書き出す画像がありません。"};
    if (IsDirectJpeg(path, image))
        return WriteJpeg(path, image, kJpegQuality);
    try {
        if (!cv::imwrite(path, image, EncoderParams()))
            return {false, "ファイルを書き込めません。"};
    } catch (const cv::Exception& error) {
        return {false, "エンコードできません: " + error.err};
    } catch (const std::exception& error) {
        return {false, std::string("エンコードできません: ") + error.what()};
    }
    return {true, {}};
}
