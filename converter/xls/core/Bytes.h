#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace xls::detail {

// Little-endian fields; the caller has checked that the bytes are there.
inline std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
inline std::uint64_t u64(std::string_view b, std::size_t at) {
    return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}
inline double f64(std::string_view b, std::size_t at) {
    const std::uint64_t bits = u64(b, at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// UTF-16LE code units as UTF-8; a lone surrogate becomes U+FFFD.
void appendUtf16(std::string& out, std::string_view units);

}  // namespace xls::detail
