#include "export/single_export.h"

#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/image_writer.h"

SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& baseName,
                               const std::string& outDir, const std::string& imageExt,
                               const Border& border) {
    SingleExportResult result;
    result.path = ImagePath(outDir, ImageFileName(baseName, frame, imageExt));
    cap.Seek(frame);
    cv::Mat image = cap.Read();
    if (image.empty()) {
        result.message = NoFrameMessage(frame);
        return result;
    }
    TrimBorder(image, border);
    const WriteResult written = WriteImage(result.path, image);
    result.ok = written.ok;
    if (!written.ok)
        result.message = WriteFailureMessage(result.path, written.reason);
    return result;
}
