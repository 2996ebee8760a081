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
