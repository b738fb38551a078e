#pragma once
// Fits a label's line count to a width: the text is measured on a half-point line grid, the label limited
// to a maximum number of lines, and the height of all the text's lines returned.

#include "platform/uikit/UILabel.h"

// The label's line height brought onto a half-point grid: a fraction above 0.5 rounds up to the next whole
// number, anything else becomes the whole part plus 0.5.
double halfPointLineHeight(double lineHeight);

// Sets the label's number of lines to `maximumLines` when the text needs more, else to 0 (unlimited), and
// returns the measured origin, the width and the height of all the text's lines.
CGRect setNumberOfLinesUseWidth(UILabel& label, double width, int maximumLines);
