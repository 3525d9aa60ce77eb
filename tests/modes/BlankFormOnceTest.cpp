/*
 * Checks that the blank form is converted once and then taken from a cache, with the same results
 * as without one. The first test runs the mode inside the test process with a counting office
 * around the shared one. The second starts the program itself three times, damages the cached copy
 * after the first run, and follows how the second repairs it and the third reuses it. Both compare
 * chosen cells of the delivered workbooks, not their bytes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "ModeRunner.h"
#include "Processes.h"
#include "TempDir.h"
#include "digest/Sha256.h"
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"

namespace fs = std::filesystem;
using modetest::ModeRun;
using namespace vetrano::office;
using namespace vetrano::base;

namespace {

// The run's office application, counting how often one workbook is opened.
class CountingOffice : public OfficeApplication {
public:
    // Keeps a reference to the wrapped application, which must outlive this object.
    CountingOffice(OfficeApplication& inner, std::string watched) : inner_(inner), watched_(std::move(watched)) {}
    // Each automation handed out is wrapped and points back here for the counter, so it must not
    // outlive this object.
    std::unique_ptr<OfficeAutomation> obtain() override { return std::make_unique<Automation>(inner_.obtain(), *this); }
    int opens = 0;

private:
    class Automation : public OfficeAutomation {
    public:
        Automation(std::unique_ptr<OfficeAutomation> inner, CountingOffice& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        void setDisplayAlerts(bool on) override { inner_->setDisplayAlerts(on); }
        std::unique_ptr<OfficeWorkbook> open(const std::string& path) override {
            // Paths are compared by their keys rather than as written, and other workbooks pass
            // through uncounted. The count rises before the call, so an open that fails is counted
            // too.
            if (samePathKey(path) == samePathKey(owner_.watched_)) ++owner_.opens;
            return inner_->open(path);
        }
        void quit() override { inner_->quit(); }

    private:
        std::unique_ptr<OfficeAutomation> inner_;
        CountingOffice& owner_;
    };
    OfficeApplication& inner_;
    std::string watched_;
};

const std::vector<std::string> kCells = {"RefStr!F12", "Bilanca!I9", "Bilanca!I10", "Bilanca!I12", "RDG!I8", "Dodatni!I9"};

}  // namespace

TEST(BlankFormOnce, AFolderJobConvertsTheBlankFormOnceAndLaterRunsTakeItFromTheCache) {
    testsupport::TempDir dir;
    const std::string blank = dir.copy(testsupport::examplePath("gfi/GFI-2023-prazan.xls").string());
    std::string list;
    // Three copies of one form under different names make a job of three inputs, joined by commas
    // as the -in argument takes them.
    for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
        list += (list.empty() ? "" : ",") + dir.copy(testsupport::examplePath("gfi/GFI-2022-prethodna.xls").string(), name);
    }
    const auto run = [&](const std::string& out, modetest::Environment env) {
        fs::create_directories(dir.path() / out);
        return modetest::runMode(dir.path(), {"-mode", "pretvoriGFIMultiple", "-in", list, "-default", blank, "-o", dir / out},
                                 env);
    };
    // This run has neither counter nor cache; its output lines and cells are the measure for the
    // two cached runs.
    const ModeRun plain = run("plain", {});

    // Created outside the loop so that the second pass finds what the first one stored.
    BlankFormCache cache(dir / "cache", "test");
    for (const char* out : {"first", "second"}) {
        // Counter and office are new for each pass, so opens starts at 0. The environment holds a
        // bare pointer to office, which is why the run has to finish within this scope.
        CountingOffice counting(modetest::sharedOffice(), blank);
        BlankFormOffice office(counting, cache, blank);
        modetest::Environment env;
        env.office = &office;
        const ModeRun cached = run(out, env);
        // Three forms share one conversion in the first pass, and the second pass opens the blank
        // form not even once.
        EXPECT_EQ(counting.opens, std::string(out) == "first" ? 1 : 0) << out;
        EXPECT_EQ(cached.lines, plain.lines) << out;
        for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
            const auto expected = modetest::readXls(dir / ("plain/" + std::string(name)), kCells);
            EXPECT_EQ(modetest::readXls(dir / (std::string(out) + "/" + name), kCells), expected) << out << " " << name;
        }
    }
    EXPECT_TRUE(modetest::leftoverWorkingFiles(dir.path()).empty());
}

// A cache entry whose bytes are as stored but which is no workbook: the run
// says so, naming the cache, makes it again and delivers the same form; the
// next run takes the entry made again without a word.
TEST(BlankFormOnce, ACachedBlankFormThatDoesNotOpenIsMadeAgainAndNamed) {
    testsupport::TempDir dir;
    testsupport::TempDir outside;  // the converter's cache is beside its output
    const std::string blank = dir.copy(testsupport::examplePath("gfi/GFI-2023-prazan.xls").string());
    const std::string form = dir.copy(testsupport::examplePath("gfi/GFI-2022-prethodna.xls").string());
    const std::string formBefore = testsupport::readFile(form);
    // The runs' LibreOffice profiles go there, so that what is left of them
    // can be told from other programs'.
    const fs::path temporary = outside.path() / "tmp";
    fs::create_directories(temporary);
    const testsupport::EnvironmentVariable inTemporary("TMPDIR", temporary.string());
    // Input and blank form stay in dir, while results and captured output go to outside. Waiting
    // for the process to end comes before reading, as the output may be incomplete until then. The
    // exit status is not examined; callers look for the SUCCESS line.
    const auto run = [&](const std::string& result) {
        const std::string output = outside / (result + ".txt");
        const int pid = modetest::startProgram(
            dir.path(), {"-mode", "pretvoriGFI", "-in", form, "-default", blank, "-o", outside / result, "-ured"}, output);
        int status = 0;
        waitpid(pid, &status, 0);
        return testsupport::readFile(output);
    };
    const std::string cacheFolder = outside / "cache/vetrano";
    const std::string line = "Spremljena radna kopija praznog obrasca " + blank + " u predmemoriji " + cacheFolder +
                             " ne može se otvoriti: uklonjena je i izrađuje se ponovno";

    // The first run fills the cache; without its entry there would be nothing to damage below.
    ASSERT_NE(run("first.xls").find("\nSUCCESS\n"), std::string::npos);
    fs::path entry, record;
    // The .xlsx file is taken as the entry and any other as its record, so this relies on the
    // folder holding just those two.
    for (const auto& item : fs::directory_iterator(cacheFolder))
        (item.path().extension() == ".xlsx" ? entry : record) = item.path();
    ASSERT_FALSE(entry.empty());
    ASSERT_FALSE(record.empty());
    // What a disk that filled up under the cache leaves: the start of a zip.
    testsupport::writeFile(entry, std::string("PK\x03\x04", 4) + "cut short");
    std::string recorded = testsupport::readFile(record);
    // Starting the search before the final newline finds the start of the last line, whose first
    // 64 characters are the hex digest. It is replaced by that of the damaged file, so the entry
    // passes as unchanged and fails only when opened. The entry must therefore be written before
    // this line.
    recorded.replace(recorded.rfind('\n', recorded.size() - 2) + 1, 64, vetrano::digest::sha256Datoteke(entry.string()));
    testsupport::writeFile(record, recorded);

    const std::string second = run("second.xls");
    EXPECT_NE(second.find(line + "\n"), std::string::npos) << second.substr(0, 1500);
    EXPECT_NE(second.find("\nSUCCESS\n"), std::string::npos);
    EXPECT_EQ(modetest::readXls(outside / "second.xls", kCells), modetest::readXls(outside / "first.xls", kCells));

    const std::string third = run("third.xls");
    // The warning must be absent, which shows that the second run replaced the entry on disk and
    // did not merely work around it.
    EXPECT_EQ(third.find(line), std::string::npos) << "the entry made again serves";
    EXPECT_NE(third.find("\nSUCCESS\n"), std::string::npos);
    EXPECT_EQ(modetest::readXls(outside / "third.xls", kCells), modetest::readXls(outside / "first.xls", kCells));

    // Directory order is unspecified, hence the sort. Only the two inputs may remain, so a working
    // file left beside them fails the comparison.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.path())) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GFI-2022-prethodna.xls", "GFI-2023-prazan.xls"}));
    EXPECT_EQ(testsupport::readFile(form), formBefore);
    // After three runs no profile may be left in the folder, and no process that still refers to
    // it may be running.
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(testsupport::processesWith(temporary.string()), 0);
}
