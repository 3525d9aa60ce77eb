// Failures in working copies as the user reads them: of the user's own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "xlsx/Errors.h"

using vetrano::opisNeuspjeha;
using vetrano::RadnaKopija;

// Each case throws an error as a run would raise it for a working copy, then compares the whole
// message with the text expected for the user. The copy's name must be gone and the user's own
// path must stand in its place.
TEST(OpisNeuspjeha, AFailureInAWorkingCopyNamesTheUsersFile) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("GFI-2022.xls"), "form");
    testsupport::writeFile(dir.file("prazan.xls"), "");
    testsupport::writeFile(dir.file("transferGFIinputxlsx.xlsx"), "copy");
    const std::string form = dir.file("GFI-2022.xls");
    // Each pair ties a working copy to the user's file behind it. The second copy is never created
    // on disk, so a copy need not exist to be translated. One case throws only the bare name
    // predlozakGFIinput.xlsx, which still has to match the full path given here.
    const std::vector<RadnaKopija> kopije = {{dir.file("transferGFIinputxlsx.xlsx"), form},
                                             {dir.file("predlozakGFIinput.xlsx"), dir.file("prazan.xls")}};
    // The message is compared character by character, so the folder is brought to normal form
    // first; a leftover dot segment would break the match.
    const std::string workingFolder = std::filesystem::path(dir.path()).lexically_normal().string();
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string told;
    } cases[] = {
        {"a sheet missing in the copy",
         [&] { throw xlsx::SheetNotFound("no sheet", {dir.file("transferGFIinputxlsx.xlsx"), "Bilanca"}); },
         "Datoteka " + form + " nema list Bilanca"},
        {"the copy of an empty file",
         [&] { throw xlsx::SheetNotFound("no sheet", {"predlozakGFIinput.xlsx", "RefStr"}); },
         "Datoteka " + dir.file("prazan.xls") + " je prazna: nije ni obrazac ni izvoz"},
        {"a copy that was never made",
         [&] { throw xlsx::IoError("missing", {dir.file("predlozakGFIinput.xlsx")}); },
         "Datoteka " + dir.file("prazan.xls") + " je prazna: nije ni obrazac ni izvoz"},
        {"the working result that cannot be written",
         [&] { throw xlsx::IoError("cannot write", {dir.file("transferGFIoutputxlsx.xlsx")}); },
         "Rezultat za " + form + " se ne može zapisati u radnu mapu " + workingFolder},
        {"no result at all",
         [&] { throw vetrano::delivery::MissingResultError("transferGFIoutputxlsx.xls"); },
         "Rezultat za " + form + " nije nastao: ni uredska aplikacija ni LibreOffice ga nisu zapisali"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Caught by reference to the base class, the exception keeps its own type, so a
            // missing sheet and a failed write stay distinguishable.
            c.fail();
        } catch (const std::exception& e) {
            EXPECT_EQ(opisNeuspjeha(e, kopije), c.told);
            for (const char* copy : {"transferGFI", "predlozakGFI"})
                EXPECT_EQ(opisNeuspjeha(e, kopije).find(copy), std::string::npos);
        }
    }
}
