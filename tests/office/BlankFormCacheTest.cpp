/*
 * Exercises a cache that keeps the .xlsx made from the blank form, so that later working copies
 * need no conversion. A fake application sits behind an office object bound to one cache and one
 * blank path; a test makes copies through that object, then looks at the copies' bytes and at the
 * fake's call log. The bytes cannot tell a cached copy from a new conversion, because the fake
 * writes the same text for the same source, so the number of "open" calls decides. An entry is two
 * files in the cache folder, the workbook and its record, both named by the blank form's digest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestSupport.h"
#include "digest/Sha256.h"
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"
#include "office/FakeOffice.h"

namespace vetrano::office {

using namespace base;
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// Matches whole log entries, so the path must be spelled exactly as it was passed to open. A copy
// served from the cache adds no entry here.
int opensOf(const FakeOffice& office, const std::string& path) {
    return static_cast<int>(std::count(office.calls.begin(), office.calls.end(), "open " + path));
}

// The working copy of the blank form as a mode has it made: open, save as .xlsx, close.
std::string workingCopy(OfficeApplication& office, const std::string& blank, const std::string& copy) {
    auto automation = office.obtain();
    auto workbook = automation->open(blank);
    workbook->saveAs(copy, FileFormat::Xlsx);
    workbook->close();
    return readFile(copy);
}

// The paths are built from dir, so dir has to stay declared before them: members are initialised
// in declaration order, and the constructor body then writes the form into a folder that exists.
struct CacheRig {
    TempDir dir;
    std::string blank = dir / "GFI-2023-prazan.xls";
    std::string cacheFolder = dir / "cache";
    FakeOffice fake;
    CacheRig() { writeFile(blank, "the blank form"); }
};

TEST(BlankFormCache, TheBlankFormIsConvertedOnceAndEveryLaterCopyIsTheSame) {
    CacheRig rig;
    const std::string other = rig.dir / "last-year.xls";
    writeFile(other, "a client's form");
    BlankFormCache cache(rig.cacheFolder, "7.4");
    BlankFormOffice office(rig.fake, cache, rig.blank);

    const std::string first = workingCopy(office, rig.blank, rig.dir / "a.xlsx");
    for (const char* name : {"b.xlsx", "c.xlsx"}) EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / name), first);
    EXPECT_EQ(opensOf(rig.fake, rig.blank), 1);
    // The text names the source and its content but not the target path, which is why copies under
    // different names can be compared for equality.
    EXPECT_EQ(first, "xlsx from " + rig.blank + ": the blank form");

    workingCopy(office, other, rig.dir / "d.xlsx");
    workingCopy(office, other, rig.dir / "e.xlsx");
    EXPECT_EQ(opensOf(rig.fake, other), 2) << "only the blank form is served from the cache";

    // A later run with the same cache finds the entry.
    FakeOffice nextRun;
    // A new fake starts with an empty log, so the count of 0 below shows that the entry served
    // this copy, not an earlier open.
    BlankFormOffice next(nextRun, cache, rig.blank);
    EXPECT_EQ(workingCopy(next, rig.blank, rig.dir / "f.xlsx"), first);
    EXPECT_EQ(opensOf(nextRun, rig.blank), 0);
}

TEST(BlankFormCache, ADamagedStaleOrForeignEntryIsMadeAgainNeverUsed) {
    CacheRig rig;
    {
        BlankFormCache cache(rig.cacheFolder, "7.4");
        BlankFormOffice office(rig.fake, cache, rig.blank);
        workingCopy(office, rig.blank, rig.dir / "first.xlsx");
    }
    const std::string good = readFile(rig.dir / "first.xlsx");
    // The key is the digest of the form's content, not of its path: the same path with other
    // content gives another key, which the last part of this test relies on.
    const std::string key = digest::sha256Datoteke(rig.blank);
    const fs::path entry = fs::path(rig.cacheFolder) / (key + ".xlsx");
    // Without the entry at this path the first case would create a stray file instead of damaging
    // the stored one, and would prove nothing.
    ASSERT_TRUE(fs::exists(entry));

    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string version;
    };
    // The cases run in order on one folder, each on the entry the one before it left. The first
    // leaves a sound entry made under 7.4, which the second finds stale merely by asking as 7.5.
    // The third also asks as 7.5, so the version matches and the unreadable record is the one
    // reason left to reject the entry.
    const std::vector<Case> cases = {
        {"a damaged entry", [&] { writeFile(entry, "half a workbook"); }, "7.4"},
        {"an entry another LibreOffice wrote", [] {}, "7.5"},
        {"an entry whose record is unreadable", [&] { writeFile(fs::path(rig.cacheFolder) / (key + ".entry"), "?"); },
         "7.5"},
    };
    for (const Case& c : cases) {
        c.spoil();
        FakeOffice run;
        BlankFormCache cache(rig.cacheFolder, c.version);
        BlankFormOffice office(run, cache, rig.blank);
        EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / "again.xlsx"), good) << c.what;
        EXPECT_EQ(opensOf(run, rig.blank), 1) << c.what << " is not used";
        EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / "then.xlsx"), good) << c.what;
        // The count staying at 1 over two copies shows that the first copy also put a usable entry
        // back.
        EXPECT_EQ(opensOf(run, rig.blank), 1) << c.what << " is made again";
    }

    // A blank form that changed has another key: the old entry does not serve it.
    writeFile(rig.blank, "next year's blank form");
    FakeOffice run;
    // Asks with the version of the entry the last case left, so that the changed content alone
    // causes the miss.
    BlankFormCache cache(rig.cacheFolder, "7.5");
    BlankFormOffice office(run, cache, rig.blank);
    EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / "new.xlsx"), "xlsx from " + rig.blank + ": next year's blank form");
}

// An entry whose bytes are as they were stored but which the modes cannot
// open would fail every run with its blank form: it is removed and made
// again, and the line says which cache held it.
TEST(BlankFormCache, AnEntryThatDoesNotOpenIsMadeAgainWithALineNamingTheCache) {
    CacheRig rig;
    std::vector<std::string> lines;
    // Stands for trying to open the workbook: one agreed text counts as unopenable, all else as
    // fine.
    const auto opens = [](const std::string& path) { return readFile(path) != "a workbook nobody can open"; };
    BlankFormCache cache(rig.cacheFolder, "7.4", opens, [&](const std::string& line) { lines.push_back(line); });
    {
        BlankFormOffice office(rig.fake, cache, rig.blank);
        workingCopy(office, rig.blank, rig.dir / "first.xlsx");
    }
    const std::string key = digest::sha256Datoteke(rig.blank);
    const fs::path entry = fs::path(rig.cacheFolder) / (key + ".xlsx");
    const fs::path record = fs::path(rig.cacheFolder) / (key + ".entry");
    writeFile(entry, "a workbook nobody can open");
    std::string recorded = readFile(record);
    // Puts the digest of the spoilt workbook into the record, so that the bytes match it and the
    // opening check alone can reject the entry. The digest is the record's last line, and the
    // search starts at size - 2 to step over a final newline. In a record of 100 characters the
    // digest fills 35 to 98; the search from 98 finds the newline at 34, and 34 + 1 is where the
    // 64 characters are replaced.
    recorded.replace(recorded.rfind('\n', recorded.size() - 2) + 1, 64, digest::sha256Datoteke(entry));
    writeFile(record, recorded);
    ASSERT_TRUE(lines.empty());

    FakeOffice run;
    BlankFormOffice office(run, cache, rig.blank);
    const std::string good = "xlsx from " + rig.blank + ": the blank form";
    EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / "again.xlsx"), good);
    EXPECT_EQ(opensOf(run, rig.blank), 1) << "the entry is not used";
    EXPECT_EQ(lines, (std::vector<std::string>{"Spremljena radna kopija praznog obrasca " + rig.blank +
                                               " u predmemoriji " + rig.cacheFolder +
                                               " ne može se otvoriti: uklonjena je i izrađuje se ponovno"}));
    EXPECT_EQ(readFile(entry), good);
    EXPECT_EQ(workingCopy(office, rig.blank, rig.dir / "then.xlsx"), good);
    EXPECT_EQ(opensOf(run, rig.blank), 1) << "the entry made again serves";
    EXPECT_EQ(lines.size(), 1u);
}

TEST(BlankFormCache, LibreOfficesCommandLineConvertsTheBlankFormOnceAndNothingWithoutAnOfficeVersion) {
    CacheRig rig;
    const std::string work = rig.dir / "work";
    fs::create_directories(work);
    FakeLibreOffice fake;
    BlankFormCache cache(rig.cacheFolder, "7.4");
    BlankFormLibreOffice libre(fake, cache, rig.blank);
    for (int i = 0; i < 3; ++i) {
        // Removes the previous round's file, so that the read below proves this round delivered
        // one, from the cache or not.
        fs::remove(fs::path(work) / "GFI-2023-prazan.xlsx");
        libre.convert(rig.blank, FileFormat::Xlsx, work);
        EXPECT_EQ(readFile(fs::path(work) / "GFI-2023-prazan.xlsx"), "libre xlsx from " + rig.blank + ": the blank form");
    }
    libre.convert(rig.blank, FileFormat::Xls, work);
    // Three .xlsx requests reached LibreOffice once, while the .xls request went through although
    // an entry for the same form existed.
    EXPECT_EQ(fake.runs, (std::vector<std::string>{"xlsx " + rig.blank + " -outdir " + work,
                                                   "xls " + rig.blank + " -outdir " + work}));

    // Without the office's version an entry could not be told stale: none is kept or used.
    FakeOffice office;
    BlankFormCache unversioned(rig.dir / "other-cache", "");
    BlankFormOffice plain(office, unversioned, rig.blank);
    workingCopy(plain, rig.blank, rig.dir / "a.xlsx");
    workingCopy(plain, rig.blank, rig.dir / "b.xlsx");
    EXPECT_EQ(opensOf(office, rig.blank), 2);
    EXPECT_FALSE(fs::exists(rig.dir / "other-cache"));
}

}  // namespace
}  // namespace vetrano::office
