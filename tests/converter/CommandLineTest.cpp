#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "cli/Dispatcher.h"
#include "office/FakeOffice.h"

using vetrano::CommandLine;
using vetrano::ModeContext;
using vetrano::RecordingOutput;

TEST(CommandLine, AFlagsValueIsTheTokenAfterItsFirstOccurrence) {
    const CommandLine args({"vetrano_convert", "-mode", "popuni", "-o", "-bil", "b.csv", "-in", "", "-mode", "test",
                            "-rdg"});
    EXPECT_EQ(args.value("-mode"), "popuni");
    EXPECT_EQ(args.value("-o"), "-bil") << "a value may begin with -";
    EXPECT_EQ(args.value("-bil"), "b.csv") << "the same token is also found as a flag";
    EXPECT_EQ(args.value("-in"), "") << "an empty value is still a value";
    EXPECT_FALSE(args.value("-rdg").has_value()) << "the last token has no value";
    EXPECT_TRUE(args.has("-rdg"));
    EXPECT_FALSE(args.value("-dodatni").has_value());
    EXPECT_FALSE(args.has("-Mode")) << "case matters";
    EXPECT_FALSE(CommandLine({"vetrano_convert"}).value("vetrano_convert").has_value());
}

namespace {
struct Started : vetrano::Mode {
    explicit Started(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void start(ModeContext& context) override { log.push_back(name + " " + context.args.value("-in").value_or("")); }
    std::vector<std::string>& log;
    std::string name;
};

std::vector<std::string> run(const std::vector<std::string>& tokens, std::vector<std::string>& started) {
    std::vector<vetrano::ModeEntry> table = vetrano::modeTable();
    for (auto& entry : table) {
        entry.create = [&started, name = entry.name] { return std::make_unique<Started>(started, name); };
        // A build without this mode's class.
        if (entry.name == "popuniUzPrethodno") entry.create = {};
    }
    const CommandLine args(tokens);
    RecordingOutput out;
    vetrano::office::FakeOffice office;
    vetrano::office::FakeLibreOffice libreOffice;
    vetrano::office::RealFileSystem files;
    ModeContext context{args, out, office, libreOffice, files, {2024, 1, 1}, "/"};
    vetrano::dispatch(table, context);
    return out.lines;
}
}  // namespace

TEST(Dispatch, SelectsTheModeOrSaysWhyNot) {
    const std::string noMode = "GREŠKA Obavezan je odabir nacina rada pomocu zastavice -mode";
    const std::string badMode =
        "GREŠKA Nije odabran dobar nacin rada, moguci su [popuni, popuniUzPrethodno, pretvoriGFI, "
        "pretvoriGFIMultiple, pretvoriNP, pretvoriNPMultiple]";
    const struct {
        std::vector<std::string> tokens;
        std::vector<std::string> lines;
        std::vector<std::string> started;
    } cases[] = {
        {{"p"}, {noMode}, {}},
        {{"p", "-in", "a.xls"}, {noMode}, {}},
        {{"p", "-mode"}, {badMode}, {}},
        {{"p", "-mode", "Popuni"}, {badMode}, {}},
        {{"p", "-mode", "pretvori"}, {badMode}, {}},
        {{"p", "-mode", ""}, {badMode}, {}},
        {{"p", "-mode", "test", "-in", "a.xls"}, {}, {"test a.xls"}},
        {{"p", "-in", "b.xls", "-mode", "pretvoriNP", "-mode", "popuni"}, {}, {"pretvoriNP b.xls"}},
        {{"p", "-mode", "popuniUzPrethodno"}, {"GREŠKA Nacin rada popuniUzPrethodno nije ugraden u ovu verziju programa"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> started;
        EXPECT_EQ(run(c.tokens, started), c.lines) << c.tokens.size();
        EXPECT_EQ(started, c.started);
    }
}

TEST(Dispatch, EveryModeOfTheTableIsBuilt) {
    for (const auto& entry : vetrano::modeTable()) {
        ASSERT_TRUE(entry.create) << entry.name;
        EXPECT_NE(entry.create(), nullptr) << entry.name;
    }
}

TEST(Dispatch, AModeThatMayNotStartDoesNotRun) {
    std::vector<std::string> started;
    std::vector<vetrano::ModeEntry> table = {
        {"test", [&started] { return std::make_unique<Started>(started, "test"); }}};
    const CommandLine args({"p", "-mode", "test"});
    RecordingOutput out;
    vetrano::office::FakeOffice office;
    vetrano::office::FakeLibreOffice libreOffice;
    vetrano::office::RealFileSystem files;
    ModeContext context{args, out, office, libreOffice, files, {2024, 1, 1}, "/"};
    vetrano::dispatch(table, context, [] { return false; });
    EXPECT_TRUE(started.empty());
}
