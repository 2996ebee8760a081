/*
 * Exports one frame: seeks, reads, trims the bars, resizes, and for ExportFrame also writes the
 * file. ExportImage does the picture part alone, so an image handed back and one written go
 * through the same steps. An empty image means the frame was not read, and nothing is written.
 */
#include "export/single_export.h"

#include "export/image_writer.h"
#include "export/whole_file.h"

#include <filesystem>

cv::Mat ExportImage(MovieSource::Access& cap, int frame, SizedBorders* borders,
                    const ImageSize& size) {
    cap.Seek(frame);
    cv::Mat image = cap.Read();
    // Trimmed before sizing, so that a requested width or height applies to the picture without
    // its bars.
    if (borders != nullptr && !image.empty())
        TrimBorder(image, borders->For(image));
    return Sized(image, size);
}

SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& path,
                               SizedBorders* borders, const ImageOptions& options) {
    SingleExportResult result;
    result.path = path;
    const cv::Mat image = ExportImage(cap, frame, borders, options.size);
    if (image.empty())
        return result;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    RemoveAbandonedTemporaries(folder);
    WriteResult written = WriteImage(path, image, options);
    if (written.ok) {
        // The new name must reach the disk too; if that fails, the export counts as not written.
        const WriteResult named = SyncFolder(folder);
        if (!named.ok)
            written = {false, named.reason};
    }
    if (written.ok) {
        result.outcome = SingleExportResult::Outcome::kWritten;
        result.written = {path, frame, image.cols, image.rows, written.bytes};
    } else {
        result.outcome = SingleExportResult::Outcome::kNotWritten;
        result.reason = written.reason;
    }
    return result;
}
