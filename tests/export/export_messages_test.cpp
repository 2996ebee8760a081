/*
 * Compares the failure text byte for byte: a heading, the path on its own line, then the reason
 * only when there is one.
 */
#include "export/export_messages.h"

#include <gtest/gtest.h>

namespace {

TEST(WriteFailureMessage, NamesTheFileAndGivesTheReasonOnItsOwnLine) {
    EXPECT_EQ(WriteFailureMessage("/out/clip_000060.jpg", "ファイルを書き込めません。"),
              "画像を書き出せませんでした:\n/out/clip_000060.jpg\nファイルを書き込めません。");
}

TEST(WriteFailureMessage, EndsWithTheFileWhenThereIsNoReason) {
    EXPECT_EQ(WriteFailureMessage("/out/clip_000060.jpg", ""),
              "画像を書き出せませんでした:\n/out/clip_000060.jpg");
}

} // namespace
