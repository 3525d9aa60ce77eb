/*
 * Converts UTF-16LE bytes to UTF-8, joining surrogate pairs and appending to what the caller's
 * string already holds.
 */
#include "xls/core/Bytes.h"

#include "text/Text.h"

namespace xls::detail {

void appendUtf16(std::string& out, std::string_view units) {
    // An odd last byte is ignored.
    const std::size_t count = units.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned unit = u16(units, 2 * i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            const unsigned low = u16(units, 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                vetrano::text::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        vetrano::text::appendUtf8(out, unit);
    }
}

}  // namespace xls::detail
