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

#include "TestSupport.h"
#include "office/FileSystem.h"
#include "office/GuardedProcess.h"
#include "office/LibreOfficeProfile.h"
#include "office/LibreOfficeRunner.h"
#include "office/WorkingDirectoryLock.h"

namespace vetrano::office {
namespace {

using testing::eventually;
using testing::processesRunning;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A sleep whose command line no other process has.
std::string uniqueSleep() {
    static std::mt19937 random{std::random_device{}()};
    return "300." + std::to_string(100000 + random() % 800000);
}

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

TEST(CommandLineLibreOffice, AMissingProgramIsTheOneFailureTheCallerSees) {
    TempDir dir;
    CommandLineLibreOffice runner({dir / "soffice", 5s});
    try {
        runner.convert(dir / "form.xls", FileFormat::Xlsx);
        FAIL() << "no failure";
    } catch (const StartError& e) {
        EXPECT_EQ(std::string(e.what()), dir / "soffice" + ": No such file or directory");
    }
}

// A hung LibreOffice is waited on once, never longer than a minute; every
// later conversion of the run fails at once.
TEST(CommandLineLibreOffice, AHungRunIsKilledAndNotWaitedOnAgain) {
    EXPECT_LE(CommandLineOptions{}.timeout, 60s);
    TempDir dir;
    const std::string program = dir / "slow-soffice";
    const std::string sleep = uniqueSleep();
    writeFile(program, "#!/bin/sh\nexec sleep " + sleep + "\n");
    fs::permissions(program, fs::perms::owner_all);
    CommandLineLibreOffice runner({program, 300ms});
    for (const bool earlier : {false, true}) {
        const auto start = std::chrono::steady_clock::now();
        try {
            runner.convert(dir / "form.xls", FileFormat::Xlsx);
            ADD_FAILURE() << "no failure";
        } catch (const NoAnswerError& e) {
            EXPECT_EQ(e.earlier(), earlier);
            EXPECT_EQ(e.input(), dir / "form.xls");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, earlier ? 100ms : 5s);
        EXPECT_EQ(processesRunning("/bin/sleep " + sleep), 0);
    }
}

// LibreOffice writes its temporary and lock files beside what it saves; the
// output folder gets the result and nothing else, also when the conversion
// hangs and is killed.
TEST(CommandLineLibreOffice, TheOutputFolderGetsTheResultAndNothingElse) {
    TempDir dir;
    const std::string out = dir / "novi";
    fs::create_directories(out);
    writeFile(fs::path(out) / "lu42.tmp", "the user's own");
    const std::string sleep = uniqueSleep();
    // Saves as LibreOffice does: a temporary file and a lock beside the
    // result in its -outdir, then the result; the slow one never gets there.
    const std::string saves =
        "#!/bin/sh\nwhile [ \"$1\" != -outdir ]; do shift; done\n"
        ": > \"$2/lu1234abcd.tmp\"\n: > \"$2/.~lock.form.xlsx#\"\n";
    struct Case {
        const char* what;
        std::string script;
        std::string result;
    };
    const Case cases[] = {
        {"a conversion that ends", saves + "echo converted > \"$2/form.xlsx\"\nrm \"$2/.~lock.form.xlsx#\"\n",
         "converted\n"},
        {"a conversion killed while it saves", saves + "exec sleep " + sleep + "\n", "last year's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(fs::path(out) / "form.xlsx", "last year's");
        const std::string program = dir / "saving-soffice";
        writeFile(program, c.script);
        fs::permissions(program, fs::perms::owner_all);
        CommandLineLibreOffice runner({program, 1s});
        try {
            runner.convert(dir / "form.xls", FileFormat::Xlsx, out);
        } catch (const NoAnswerError&) {
        }
        Lines names;
        for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (Lines{"form.xlsx", "lu42.tmp"}));
        EXPECT_EQ(readFile(fs::path(out) / "form.xlsx"), c.result);
        EXPECT_EQ(readFile(fs::path(out) / "lu42.tmp"), "the user's own");
    }
    EXPECT_EQ(processesRunning("/bin/sleep " + sleep), 0);
}

TEST(CommandLineLibreOffice, PassesThePinnedFilterAndAPrivateSeededProfile) {
    TempDir dir;
    const std::string program = dir / "recording-soffice";
    // Records its arguments and the profile it was given, one per line.
    writeFile(program,
              "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + dir / "args" +
                  "\nprofile=$(echo \"$1\" | sed 's|^-env:UserInstallation=file://||')\n"
                  "cat \"$profile/user/registrymodifications.xcu\" > " + dir / "xcu" + "\n");
    fs::permissions(program, fs::perms::owner_all);
    CommandLineLibreOffice runner({program, 10s});
    runner.convert("form.xls", FileFormat::Xlsx);
    const std::string args = readFile(dir / "args");
    EXPECT_NE(args.find("\n--headless\n--norestore\n--nolockcheck\n--infilter=MS Excel 97\n--convert-to\nxlsx\nform.xls\n"),
              std::string::npos)
        << args;
    const std::string xcu = readFile(dir / "xcu");
    EXPECT_NE(xcu.find("OOXMLRecalcMode"), std::string::npos);
    const std::string profile = args.substr(0, args.find('\n')).substr(std::string("-env:UserInstallation=file://").size());
    EXPECT_FALSE(fs::exists(profile));

    runner.convert("/abs/result.xlsx", FileFormat::Xls, std::string("/out dir"));
    const std::string second = readFile(dir / "args");
    EXPECT_NE(second.find("\n--convert-to\nxls\n/abs/result.xlsx\n-outdir\n/out dir\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("--infilter"), std::string::npos);
    EXPECT_NE(second.substr(0, second.find('\n')), args.substr(0, args.find('\n')));
}

// LibreOffice compares the build it names with the profile's byte for byte: a
// carriage return left on the value would cost every start a second start.
TEST(SeededProfile, CarriesTheVersionAndBuildOfTheInstallationBehindALink) {
    TempDir dir;
    fs::create_directories(dir.path() / "program");
    writeFile(dir / "program/soffice", "#!/bin/sh\n");
    writeFile(dir / "program/bootstraprc", "[Bootstrap]\r\nInstallMode=<installmode>\r\nProductKey=LibreOffice 7.4\r\n");
    writeFile(dir / "program/versionrc", "[Version]\r\nAllLanguages=en-US hr\r\nbuildid=40(Build:2)\r\n");
    fs::create_directories(dir.path() / "bin");
    fs::create_symlink("../program/soffice", dir.path() / "bin/soffice");
    const std::string program = dir / "bin/soffice";
    EXPECT_EQ(libreOfficeVersion(program), "7.4");
    EXPECT_EQ(libreOfficeBuildId(program), "40(Build:2)");
    const fs::path seeded = makeSeededProfile(libreOfficeVersion(program), libreOfficeBuildId(program));
    EXPECT_EQ(readFile(seeded / "user/extensions/buildid"), "40(Build:2)");
    EXPECT_NE(readFile(seeded / "user/registrymodifications.xcu").find("<value>7.4</value>"), std::string::npos);
    fs::remove_all(seeded);

    // An installation that cannot be told is left to set the profile up itself.
    const std::string unknown = dir / "nowhere/soffice";
    EXPECT_EQ(libreOfficeVersion(unknown), "");
    EXPECT_EQ(libreOfficeBuildId(unknown), "");
    const fs::path plain = makeSeededProfile(libreOfficeVersion(unknown), libreOfficeBuildId(unknown));
    EXPECT_FALSE(fs::exists(plain / "user/extensions"));
    EXPECT_EQ(readFile(plain / "user/registrymodifications.xcu").find("ooSetupLastVersion"), std::string::npos);
    fs::remove_all(plain);
}

// The "soffice" script only finds its folder and turns file locking on before
// it starts the launcher, which also restarts LibreOffice when it asks to be.
TEST(SeededProfile, TheLauncherIsStartedWithoutTheScriptInFrontOfIt) {
    TempDir dir;
    fs::create_directories(dir.path() / "program");
    fs::create_directories(dir.path() / "bin");
    writeFile(dir / "program/soffice", "#!/bin/sh\necho script > " + dir / "started" + "\n");
    writeFile(dir / "program/oosplash",
              "#!/bin/sh\necho \"launcher $SAL_ENABLE_FILE_LOCKING $3\" > " + dir / "started" + "\n");
    for (const char* name : {"program/soffice", "program/oosplash"}) fs::permissions(dir / name, fs::perms::owner_all);
    fs::create_symlink("../program/soffice", dir.path() / "bin/soffice");
    CommandLineLibreOffice({dir / "bin/soffice", 10s}).convert("form.xls", FileFormat::Xlsx);
    EXPECT_EQ(readFile(dir / "started"), "launcher 1 --norestore\n");

    // Without a launcher beside it the script is what runs.
    fs::remove(dir / "program/oosplash");
    CommandLineLibreOffice({dir / "bin/soffice", 10s}).convert("form.xls", FileFormat::Xlsx);
    EXPECT_EQ(readFile(dir / "started"), "script\n");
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

    WorkingDirectoryLock(dir.str()).removeLeftovers();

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
}  // namespace vetrano::office
