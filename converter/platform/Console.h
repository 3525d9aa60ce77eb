#pragma once

#include <string>
#include <string_view>

namespace vetrano::platform {

// Makes the converter's UTF-8 lines readable in the console it runs in. On
// Windows a console gets them as UTF-16 text; a pipe or a file (the desktop
// program, a log) keeps the UTF-8 bytes as written. Elsewhere nothing changes.
void prepareConsole();

// UTF-8 as it is written, in pieces of any size, turned into UTF-16. A
// character cut at the end of a piece waits for the rest of its bytes; a byte
// that cannot begin or continue one becomes U+FFFD.
class Utf8ToUtf16 {
public:
    std::u16string feed(std::string_view bytes);

private:
    std::string pending_;
};

}  // namespace vetrano::platform
