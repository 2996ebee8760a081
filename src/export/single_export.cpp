#include "export/single_export.h"

#include "export/export_messages.h"
#include "export/image_writer.h"
#include "export/whole_file.h"

#include <filesystem>

cv::Mat ExportImage(MovieSource::Access& cap, int frame, const Border& border,
                    const ImageSize& size) {
    cap.Seek(frame);
    cv::Mat image = cap.Read();
    TrimBorder(image, border);
    return Sized(image, size);
}

SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& path,
                               const Border& border, const ImageOptions& options) {
    SingleExportResult result;
    result.path = path;
    const cv::Mat image = ExportImage(cap, frame, border, options.size);
    if (image.empty()) {
        result.message = NoFrameMessage(frame);
        return result;
    }
    RemoveAbandonedTemporaries(std::filesystem::path(path).parent_path().string());
    const WriteResult written = WriteImage(path, image, options);
    result.ok = written.ok;
    if (written.ok)
        result.written = {path, frame, image.cols, image.rows, written.bytes};
    else
        result.message = WriteFailureMessage(path, written.reason);
    return result;
}
