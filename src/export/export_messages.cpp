/*
 * Builds the Japanese texts shown when an export fails, stops or ends, the longer ones from the
 * shorter.
 */
#include "export/export_messages.h"

std::string WriteFailureMessage(const std::string& path, const std::string& reason) {
    std::string message = "画像を書き出せませんでした:\n" + path;
    if (!reason.empty())
        message += "\n" + reason;
    return message;
}

std::string NoFrameMessage(int frame) {
    return "フレーム " + std::to_string(frame) + " を読み込めませんでした。";
}

std::string SeriesStoppedLine(int written) {
    return "書き出しはここで止まりました（" + std::to_string(written) + " 枚書き出し済み）。";
}

std::string SeriesStoppedMessage(int frame, int written) {
    return NoFrameMessage(frame) + "\n" + SeriesStoppedLine(written);
}

std::string SeriesEndText(int written, const std::string& folder, std::optional<int> lastFrame) {
    const std::string count = std::to_string(written) + " 枚を書き出しました: " + folder;
    // No last frame means the series ran to its end.
    if (!lastFrame)
        return count;
    // Tested before lastFrame is used, as with nothing written there is no last image whose frame
    // could be named.
    if (written == 0)
        return "中止: 画像は書き出していません";
    return "中止: フレーム " + std::to_string(*lastFrame) + " まで " + count;
}
