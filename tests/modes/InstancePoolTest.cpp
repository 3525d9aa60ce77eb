// A folder job on several LibreOffice instances, through the built program:
// what it prints and delivers, and what becomes of an instance or a run that
// is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ModeRunner.h"
#include "Processes.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;
using testsupport::eventually;

namespace {

// Every instance of one converter run names its connection after the run's
// process.
std::string instanceToken(int converter) { return "--accept=pipe,name=vetrano_" + std::to_string(converter) + "_"; }

// The LibreOffice processes of a run's instances named `program`.
std::set<std::string> instancePids(int converter, const std::string& program) {
    std::set<std::string> pids;
    testsupport::forEachOtherCommandLine([&](const std::string& pid, const std::string& cmdline) {
        // The slash before and the space after pin the name to the end of a path, so "/soffice.bin
        // " matches but a longer file name that merely begins the same way does not.
        if (cmdline.find(instanceToken(converter)) != std::string::npos && cmdline.find("/" + program + " ") != std::string::npos)
            pids.insert(pid);
    });
    return pids;
}

// The run's instances alive now, told apart by their connections: one
// instance is several processes, more of them while it starts.
std::set<std::string> instances(int converter) {
    // A set, because the processes of one instance carry the same connection and must count once.
    std::set<std::string> connections;
    // The token ends in an underscore, so the run with process 471 does not pick up the instances
    // of process 4711.
    const std::string token = instanceToken(converter);
    testsupport::forEachOtherCommandLine([&](const std::string&, const std::string& cmdline) {
        const auto at = cmdline.find(token);
        // Keeps the text from the token up to the next semicolon:
        // "--accept=pipe,name=vetrano_4711_2;urp" gives "--accept=pipe,name=vetrano_4711_2".
        // Without a semicolon the length is larger than the text and substr stops at its end.
        if (at != std::string::npos) connections.insert(cmdline.substr(at, cmdline.find(';', at) - at));
    });
    return connections;
}

// Does not block: waitpid gives 0 while the child runs and its pid once it has ended, and that
// call also reaps it. The status means something only after true, and a further call for the same
// child gives false.
bool ended(int pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

Lines linesOf(const std::string& file) {
    Lines lines;
    std::istringstream text(testsupport::readFile(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// A folder of forms under relative paths, so that two runs in two such
// folders print the same lines.
struct Batch {
    testsupport::TempDir dir;
    // Paths relative to dir, in the order in which the program receives them.
    Lines forms;

    Batch(const std::string& form, const std::string& blank, int count) {
        // Creates "in" on the way. The folder "druga" stays empty unless a test puts a second form
        // with an already used file name there.
        fs::create_directories(dir.path() / "in" / "druga");
        fs::create_directories(dir.path() / "izlaz");
        dir.copy(testsupport::examplePath(blank).string(), "in/prazan.xls");
        for (int i = 1; i <= count; ++i) {
            const std::string name = "in/obrazac " + std::to_string(i) + ".xls";
            dir.copy(testsupport::examplePath(form).string(), name);
            forms.push_back(name);
        }
    }

    // The value for -in: two forms give "in/obrazac 1.xls,in/obrazac 2.xls", with no comma in
    // front or at the end.
    std::string list() const {
        std::string joined;
        for (const std::string& form : forms) joined += (joined.empty() ? "" : ",") + form;
        return joined;
    }

    // Reads the folder anew at every call, so a test can poll it while the program is still
    // delivering.
    std::set<std::string> delivered() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path() / "izlaz")) names.insert(entry.path().filename().string());
        return names;
    }
};

// The lines with the batch's folder named alike.
Lines inBatch(Lines lines, const Batch& batch) {
    for (std::string& line : lines) {
        // Searches from the start of the line after each replacement, since one line may hold the
        // folder more than once. It ends because "<mapa>" does not contain the folder's path.
        for (auto at = line.find(batch.dir.str()); at != std::string::npos; at = line.find(batch.dir.str()))
            line.replace(at, batch.dir.str().size(), "<mapa>");
    }
    return lines;
}

struct Watched {
    Lines lines;
    // The highest count seen in samples, so the true peak may be higher but not lower.
    std::size_t mostInstances = 0;
};

// Runs the program to its end, counting the instances it has running at once.
Watched runWatched(const fs::path& workdir, const Lines& args) {
    // The output file lies outside the working folder, or it would turn up among the names that
    // are compared between two runs.
    testsupport::TempDir scratch;
    const int pid = modetest::startProgram(workdir, args, scratch.file("out.txt"));
    Watched watched;
    int status = 0;
    // Each round samples the process list; ended() also reaps the program, so its output is read
    // only once it is complete.
    while (!ended(pid, status)) {
        watched.mostInstances = std::max(watched.mostInstances, instances(pid).size());
        std::this_thread::sleep_for(20ms);
    }
    // EXPECT, as ASSERT cannot be used in a function that returns a value; the lines are handed
    // back even when the run failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    watched.lines = linesOf(scratch.file("out.txt"));
    return watched;
}

}  // namespace

TEST(InstancePool, ARunOnSeveralInstancesPrintsAndDeliversExactlyWhatARunOnOneDoes) {
    struct Case {
        const char* mode;
        const char* form;
        const char* blank;
    };
    for (const Case& c : {Case{"pretvoriGFIMultiple", "gfi/GFI-2022-prethodna.xls", "gfi/GFI-2023-prazan.xls"},
                          Case{"pretvoriNPMultiple", "np/NP-2022-prethodna.xls", "np/NP-2023-prazan.xls"}}) {
        SCOPED_TRACE(c.mode);
        // Four forms, one more with the first one's name (its destination is
        // taken by then) and one that is missing.
        Batch one(c.form, c.blank, 4), three(c.form, c.blank, 4);
        // Both batches get the same additions in the same order, otherwise their printed lines
        // could not be compared one by one.
        for (Batch* batch : {&one, &three}) {
            batch->dir.copy(testsupport::examplePath(c.form).string(), "in/druga/obrazac 1.xls");
            batch->forms.push_back("in/druga/obrazac 1.xls");
            batch->forms.push_back("in/nema.xls");
        }
        // The two runs differ in the instance count and in the working folder, against which these
        // relative paths are resolved.
        const auto args = [&](const Batch& batch, const char* instances) {
            return Lines{"-mode", c.mode, "-in", batch.list(), "-default", "in/prazan.xls", "-o", "izlaz", "-instanci", instances, "-ured"};
        };
        const Watched serial = runWatched(one.dir.path(), args(one, "1"));
        const Watched parallel = runWatched(three.dir.path(), args(three, "3"));

        EXPECT_EQ(serial.mostInstances, 1u);
        // Two suffice although three are asked for, because sampling every 20 ms can miss the
        // moment when all of them run.
        EXPECT_GE(parallel.mostInstances, 2u) << "the forms were not spread over instances";
        // Vectors compare in order, so the parallel run must also print its lines in the sequence
        // of the serial one.
        EXPECT_EQ(inBatch(parallel.lines, three), inBatch(serial.lines, one));
        EXPECT_NE(std::find(serial.lines.begin(), serial.lines.end(), "Konvertirano 4 od 6 obrazaca"), serial.lines.end());
        // Stops the test on a difference, since the loop below opens each of these names in both
        // folders.
        ASSERT_EQ(three.delivered(), one.delivered());
        EXPECT_EQ(one.delivered().size(), 4u);
        for (const std::string& name : one.delivered()) {
            EXPECT_EQ(testsupport::readFile(three.dir.path() / "izlaz" / name), testsupport::readFile(one.dir.path() / "izlaz" / name))
                << name;
        }
        const auto names = [](const fs::path& folder) {
            std::set<std::string> found;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) found.insert(fs::relative(entry.path(), folder));
            return found;
        };
        EXPECT_EQ(names(three.dir.path()), names(one.dir.path())) << "the workers' folders and files are gone";
    }
}

TEST(InstancePool, AnInstanceKilledMidBatchCostsAtMostItsFormAndLeavesNoProcess) {
    Batch batch("gfi/GFI-2022-prethodna.xls", "gfi/GFI-2023-prazan.xls", 10);
    testsupport::TempDir scratch;
    const int pid = modetest::startProgram(
        batch.dir.path(),
        {"-mode", "pretvoriGFIMultiple", "-in", batch.list(), "-default", "in/prazan.xls", "-o", "izlaz", "-instanci", "2",
         "-ured"},
        scratch.file("out.txt"));
    // The kill has to land in the middle of the work: both instances are up and at least one form
    // is already out.
    ASSERT_TRUE(eventually([&] { return instances(pid).size() == 2 && !batch.delivered().empty(); }, 60s));
    // The pids are ordered as text, so "999" comes after "1000". Either instance serves as the
    // victim.
    const std::string victim = *instancePids(pid, "soffice.bin").rbegin();
    ::kill(std::stoi(victim), SIGKILL);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return ended(pid, status); }, 120s)) << "the run did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const Lines lines = linesOf(scratch.file("out.txt"));
    std::string summary;
    for (const std::string& line : lines)
        if (line.rfind("Konvertirano ", 0) == 0) summary = line;
    // Ten means the kill cost no form, nine that it cost one. If no summary line was printed the
    // string is empty and this fails.
    EXPECT_TRUE(summary == "Konvertirano 10 od 10 obrazaca" || summary == "Konvertirano 9 od 10 obrazaca") << summary;
    // The output folder is flat, so "in/obrazac 3.xls" is looked up as "obrazac 3.xls"; each form
    // not found adds one.
    std::size_t notDelivered = 0;
    for (const std::string& form : batch.forms)
        notDelivered += !batch.delivered().count(fs::path(form).filename().string());
    EXPECT_LE(notDelivered, 1u);
    // Processes may need a moment to vanish after the run, hence the polling. The token is only
    // text in their command lines and still finds them once the run's own process is gone.
    EXPECT_TRUE(eventually([&] { return testsupport::processesWith(instanceToken(pid)) == 0; }, 15s))
        << "an instance outlived the run";
}

// SIGKILL cannot be caught, so the program gets no chance to stop its instances itself and they
// must still disappear.
TEST(InstancePool, AKilledRunLeavesNoInstance) {
    Batch batch("gfi/GFI-2022-prethodna.xls", "gfi/GFI-2023-prazan.xls", 8);
    const int pid = modetest::startProgram(
        batch.dir.path(),
        {"-mode", "pretvoriGFIMultiple", "-in", batch.list(), "-default", "in/prazan.xls", "-o", "izlaz", "-instanci", "2",
         "-ured"},
        "/dev/null");
    ASSERT_TRUE(eventually([&] { return instances(pid).size() == 2; }, 60s));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Shows that the signal ended the run; had it finished before the kill, the status would say
    // it exited and the test would prove nothing.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(eventually([&] { return testsupport::processesWith(instanceToken(pid)) == 0; }, 15s))
        << "an instance outlived the killed run";
}
