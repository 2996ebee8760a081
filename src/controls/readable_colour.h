#pragma once

#include <QColor>

// Text at least this many times brighter than its ground, or darker, reads
// for most eyes (WCAG's contrast ratio for normal text).
inline constexpr double kReadableContrast = 4.5;

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `ink` itself when it reads on `ground`; otherwise the first shade of it,
// going toward black or white, whichever stands further from the ground, that does.
QColor ReadableOn(const QColor& ink, const QColor& ground);
