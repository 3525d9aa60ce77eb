/*
 * Fetches the command line and the executable's path from Windows as UTF-16 and passes both
 * through one strict UTF-8 conversion.
 */
#include "CommandLine.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace vetrano::host {

std::vector<std::string> GetCommandLineArguments()
{
    int argc = 0;
    // The array and its strings share one block, which LocalFree releases once the copies are
    // made.
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return {};

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8FromUtf16(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string GetProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 characters, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return Utf8FromUtf16(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

std::string Utf8FromUtf16(const wchar_t* utf16)
{
    if (!utf16)
        return {};
    const int inputLength = static_cast<int>(std::wcslen(utf16));
    // This call only measures. With an explicit input length the count leaves out the terminator.
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, nullptr, 0, nullptr, nullptr);
    // Zero covers both invalid UTF-16 and empty input.
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, utf8.data(), length, nullptr,
                              nullptr) != length)
        return {};
    return utf8;
}

} // namespace vetrano::host
