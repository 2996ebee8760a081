#pragma once

#include <QRect>

// Where a frame goes when it is fitted into a rectangle with its proportions
// kept: the picture, and the two black strips that fill the rest (before:
// above or left; after: below or right). A strip may be empty.
struct FrameFit {
    QRect picture;
    QRect stripBefore;
    QRect stripAfter;
};

// Integer arithmetic, so that the picture's place never depends on how a
// floating-point sum rounds: sizes truncate toward zero and the picture is
// centred by integer division.
FrameFit FitFrame(int cols, int rows, int width, int height);
