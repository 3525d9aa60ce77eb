// The Windows helpers of the host, linked with the program's resources and run
// where Windows (or Wine) is at hand by .ci/mingw-host-check.sh, which starts
// it with the arguments: prvi "drugi s razmakom" Čćžšđ
#include "CommandLine.h"
#include "Console.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;

void expect(const char* what, const std::string& got, const std::string& wanted)
{
    if (got != wanted) {
        std::fprintf(stderr, "%s: got \"%s\", wanted \"%s\"\n", what, got.c_str(), wanted.c_str());
        ++failures;
    }
}

} // namespace

int main()
{
    vetrano::host::AttachOrCreateConsole();
    using vetrano::host::Utf8FromUtf16;

    expect("Croatian letters", Utf8FromUtf16(L"\u010C\u0107\u017E\u0161\u0111 \u20AC"),
           "\xC4\x8C\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91 \xE2\x82\xAC");
    expect("surrogate pair", Utf8FromUtf16(L"\U0001F600"), "\xF0\x9F\x98\x80");
    const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    expect("unpaired surrogate", Utf8FromUtf16(unpaired), "");
    expect("empty", Utf8FromUtf16(L""), "");
    expect("no text", Utf8FromUtf16(nullptr), "");

    const std::vector<std::string> arguments = vetrano::host::GetCommandLineArguments();
    const std::vector<std::string> wanted{"prvi", "drugi s razmakom", "\xC4\x8C\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91"};
    if (arguments != wanted) {
        std::fprintf(stderr, "command line: %zu arguments\n", arguments.size());
        ++failures;
    }
    expect("program path", vetrano::host::GetProgramPath().substr(vetrano::host::GetProgramPath().size() - 4), ".exe");

    std::printf(failures ? "command_line_check: %d failures\n" : "command_line_check: passed\n", failures);
    return failures ? 1 : 0;
}
