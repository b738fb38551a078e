// A label drawn with whatever text a reply carries (a synopsis, a comment), at any font size and in each
// of the ways a screen sets one: drawing ends, within the replay's bound of time and memory, and leaves
// no ink outside the label.
// Input: a byte of lines (0 to 3), a byte of line-break mode, a byte of alignment, eight bytes of the
// font's point size (a double's bits, big-endian), then the text.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/draw/ViewDrawing.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(label_drawing) {
    fuzz::FuzzInput input(data, size);
    int lines = input.byte() % 4;
    auto mode = static_cast<NSLineBreakMode>(input.byte() % 6);
    auto alignment = static_cast<NSTextAlignment>(input.byte() % 3);
    std::uint64_t bits = input.bigEndian(8);
    double points = 0;
    std::memcpy(&points, &bits, sizeof points);
    // The drawing happens on the main thread, which is this one.
    RunLoop::main();
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
    root->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 80, 40));
    label->setFont(UIFont::systemFontOfSize(points));
    label->setNumberOfLines(lines);
    label->lineBreakMode = mode;
    label->textAlignment = alignment;
    label->setText(input.restText());
    root->addSubview(label);
    ViewPicture drawn = drawViewHierarchy(*root, 1);
    fuzz::require(drawn.image->pixelWidth() == 100 && drawn.image->pixelHeight() == 60, "the whole picture");
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 10 && x < 90 && y >= 10 && y < 50;
            fuzz::require(inside || drawn.image->pixelAt(x, y) == RGBA{255, 255, 255, 255},
                          "no ink outside the label");
        }
    }
    return 0;
}
