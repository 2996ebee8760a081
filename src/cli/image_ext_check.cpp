#include "cli/image_ext_check.h"

#include "export/image_naming.h"
#include "export/image_settings.h"

#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace {

// Every extension OpenCV 4 has an encoder for, in order.
constexpr const char* kCandidateExts[] = {"bmp", "dib", "exr", "hdr", "jp2", "jpe",  "jpeg",
                                          "jpg", "pbm", "pfm", "pgm", "pic", "png",  "pnm",
                                          "ppm", "pxm", "ras", "sr",  "tif", "tiff", "webp"};

// Whether OpenCV encodes an 8-bit colour frame, as movies give, into `ext`.
// JPEG 2000 refuses frames under 32 pixels a side, so this one is larger.
bool EncodesColourFrames(const std::string& ext) {
    const cv::Mat frame(64, 64, CV_8UC3, cv::Scalar(40, 120, 200));
    std::vector<unsigned char> bytes;
    try {
        return cv::imencode("." + ext, frame, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

std::string WorkingExts() {
    std::string list;
    for (const char* ext : kCandidateExts) {
        if (!EncodesColourFrames(ext))
            continue;
        list += list.empty() ? "" : ", ";
        list += ext;
    }
    return list;
}

} // namespace

std::string ImageExtProblem(const std::string& ext, const std::string& source) {
    // Control bytes would vanish or garble the terminal.
    const std::string shown = "'" + ShowControlCharacters(ext) + "'";
    if (!IsSafeImageExt(ext))
        return source + ": the image extension " + shown +
               " cannot be used; give a plain extension such as jpg or png";
    if (!cv::haveImageWriter("image." + ext))
        return source + ": no image encoder writes " + shown +
               " files; formats that work: " + WorkingExts();
    if (!EncodesColourFrames(ext))
        return source + ": no image encoder writes " + shown +
               " files of colour frames; formats that work: " + WorkingExts();
    return {};
}
