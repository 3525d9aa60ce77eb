// What the user reads of a system failure and of a file that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "TempDir.h"
#include "base/FileSystem.h"
#include "base/ReadLimit.h"
#include "base/UserMessage.h"

using namespace vetrano::base;
namespace fs = std::filesystem;

// No system cause is told as a bare number: a cause without a Croatian text
// of its own carries the system's description with the number.
TEST(UserMessage, EverySystemCauseIsToldInWords) {
    for (int value = 1; value < 134; ++value) {
        const std::error_code code(value, std::system_category());
        const std::string cause = causeForUser(code);
        SCOPED_TRACE(std::to_string(value) + " " + code.message());
        EXPECT_NE(cause, "greška sustava broj " + std::to_string(value));
        if (cause.rfind("greška sustava", 0) == 0) {
            EXPECT_NE(cause.find(code.message()), std::string::npos);
            EXPECT_NE(cause.find("(broj " + std::to_string(value) + ")"), std::string::npos);
        }
    }
    const struct {
        int value;
        const char* cause;
    } ours[] = {
        {ELOOP, "simboličke poveznice na putanji vode u krug"},
        {ENOSPC, "na disku nema mjesta"},
        {EDQUOT, "potrošena je kvota diska"},
        {EACCES, "nema dopuštenja"},
        {EINVAL, "putanja ili naziv nije valjan"},
        {EMFILE, "otvoreno je previše datoteka"},
    };
    for (const auto& c : ours) EXPECT_EQ(causeForUser(std::error_code(c.value, std::system_category())), c.cause);
}

// A full disk names the folder whose disk it is, so that the user knows
// which disk to clear.
TEST(UserMessage, AFullDiskNamesTheFolder) {
    const auto describe = [](FileOperation operation, const std::string& path, int value) {
        return describeForUser(FileSystemError(operation, path, std::error_code(value, std::system_category())));
    };
    EXPECT_EQ(describe(FileOperation::Replace, "/srv/gfi/GFI-2023.xls", ENOSPC),
              "Rezultat se ne može spremiti u /srv/gfi/GFI-2023.xls: na disku nema mjesta (mapa /srv/gfi)");
    EXPECT_EQ(describe(FileOperation::CreateFolder, "novi/.vetrano_instanca.1.d", EDQUOT),
              "Mapa novi/.vetrano_instanca.1.d se ne može napraviti: potrošena je kvota diska (mapa novi)");
    EXPECT_EQ(describe(FileOperation::Replace, "GFI-2023.xls", ENOSPC),
              "Rezultat se ne može spremiti u GFI-2023.xls: na disku nema mjesta (mapa .)");
    EXPECT_EQ(describe(FileOperation::Replace, "/srv/gfi/GFI-2023.xls", EACCES),
              "Rezultat se ne može spremiti u /srv/gfi/GFI-2023.xls: nema dopuštenja");
}

// Only a regular file of a sane size is read: a pipe would block, a device
// never end, and nothing larger is a form or an export.
TEST(UserMessage, AFileThatCannotBeReadAsAFormSaysWhy) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("obrazac.xls"), "form");
    testsupport::writeFile(dir.file("prazan.xls"), "");
    testsupport::writeFile(dir.file("golem.xls"), "");
    fs::resize_file(dir.file("golem.xls"), vetrano::kMaxReadBytes + 1);
    ASSERT_EQ(mkfifo(dir.file("cijev.xls").c_str(), 0600), 0);
    fs::create_directory(dir.file("mapa.xls"));
    const struct {
        std::string path;
        FileRefusal refusal;
        std::string told;
    } cases[] = {
        {dir.file("obrazac.xls"), FileRefusal::None, ""},
        {dir.file("nema.xls"), FileRefusal::None, ""},
        {dir.file("prazan.xls"), FileRefusal::Empty,
         "Datoteka " + dir.file("prazan.xls") + " je prazna: nije ni obrazac ni izvoz"},
        {dir.file("golem.xls"), FileRefusal::TooLarge,
         "Datoteka " + dir.file("golem.xls") + " se ne može pročitati: veća je od 64 MB, a nijedan obrazac ni izvoz nije toliki"},
        {dir.file("cijev.xls"), FileRefusal::NotAFile,
         "Datoteka " + dir.file("cijev.xls") +
             " se ne može pročitati: to nije obična datoteka nego uređaj, cijev ili priključnica"},
        {"/dev/zero", FileRefusal::NotAFile,
         "Datoteka /dev/zero se ne može pročitati: to nije obična datoteka nego uređaj, cijev ili priključnica"},
        {dir.file("mapa.xls"), FileRefusal::FolderInTheWay,
         "Datoteka " + dir.file("mapa.xls") + " se ne može pročitati: na tom mjestu je mapa"},
    };
    RealFileSystem files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.readRefusal(c.path), c.refusal);
        if (c.refusal != FileRefusal::None) {
            EXPECT_EQ(describeForUser(FileSystemError(FileOperation::Read, c.path, c.refusal)), c.told);
        }
    }
}
