#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vetrano::text {

bool isValidUtf8(std::string_view bytes);
void appendUtf8(std::string& out, unsigned codePoint);

// Windows-1250, the code page of Central European Windows, as UTF-8.
std::string cp1250ToUtf8(std::string_view bytes);

// Text as it came, when it is UTF-8; otherwise read as Windows-1250, the other
// encoding that Croatian accounting programs write.
std::string toUtf8(std::string_view bytes);

// Blanks, tabs and line breaks removed from both ends.
std::string_view trim(std::string_view text);

// A decimal integer with an optional sign; blanks and line breaks around it are allowed.
bool parseInteger(std::string_view text, std::int64_t& value);

}  // namespace vetrano::text
