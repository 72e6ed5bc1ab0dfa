#include "platform/tcolor.h"

namespace vantrel {

TColor resolveSystemColor(TColor c)
{
    if (!isSystemColor(c))
        return c;
    switch (static_cast<uint32_t>(c) & 0xFFu) {
    case 0x05: return Colors::White;                  // window background
    case 0x08: return Colors::Black;                  // window text
    case 0x0D: return rgbToColor(0x00, 0x78, 0xD7);   // highlight
    case 0x0E: return Colors::White;                  // highlight text
    case 0x0F: return rgbToColor(0xF0, 0xF0, 0xF0);   // button face
    case 0x10: return rgbToColor(0xA0, 0xA0, 0xA0);   // button shadow
    case 0x11: return rgbToColor(0x6D, 0x6D, 0x6D);   // grey text
    case 0x12: return Colors::Black;                  // button text
    case 0x14: return Colors::White;                  // button highlight
    default: return static_cast<TColor>(static_cast<uint32_t>(c) & 0x00FFFFFFu);
    }
}

} // namespace vantrel
