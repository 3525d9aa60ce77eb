/*
 * Reads the process's UTF-16 command line, splits it and converts each argument to UTF-8.
 */
#include "platform/Arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace vetrano::platform {

namespace {
std::string utf8(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null, so 1 means empty and 0 a failed conversion; "č" gives
    // 3, and pop_back leaves its two bytes.
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();
    return text;
}
}  // namespace

std::vector<std::string> argumentsOf(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(commandLine, &count);
    if (!wide) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
    // One block holds the array and its strings, so one call frees both.
    LocalFree(wide);
    return arguments;
}

std::vector<std::string> programArguments(int, char**) { return argumentsOf(GetCommandLineW()); }

}  // namespace vetrano::platform
