/*
 * Turns UTF-8 that arrives in arbitrary pieces into UTF-16. Bytes left in pending_ by the last
 * call go before the new ones, and a character cut off at the end waits there for the next call,
 * so one stream's pieces must be fed in order to one object. Malformed bytes become U+FFFD and
 * decoding goes on after them.
 */
#include "platform/Console.h"

namespace vetrano::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// How many bytes a character with this first byte has; 0 when no character
// begins with it.
std::size_t lengthFrom(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `byte` may follow the bytes before it: the second byte's range
// rules out overlong forms, surrogates and code points above U+10FFFF.
bool continues(unsigned char lead, std::size_t position, unsigned char byte) {
    if (position == 1) {
        if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
        if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
        if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
        if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
    }
    return byte >= 0x80 && byte <= 0xBF;
}

void append(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200
    // give 0xDE00.
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

}  // namespace

std::u16string Utf8ToUtf16::feed(std::string_view bytes) {
    const std::string text = pending_ + std::string(bytes);
    pending_.clear();
    std::u16string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lengthFrom(lead);
        if (length == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        std::size_t good = 1;
        while (good < length && at + good < text.size() &&
               continues(lead, good, static_cast<unsigned char>(text[at + good])))
            ++good;
        if (good < length) {
            if (at + good == text.size()) {
                pending_ = text.substr(at);
                break;
            }
            // One mark stands for the whole broken start. The byte that did not fit is looked at
            // again, since it may begin a character itself.
            out += kReplacement;
            at += good;
            continue;
        }
        // The mask drops the length bits: for E2 82 AC, 0xFF >> 4 keeps 0x2, and two steps of six
        // bits give 0x20AC.
        char32_t codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        append(out, codePoint);
        at += length;
    }
    return out;
}

}  // namespace vetrano::platform
