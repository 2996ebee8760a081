#include "export/single_export.h"

#include "export/export_messages.h"
#include "export/image_writer.h"

SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& path,
                               const Border& border, const ImageOptions& options) {
    SingleExportResult result;
    result.path = path;
    cap.Seek(frame);
    cv::Mat image = cap.Read();
    if (image.empty()) {
        result.message = NoFrameMessage(frame);
        return result;
    }
    TrimBorder(image, border);
    const cv::Mat sized = Sized(image, options.size);
    const WriteResult written = WriteImage(path, sized, options);
    result.ok = written.ok;
    if (written.ok)
        result.written = {path, frame, sized.cols, sized.rows, written.bytes};
    else
        result.message = WriteFailureMessage(path, written.reason);
    return result;
}
