#pragma once
// A drawing colour of a region: red, green and blue, each an unsigned 16-bit value (0 to 65535).
#include <cstdint>

struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    friend bool operator==(const RGBColor& a, const RGBColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    friend bool operator!=(const RGBColor& a, const RGBColor& b) { return !(a == b); }
};
