#include <gtest/gtest.h>

#include <filesystem>

#include "ModeRunner.h"
#include "TempDir.h"
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"

namespace fs = std::filesystem;
using modetest::ModeRun;
using namespace vetrano::office;

namespace {

// The run's office application, counting how often one workbook is opened.
class CountingOffice : public OfficeApplication {
public:
    CountingOffice(OfficeApplication& inner, std::string watched) : inner_(inner), watched_(std::move(watched)) {}
    std::unique_ptr<OfficeAutomation> obtain() override { return std::make_unique<Automation>(inner_.obtain(), *this); }
    int opens = 0;

private:
    class Automation : public OfficeAutomation {
    public:
        Automation(std::unique_ptr<OfficeAutomation> inner, CountingOffice& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        void setDisplayAlerts(bool on) override { inner_->setDisplayAlerts(on); }
        std::unique_ptr<OfficeWorkbook> open(const std::string& path) override {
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
    for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
        list += (list.empty() ? "" : ",") + dir.copy(testsupport::examplePath("gfi/GFI-2022-prethodna.xls").string(), name);
    }
    const auto run = [&](const std::string& out, modetest::Environment env) {
        fs::create_directories(dir.path() / out);
        return modetest::runMode(dir.path(), {"-mode", "pretvoriGFIMultiple", "-in", list, "-default", blank, "-o", dir / out},
                                 env);
    };
    const ModeRun plain = run("plain", {});

    BlankFormCache cache(dir / "cache", "test");
    for (const char* out : {"first", "second"}) {
        CountingOffice counting(modetest::sharedOffice(), blank);
        BlankFormOffice office(counting, cache, blank);
        modetest::Environment env;
        env.office = &office;
        const ModeRun cached = run(out, env);
        EXPECT_EQ(counting.opens, std::string(out) == "first" ? 1 : 0) << out;
        EXPECT_EQ(cached.lines, plain.lines) << out;
        for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
            const auto expected = modetest::readXls(dir / ("plain/" + std::string(name)), kCells);
            EXPECT_EQ(modetest::readXls(dir / (std::string(out) + "/" + name), kCells), expected) << out << " " << name;
        }
    }
    EXPECT_TRUE(modetest::leftoverWorkingFiles(dir.path()).empty());
}
