#include "platform/Console.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>

namespace vetrano::platform {

namespace {

// A console stream that writes wide text, so that č, ć, đ, š and ž show
// whatever code page the console was left in.
class WideConsoleBuffer : public std::streambuf {
public:
    explicit WideConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (pending_.back() == '\n') sync();
        return c;
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        pending_.append(bytes, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override {
        const std::u16string wide = decoder_.feed(pending_);
        pending_.clear();
        std::size_t at = 0;
        while (at < wide.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(console_, reinterpret_cast<const wchar_t*>(wide.data() + at), chunk, &written, nullptr) ||
                written == 0)
                return -1;
            at += written;
        }
        return 0;
    }

private:
    HANDLE console_;
    Utf8ToUtf16 decoder_;
    std::string pending_;
};

void widenIfConsole(DWORD which, std::ostream& stream) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return;
    // Never freed: the standard streams write through it until the process
    // has ended, their last flush included.
    stream.rdbuf(new WideConsoleBuffer(handle));
}

}  // namespace

// The console's code page is left as the user had it: wide text needs none,
// and a changed one would outlast the run in the user's window.
void prepareConsole() {
    widenIfConsole(STD_OUTPUT_HANDLE, std::cout);
    widenIfConsole(STD_ERROR_HANDLE, std::cerr);
}

}  // namespace vetrano::platform
