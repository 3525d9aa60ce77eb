// The child process the converter guards, the run lock of a working
// folder and the real file system.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <memory>
#include <chrono>
#include <random>
#include <thread>

#include "Processes.h"
#include "TempDir.h"
#include "base/FileSystem.h"
#include "base/GuardedProcess.h"
#include "base/WorkingDirectoryLock.h"

namespace vetrano::base {
namespace {

using testsupport::eventually;
using testsupport::processesRunning;
using testsupport::uniqueSleep;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

fs::path scratchIn(const TempDir& dir) {
    const fs::path scratch = dir.path() / "scratch";
    fs::create_directories(scratch / "user");
    writeFile(scratch / "user" / "file", "x");
    return scratch;
}

TEST(GuardedProcess, ReportsTheExitAndRemovesItsScratchFolder) {
    TempDir dir;
    const fs::path scratch = scratchIn(dir);
    GuardedProcess process({"/bin/sh", {"-c", "exit 3"}, {}, scratch.string(), {}, {}});
    const auto status = process.waitForExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    process.finish();
    EXPECT_FALSE(fs::exists(scratch));
}

TEST(GuardedProcess, AProgramThatCannotStartIsAStartErrorWithItsReason) {
    TempDir dir;
    const fs::path scratch = scratchIn(dir);
    for (const std::string& program : {dir / "no-soffice", dir.str()}) {
        try {
            GuardedProcess process({program, {}, {}, scratch.string(), {}, {}});
            ADD_FAILURE() << program << " started";
        } catch (const StartError& e) {
            EXPECT_EQ(e.program(), program);
            EXPECT_NE(std::string(e.what()).find(program + ": "), std::string::npos);
        }
    }
    EXPECT_FALSE(fs::exists(scratch));
}

TEST(GuardedProcess, KillEndsTheWholeGroupAndLeavesNoZombie) {
    TempDir dir;
    const std::string inner = uniqueSleep(), outer = uniqueSleep();
    {
        // The inner sleep is orphaned when the shell dies: the guardian must
        // still reap it.
        GuardedProcess process({"/bin/sh", {"-c", "sleep " + inner + " & sleep " + outer}, {}, {}, {}, {}});
        ASSERT_TRUE(eventually([&] { return processesRunning("sleep " + inner) == 1; }));
        EXPECT_FALSE(process.waitForExit(50ms));
        process.kill();
        EXPECT_TRUE(process.waitForExit(5s));
    }
    EXPECT_EQ(processesRunning("sleep " + inner), 0);
    EXPECT_EQ(processesRunning("sleep " + outer), 0);
}

TEST(GuardedProcess, ChildGetsTheEnvironmentItIsToldToHave) {
    TempDir dir;
    ::setenv("VETRANO_DROPPED", "1", 1);
    ::setenv("TMPDIR", "/inherited", 1);
    const std::string out = dir / "env";
    GuardedProcess process({"/bin/sh",
                            {"-c", "echo \"${VETRANO_DROPPED:-none} ${HOME:+home} $TMPDIR\" > " + out},
                            {"VETRANO_DROPPED"},
                            {},
                            {},
                            {"TMPDIR=/private"}});
    ASSERT_TRUE(process.waitForExit(10s));
    ::unsetenv("VETRANO_DROPPED");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(readFile(out), "none home /private\n");
}

// The converter ended by a signal or SIGKILL: its LibreOffice and the profile
// must still go.
TEST(GuardedProcess, OutlivesNoConverterHoweverItEnds) {
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const fs::path scratch = scratchIn(dir);
        const std::string sleep = uniqueSleep();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t converter = fork();
        if (converter == 0) {
            try {
                GuardedProcess process({"/bin/sleep", {sleep}, {}, scratch.string(), {}, {}});
                char byte = 'r';
                if (write(ready[1], &byte, 1) != 1) _exit(2);
                process.waitForExit(60s);
            } catch (...) {
            }
            _exit(1);
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_TRUE(eventually([&] { return processesRunning("/bin/sleep " + sleep) == 1; }));
        kill(converter, signal);
        int status = 0;
        waitpid(converter, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(eventually([&] { return processesRunning("/bin/sleep " + sleep) == 0; }));
        EXPECT_TRUE(eventually([&] { return !fs::exists(scratch); }));
    }
}

// Every running process must be one the signal handler can kill; one more is
// refused before it starts, and a freed place serves again.
TEST(GuardedProcess, RefusesOneProcessMoreThanItCanKillOnAnInterrupt) {
    std::vector<std::unique_ptr<GuardedProcess>> running;
    const std::string sleep = uniqueSleep();
    for (std::size_t i = 0; i < GuardedProcess::kMaxLive; ++i)
        running.push_back(std::make_unique<GuardedProcess>(ProcessSpec{"/bin/sleep", {sleep}, {}, {}, {}, {}}));
    const std::string refused = uniqueSleep();
    EXPECT_THROW(GuardedProcess({"/bin/sleep", {refused}, {}, {}, {}, {}}), StartError);
    EXPECT_EQ(processesRunning("/bin/sleep " + refused), 0);

    running.pop_back();
    GuardedProcess again({"/bin/sleep", {refused}, {}, {}, {}, {}});
    EXPECT_TRUE(eventually([&] { return processesRunning("/bin/sleep " + refused) == 1; }));
    running.clear();
    EXPECT_TRUE(eventually([&] { return processesRunning("/bin/sleep " + sleep) == 0; }));
}

TEST(WorkingDirectoryLock, ASecondRunWaitsUntilTheFirstHasEndedAndSaysSoOnce) {
    TempDir dir;
    int firstWaits = 0;
    std::optional<WorkingDirectoryLock> first(std::in_place, dir.str(), [&] { ++firstWaits; });
    EXPECT_EQ(firstWaits, 0) << "a free folder is no wait";
    EXPECT_FALSE(WorkingDirectoryLock::isFree(dir.str()));
    std::atomic<bool> secondHasIt{false};
    std::atomic<int> secondWaits{0};
    std::thread second([&] {
        WorkingDirectoryLock lock(dir.str(), [&] { ++secondWaits; });
        secondHasIt = true;
    });
    EXPECT_TRUE(eventually([&] { return secondWaits == 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(secondHasIt);
    first.reset();
    second.join();
    EXPECT_TRUE(secondHasIt);
    EXPECT_EQ(secondWaits, 1);
    EXPECT_TRUE(WorkingDirectoryLock::isFree(dir.str()));
}

// The lock lives where only the user can write: a name that another user made
// in the shared temporary folder stops no run.
TEST(WorkingDirectoryLock, LivesInAFolderOnlyTheUserCanWrite) {
    TempDir dir;
    const std::string shared = dir / "tmp";
    fs::create_directories(shared);
    // What another user would make to stop every run.
    writeFile(fs::path(shared) / ("vetrano-" + std::to_string(::getuid())), "");
    fs::create_directories(dir.path() / "run");
    writeFile(dir / "blocked", "");
    struct Case {
        const char* what;
        std::optional<std::string> runtime, cache;
        std::string folder;
    };
    const Case cases[] = {
        {"the session's runtime folder", dir / "run", dir / "cache", dir / "run/vetrano"},
        {"without one, beside the cache", std::nullopt, dir / "cache", dir / "cache/vetrano-locks"},
        {"a runtime folder that is not there", dir / "missing", dir / "cache", dir / "cache/vetrano-locks"},
        {"an unusable cache, the home's", std::nullopt, dir / "blocked", dir / "home/.cache/vetrano-locks"},
    };
    const testsupport::EnvironmentVariable home("HOME", dir / "home");
    const testsupport::EnvironmentVariable temporary("TMPDIR", shared);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::EnvironmentVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        const testsupport::EnvironmentVariable cache("XDG_CACHE_HOME", c.cache);
        WorkingDirectoryLock lock(dir.str());
        const fs::path file = WorkingDirectoryLock::lockFileFor(dir.str());
        EXPECT_EQ(file.parent_path(), fs::path(c.folder));
        EXPECT_EQ(fs::status(c.folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(WorkingDirectoryLock::isFree(dir.str()));
    }
}

// What a killed run left under the converter's own names goes with the next
// run; everything else stays, also behind a link of such a name, and so does
// the save folder of a run that still saves there (into its output folder).
TEST(WorkingDirectoryLock, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
    TempDir dir;
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string killedRun = std::to_string(ended);
    const Lines leftovers = {".vetrano-provjera", ".vetrano_instanca.1.d", ".vetrano_instanca.12.d",
                             ".vetrano_convert.3.d", ".vetrano_convert.4711.probe",
                             ".vetrano_spremanje." + killedRun + ".2.d", "transferGFIinputxlsx.xlsx",
                             "predlozakGFIinput.xlsx", "transferNPoutputxlsx.xls", ".~lock.transferGFIoutputxlsx.xlsx#"};
    const Lines users = {"GFI-2022.xls", "GFI-2022.xlsx", "lu1234abcd.tmp", ".~lock.GFI-2022.xlsx#",
                         ".vetrano_instanca.d", ".vetrano_instanca.x.d", ".vetrano-provjera.old",
                         "transferGFIinputxlsx.xlsx.bak", ".vetrano_spremanje..d", "transferGFIoutput.xls",
                         ".vetrano_spremanje." + std::to_string(::getppid()) + ".1.d"};
    for (const std::string& name : leftovers) {
        if (name.size() > 2 && name.substr(name.size() - 2) == ".d") {
            fs::create_directories(dir.path() / name / ".vetrano_spremanje.1.1.d");
            writeFile(dir.path() / name / ".vetrano_spremanje.1.1.d" / "lu99.tmp", "");
            writeFile(dir.path() / name / "transferGFIinputxlsx.xlsx", "x");
        } else {
            writeFile(dir.path() / name, "x");
        }
    }
    for (const std::string& name : users) writeFile(dir.path() / name, "the user's");
    TempDir elsewhere;
    writeFile(elsewhere / "kept.xls", "the user's");
    fs::create_directory_symlink(elsewhere.path(), dir.path() / ".vetrano_convert.9.d");

    WorkingDirectoryLock(dir.str())
        .removeLeftovers({"transferGFIinputxlsx.xlsx", "predlozakGFIinput.xlsx", "transferNPoutputxlsx.xls",
                          "transferGFIoutputxlsx.xlsx"});

    Lines left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    Lines expected = users;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (const std::string& name : users) EXPECT_EQ(readFile(dir.path() / name), "the user's") << name;
    EXPECT_EQ(readFile(elsewhere / "kept.xls"), "the user's");
}

TEST(WorkingDirectoryLock, IsNotKeptByAChildThatOutlivesTheRun) {
    TempDir dir;
    std::optional<WorkingDirectoryLock> lock(std::in_place, dir.str());
    GuardedProcess child({"/bin/sleep", {uniqueSleep()}, {}, {}, {}, {}});
    lock.reset();
    EXPECT_TRUE(WorkingDirectoryLock::isFree(dir.str()));
}

TEST(WorkingDirectoryLock, AnUnwritableDirectoryIsAClearError) {
    try {
        WorkingDirectoryLock lock("/proc");
        FAIL() << "locked /proc";
    } catch (const WorkingDirectoryError& e) {
        EXPECT_EQ(e.directory(), "/proc");
        EXPECT_EQ(std::string(e.what()).rfind("Radna mapa /proc nije dostupna za pisanje: ", 0), 0u) << e.what();
    }
}

TEST(RealFileSystem, ReplaceIsOneStepAndKeepsTheTargetWhenItFails) {
    TempDir dir;
    RealFileSystem files;
    writeFile(dir / "result.xls", "new");
    writeFile(dir / "input.xls", "old");
    files.replace(dir / "result.xls", dir / "input.xls");
    EXPECT_EQ(readFile(dir / "input.xls"), "new");
    EXPECT_FALSE(files.exists(dir / "result.xls"));

    fs::create_directories(dir.path() / "folder");
    writeFile(dir / "result.xls", "newer");
    EXPECT_THROW(files.replace(dir / "result.xls", dir / "folder"), FileSystemError);
    EXPECT_THROW(files.replace(dir / "missing.xls", dir / "input.xls"), FileSystemError);
    EXPECT_EQ(readFile(dir / "input.xls"), "new");
    EXPECT_EQ(readFile(dir / "result.xls"), "newer");
}

TEST(RealFileSystem, AFreshFolderIsEmptyAndPrivateAndARemovedTreeIsGone) {
    TempDir dir;
    RealFileSystem files;
    const std::string folder = dir / "private.d";
    fs::create_directories(fs::path(folder) / "left" / "over");
    writeFile(fs::path(folder) / "left" / "file", "x");
    files.makeFreshFolder(folder);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    writeFile(fs::path(folder) / "copy.xlsx", "x");
    files.removeTree(folder);
    EXPECT_FALSE(fs::exists(folder));
    files.removeTree(folder);
    writeFile(dir / "file", "x");
    EXPECT_THROW(files.makeFreshFolder(dir / "file/inside"), FileSystemError);
}

TEST(RealFileSystem, ReplaceCrossesFileSystems) {
    // /dev/shm is a tmpfs of its own on Linux.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir here;
    const std::string source = "/dev/shm/vetrano-replace-" + std::to_string(::getpid());
    writeFile(source, "across");
    writeFile(here / "input.xls", "old");
    RealFileSystem files;
    files.replace(source, here / "input.xls");
    EXPECT_EQ(readFile(here / "input.xls"), "across");
    EXPECT_FALSE(fs::exists(source));
    for (const auto& entry : fs::directory_iterator(here.path()))
        EXPECT_EQ(entry.path().filename(), "input.xls");
}

}  // namespace
}  // namespace vetrano::base
