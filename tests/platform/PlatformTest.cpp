#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Arguments.h"
#include "platform/Console.h"

using vetrano::platform::Utf8ToUtf16;

namespace {

struct Pieces {
    const char* what;
    std::vector<std::string> pieces;
    std::u16string expected;
};

std::u16string fed(const std::vector<std::string>& pieces) {
    Utf8ToUtf16 decoder;
    std::u16string out;
    for (const auto& piece : pieces) out += decoder.feed(piece);
    return out;
}

}  // namespace

// The console gets the lines in whatever pieces the stream flushes; a letter
// cut between two of them must come out whole, and bad bytes must not
// swallow the good ones after them.
TEST(Utf8ToUtf16, LettersCutBetweenPiecesAndBadBytes) {
    const std::vector<Pieces> cases{
        {"whole line", {"GREŠKA čćđšž ČĆĐŠŽ"}, u"GREŠKA čćđšž ČĆĐŠŽ"},
        {"Š cut after its first byte", {"GRE\xC5", "\xA0KA"}, u"GREŠKA"},
        {"euro sign in three pieces", {"1\xE2", "\x82", "\xAC"}, u"1€"},
        {"beyond the basic plane", {"\xF0\x9F", "\x93\x84"}, u"\U0001F4C4"},
        {"stray continuation byte", {"a\x80z"}, u"a\uFFFDz"},
        {"overlong slash", {"\xC0\xAF"}, u"\uFFFD\uFFFD"},
        {"surrogate written as UTF-8", {"\xED\xA0\x80"}, u"\uFFFD\uFFFD\uFFFD"},
        {"cut letter followed by ASCII", {"\xE2\x82", "A"}, u"\uFFFDA"},
        {"above U+10FFFF", {"\xF4\x90\x80\x80"}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(fed(c.pieces), c.expected) << c.what;
}

TEST(Utf8ToUtf16, AnUnfinishedLetterWaitsRatherThanBeingReplaced) {
    Utf8ToUtf16 decoder;
    EXPECT_EQ(decoder.feed("đ\xC5"), u"đ");
    EXPECT_EQ(decoder.feed(""), u"");
    EXPECT_EQ(decoder.feed("\xBE"), u"ž");
}

#ifdef _WIN32
// Paths as an accountant types or pastes them: Croatian letters, blanks,
// either slash, drive letters, a comma list, and an empty value.
TEST(WindowsArguments, UnicodeCommandLinesBecomeUtf8Arguments) {
    struct Case {
        const wchar_t* commandLine;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {L"vetrano_convert.exe -mode pretvoriGFI -in \"C:\\Obrasci 2023\\GFI čćđšž ČĆĐŠŽ.xls\"",
         {"vetrano_convert.exe", "-mode", "pretvoriGFI", "-in", "C:\\Obrasci 2023\\GFI čćđšž ČĆĐŠŽ.xls"}},
        {L"vetrano_convert.exe -in \"D:\\stari obrasci\\a.xls,E:/Đurđa/b.xls\" -o \"\"",
         {"vetrano_convert.exe", "-in", "D:\\stari obrasci\\a.xls,E:/Đurđa/b.xls", "-o", ""}},
        {L"\"C:\\Program Files\\vetrano\\vetrano_convert.exe\" -default \\\\poslužitelj\\dijeljeno\\prazan.xls",
         {"C:\\Program Files\\vetrano\\vetrano_convert.exe", "-default", "\\\\poslužitelj\\dijeljeno\\prazan.xls"}},
    };
    for (const auto& c : cases) EXPECT_EQ(vetrano::platform::argumentsOf(c.commandLine), c.expected);
}
#endif
