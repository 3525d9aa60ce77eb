// What a run leaves behind in the user's folders: inputs and outputs that
// stay as they were, no working file or lock after a failure or an
// interrupt, causes told in Croatian, and no wait on a hung LibreOffice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "ModeRunner.h"
#include "Processes.h"
#include "TempDir.h"
#include "office/LibreOfficeRunner.h"
#include "office/UnoOffice.h"

namespace fs = std::filesystem;
using modetest::ModeRun;
using testsupport::TempDir;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;
using testsupport::eventually;
using testsupport::processesWith;

namespace {

struct Forms {
    TempDir dir;
    std::string gfi = dir.copy(testsupport::examplePath("gfi/GFI-2022-prethodna.xls").string());
    std::string gfiBlank = dir.copy(testsupport::examplePath("gfi/GFI-2023-prazan.xls").string());
    std::string np = dir.copy(testsupport::examplePath("np/NP-2022-prethodna.xls").string());
    std::string npBlank = dir.copy(testsupport::examplePath("np/NP-2023-prazan.xls").string());
    std::string file(const std::string& name) const { return dir.file(name); }
};

Lines namesIn(const fs::path& folder) {
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const Lines kForms = {"GFI-2022-prethodna.xls", "GFI-2023-prazan.xls", "NP-2022-prethodna.xls", "NP-2023-prazan.xls"};

Lines plus(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

int parentOf(int pid) {
    const std::string stat = testsupport::readProcFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int parent = -1;
    rest >> state >> parent;
    return parent;
}

// The private LibreOffice profiles of the processes below `ancestor`.
std::set<std::string> officeProfilesBelow(int ancestor) {
    std::set<std::string> profiles;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        bool below = false;
        for (int pid = std::stoi(name), steps = 0; pid > 1 && steps < 10; pid = parentOf(pid), ++steps)
            below = below || pid == ancestor;
        if (!below) continue;
        const std::string cmdline = testsupport::readProcFile(entry.path() / "cmdline");
        const std::string key = "-env:UserInstallation=file://";
        const auto at = cmdline.find(key);
        if (at != std::string::npos) profiles.insert(cmdline.substr(at + key.size(), cmdline.find('\0', at) - at - key.size()));
    }
    return profiles;
}

// Runs the built program in `workdir` and sends it `signal` once `ready`
// holds; the wait status, and the office profiles it had running then.
struct Interrupted {
    int status = 0;
    std::set<std::string> profiles;
};
Interrupted interruptProgram(const fs::path& workdir, const Lines& args, int signal, const std::function<bool()>& ready) {
    const int pid = modetest::startProgram(workdir, args, "/dev/null");
    Interrupted result;
    EXPECT_TRUE(eventually(ready, 60s)) << "the moment to interrupt never came";
    result.profiles = officeProfilesBelow(pid);
    ::kill(pid, signal);
    waitpid(pid, &result.status, 0);
    return result;
}

}  // namespace

// The user's files end as they were whatever the output: an empty -o, a
// read-only input or output, a file of the user's that has a working copy's
// name, two listed forms that would land on one result.
TEST(FileSafety, TheUsersFilesAreNeverReplacedByMistake) {
    struct Case {
        const char* what;
        std::function<Lines(Forms&)> setUp;  // the arguments after the mode's
        bool officeAbsent;
        std::function<void(Forms&, const ModeRun&)> check;
    };
    const auto unchanged = [](const std::string& path, const std::string& bytes) {
        EXPECT_EQ(testsupport::readFile(path), bytes) << path;
    };
    const std::string gfiBytes = testsupport::readFile(testsupport::examplePath("gfi/GFI-2022-prethodna.xls"));
    const Case cases[] = {
        {"an empty -o",
         [](Forms& f) { return Lines{"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-o", ""}; }, false,
         [&](Forms& f, const ModeRun& run) {
             EXPECT_FALSE(run.succeeded());
             EXPECT_TRUE(run.has("GREŠKA Rezultat se ne može spremiti: izlazna putanja je prazna"));
             unchanged(f.gfi, gfiBytes);
         }},
        {"a read-only input and no -o",
         [](Forms& f) {
             fs::permissions(f.gfi, fs::perms::owner_read);
             return Lines{"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank};
         },
         false,
         [&](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.has("GREŠKA Nije moguca izmjena ulazne datoteke, rezultat se sprema sa dodatkom 'converted'"));
             EXPECT_TRUE(fs::exists(f.file("GFI-2022-prethodna_converted.xls")));
             unchanged(f.gfi, gfiBytes);
         }},
        {"a read-only output",
         [](Forms& f) {
             testsupport::writeFile(f.file("GFI-2023.xls"), "filed");
             fs::permissions(f.file("GFI-2023.xls"), fs::perms::owner_read);
             return Lines{"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-o", f.file("GFI-2023.xls")};
         },
         false,
         [&](Forms& f, const ModeRun& run) {
             EXPECT_FALSE(run.succeeded());
             unchanged(f.file("GFI-2023.xls"), "filed");
         }},
        {"the user's .xlsx of the form beside the fallback's working copy",
         [](Forms& f) {
             testsupport::writeFile(f.file("GFI-2022-prethodna.xlsx"), "the user's own");
             testsupport::writeFile(f.file("GFI-2023-prazan.xlsx"), "the user's own blank");
             return Lines{"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-o", f.file("GFI-2023.xls")};
         },
         true,
         [&](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.succeeded()) << ::testing::PrintToString(run.withoutRowNotes());
             unchanged(f.file("GFI-2022-prethodna.xlsx"), "the user's own");
             unchanged(f.file("GFI-2023-prazan.xlsx"), "the user's own blank");
             EXPECT_TRUE(fs::exists(f.file("GFI-2023.xls")));
         }},
        {"two listed forms of one file name",
         [](Forms& f) {
             fs::create_directories(f.dir.path() / "a");
             fs::create_directories(f.dir.path() / "b");
             fs::create_directories(f.dir.path() / "novi");
             f.dir.copy(f.gfi, "a/GFI.xls");
             f.dir.copy(f.gfi, "b/GFI.xls");
             return Lines{"-mode", "pretvoriGFIMultiple", "-in", f.file("a/GFI.xls") + "," + f.file("b/GFI.xls"),
                          "-default", f.gfiBlank, "-o", f.file("novi")};
         },
         false,
         [&](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.has("GREŠKA Rezultat " + f.file("novi/GFI.xls") +
                                 " je već spremljen u ovom pokretanju: preimenujte jednu od datoteka"))
                 << ::testing::PrintToString(run.withoutRowNotes());
             EXPECT_TRUE(run.has("Konvertirano 1 od 2 obrazaca"));
             EXPECT_FALSE(run.succeeded());
             EXPECT_EQ(namesIn(f.dir.path() / "novi"), Lines{"GFI.xls"});
             unchanged(f.file("b/GFI.xls"), gfiBytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forms f;
        const Lines args = c.setUp(f);
        modetest::Environment env;
        if (c.officeAbsent) env.office = &modetest::absentOffice();
        c.check(f, modetest::runMode(f.dir.path(), args, env));
    }
}

// LibreOffice's lock file of one of the run's own working names, left by a
// LibreOffice killed while it wrote, would make every later run in the folder
// fail or fall back: the run holds the folder, so it removes it.
TEST(FileSafety, StaleLockFilesOfTheRunsOwnWorkingNamesDoNotBreakIt) {
    struct Case {
        const char* mode;
        Lines names;
    };
    const Case cases[] = {
        {"pretvoriGFI",
         {"transferGFIinputxlsx.xlsx", "predlozakGFIinput.xlsx", "transferGFIoutputxlsx.xlsx", "transferGFIoutputxlsx.xls"}},
        {"pretvoriNPMultiple", {"transferNPinputxlsx.xlsx", "transferNPprazanxlsx.xlsx", "transferNPoutputxlsx.xls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Forms f;
        fs::create_directories(f.dir.path() / "novi");
        for (const std::string& name : c.names) {
            std::ofstream lock(f.dir.path() / (".~lock." + name + "#"));
            lock << "root,host,host,15.12.2026 10:00,file:///root/.config/libreoffice/4;";
        }
        const bool gfi = std::string(c.mode) == "pretvoriGFI";
        Lines args = {"-mode", c.mode, "-in", gfi ? f.gfi : f.np, "-default", gfi ? f.gfiBlank : f.npBlank, "-o",
                      gfi ? f.file("novi/GFI-2023.xls") : f.file("novi")};
        if (!gfi) args.insert(args.end(), {"-razdoblje", "2023-12"});
        const ModeRun run = modetest::runMode(f.dir.path(), args);
        EXPECT_TRUE(run.succeeded());
        for (const std::string& line : run.lines) EXPECT_EQ(line.find("Nema Excel aplikacije"), std::string::npos) << line;
        EXPECT_EQ(namesIn(f.dir.path()), plus(kForms, {"novi"}));
        EXPECT_EQ(namesIn(f.dir.path() / "novi").size(), 1u);
    }
}

// SIGINT and SIGTERM end the office processes, remove the working files and
// LibreOffice's locks and temporary files, and the run ends by the signal.
TEST(FileSafety, AnInterruptedRunLeavesTheFolderAsItFoundIt) {
    struct Case {
        int signal;
        const char* moment;  // a working file whose appearance is the moment to interrupt
    };
    const Case cases[] = {
        {SIGTERM, "transferGFIinputxlsx.xlsx"},
        {SIGINT, "predlozakGFIinput.xlsx"},
        {SIGTERM, "transferGFIoutputxlsx.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " once " + c.moment + " is there");
        Forms f;
        fs::create_directories(f.dir.path() / "novi");
        const std::string gfiBefore = testsupport::readFile(f.gfi);
        const Interrupted run = interruptProgram(
            f.dir.path(), {"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-o", f.file("novi/GFI-2023.xls")},
            c.signal, [&] { return fs::exists(f.dir.path() / c.moment); });

        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status;
        EXPECT_FALSE(run.profiles.empty()) << "interrupted while an office process ran";
        for (const std::string& profile : run.profiles) {
            EXPECT_TRUE(eventually([&] { return processesWith(profile) == 0; })) << profile;
            EXPECT_TRUE(eventually([&] { return !fs::exists(profile); })) << profile;
        }
        EXPECT_EQ(namesIn(f.dir.path()), plus(kForms, {"novi"}));
        EXPECT_TRUE(namesIn(f.dir.path() / "novi").empty());
        EXPECT_EQ(testsupport::readFile(f.gfi), gfiBefore);
    }
}

// After any failure no working file stays, except a finished result that
// could not be delivered, which an error line names; the run lock never lies
// in the user's folder.
TEST(FileSafety, AFailedRunLeavesNoWorkingFileButAnUndeliverableResult) {
    Forms f;
    fs::create_directories(f.dir.path() / "novi");
    const std::string readOnly = f.file("novi/zakljucan.xls");
    testsupport::writeFile(readOnly, "last year's result");
    fs::permissions(readOnly, fs::perms::owner_read);
    const std::string kept = f.file("GFI-2022-prethodna_rezultat.xls");
    struct Case {
        const char* what;
        Lines args;
        Lines left;      // besides the forms and "novi"
        std::string line;  // an error line the run prints
    };
    const Case cases[] = {
        {"a template without the form's sheets",
         {"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.npBlank},
         {},
         "GREŠKA Datoteka " + f.npBlank + " nema list Bilanca"},
        {"a listed form without the form's sheets",
         {"-mode", "pretvoriGFIMultiple", "-in", f.np + "," + f.gfi, "-default", f.gfiBlank, "-o", f.file("novi")},
         {},
         "GREŠKA Datoteka " + f.np + " nema list Bilanca"},
        {"an output marked read-only",
         {"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-o", readOnly},
         {"GFI-2022-prethodna_rezultat.xls"},
         "GREŠKA Rezultat za " + f.gfi + " nije spremljen na odredište; gotov obrazac nalazi se u " + kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModeRun run = modetest::runProgram(f.dir.path(), c.args);
        EXPECT_TRUE(run.has(c.line)) << ::testing::PrintToString(run.withoutRowNotes());
        EXPECT_EQ(namesIn(f.dir.path()), plus(plus(kForms, {"novi"}), c.left));
        fs::remove(kept);
    }
    EXPECT_EQ(testsupport::readFile(readOnly), "last year's result");
}

// A failure that reaches the user names the file and its cause in Croatian,
// on an error line.
TEST(FileSafety, AFormThatCannotBeReadIsToldInCroatian) {
    Forms f;
    const std::string junk = f.file("GFI-2022.xls");
    testsupport::writeFile(junk, "AOP;Naziv;Iznos\n1;Nekretnine;100\n");
    const std::string unreadable = "GREŠKA Datoteka " + junk + " nije ispravan .xls obrazac: LibreOffice je ne može otvoriti";
    struct Case {
        Lines args;
        Lines plain;  // the mode's own plain lines
    };
    const Case cases[] = {
        {{"-mode", "pretvoriGFI", "-in", junk, "-default", f.gfiBlank}, {}},
        {{"-mode", "pretvoriNP", "-in", junk, "-default", f.npBlank, "-razdoblje", "2023-12"}, {}},
        {{"-mode", "test", "-in", junk, "-o", f.file("GFI-2023.xls")}, {f.dir.str()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ModeRun run = modetest::runMode(f.dir.path(), c.args);
        EXPECT_TRUE(run.has(unreadable)) << ::testing::PrintToString(run.lines);
        EXPECT_FALSE(run.succeeded());
        for (const std::string& line : run.lines) {
            if (std::find(c.plain.begin(), c.plain.end(), line) != c.plain.end()) continue;
            EXPECT_EQ(line.rfind("GREŠKA ", 0), 0u) << line;
        }
    }
}

// A LibreOffice that hangs is waited on once, never longer than a minute;
// after that the remaining forms fail at once, each with an error line.
TEST(FileSafety, AHungLibreOfficeIsNotWaitedOnAgain) {
    EXPECT_LE(vetrano::office::CommandLineOptions{}.timeout, 60s);
    EXPECT_LE(vetrano::office::UnoOfficeOptions{}.startTimeout, 60s);
    EXPECT_LE(vetrano::office::UnoOfficeOptions{}.callTimeout, 60s);

    Forms f;
    const std::string sleep = "600." + std::to_string(std::random_device{}() % 1000000);
    const std::string hanging = f.file("hanging-soffice");
    testsupport::writeFile(hanging, "#!/bin/sh\nexec sleep " + sleep + "\n");
    fs::permissions(hanging, fs::perms::owner_all);
    fs::create_directories(f.dir.path() / "stari");
    fs::create_directories(f.dir.path() / "novi");
    const Lines forms = {f.dir.copy(f.gfi, "stari/a.xls"), f.dir.copy(f.gfi, "stari/b.xls"), f.dir.copy(f.gfi, "stari/c.xls")};
    const auto wait = 2s;

    for (const bool standInHangsToo : {true, false}) {
        SCOPED_TRACE(standInHangsToo ? "the stand-in and the command line hang" : "the command line hangs");
        vetrano::office::UnoOffice standIn({hanging, wait, wait});
        vetrano::office::CommandLineLibreOffice commandLine({hanging, wait});
        modetest::Environment env;
        env.office = standInHangsToo ? static_cast<vetrano::office::OfficeApplication*>(&standIn) : &modetest::absentOffice();
        env.libreOffice = &commandLine;
        const auto start = std::chrono::steady_clock::now();
        const ModeRun run = modetest::runMode(f.dir.path(), {"-mode", "pretvoriGFIMultiple", "-in",
                                                             forms[0] + "," + forms[1] + "," + forms[2], "-default",
                                                             f.gfiBlank, "-o", f.file("novi")},
                                              env);
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_LT(took, (standInHangsToo ? 2 : 1) * wait + 6s) << "one wait per hung program";
        EXPECT_TRUE(run.has("GREŠKA LibreOffice nije pretvorio datoteku " + forms[0] + " u 2 s i zaustavljen je"))
            << ::testing::PrintToString(run.lines);
        for (const std::string& form : {forms[1], forms[2]}) {
            EXPECT_TRUE(run.has("GREŠKA Datoteka " + form +
                                " nije pretvorena: LibreOffice je u ovom pokretanju već prestao odgovarati"))
                << form;
        }
        EXPECT_TRUE(namesIn(f.dir.path() / "novi").empty());
        EXPECT_TRUE(eventually([&] { return processesWith("sleep " + sleep) == 0; }, 10s));
    }
}

namespace {
// Runs the built program with its temporary folder inside `tmp`, so that every
// process it starts (the private LibreOffice profiles live there) can be found
// by that path afterwards. Gives up after `bound`, killing it.
struct BoundedRun {
    ModeRun run;
    bool ended = false;
};
BoundedRun runBounded(const fs::path& workdir, const Lines& args, const fs::path& tmp, std::chrono::seconds bound) {
    TempDir scratch;
    const std::string output = scratch.file("out.txt");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const int pid = modetest::startProgram(workdir, args, output);
    if (before) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    BoundedRun result;
    int status = 0;
    result.ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, bound);
    if (!result.ended) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::istringstream text(testsupport::readFile(output));
    for (std::string line; std::getline(text, line);) result.run.lines.push_back(line);
    return result;
}
}  // namespace

// Bad input ends the run at once with a line that names it, and loses
// nothing: the inputs keep their bytes, the folder holds what it held (and
// the result, where one is due), and no process of the run is left.
TEST(FileSafety, BadInputEndsAtOnceWithItsLineAndLosesNothing) {
    const std::string gfiExamples = testsupport::examplePath("gfi").string();
    struct Case {
        const char* what;
        std::function<Lines(Forms&)> args;
        Lines made;                                          // files the run leaves besides the inputs
        std::function<void(Forms&, const ModeRun&)> check;  // what the lines say
    };
    const auto only = [](std::function<std::string(Forms&)> line) {
        return [line](Forms& f, const ModeRun& run) { EXPECT_EQ(run.lines, Lines{line(f)}); };
    };
    const Case cases[] = {
        {"-in followed by another flag",
         [](Forms& f) { return Lines{"-mode", "pretvoriGFI", "-in", "-o", "x.xls", "-default", f.gfiBlank}; },
         {},
         only([](Forms&) { return "GREŠKA Zastavica -in nema vrijednost: iza nje je -o"; })},
        {"a typo in -o",
         [](Forms& f) { return Lines{"-mode", "pretvoriGFI", "-in", f.gfi, "-default", f.gfiBlank, "-ouput", "r.xls"}; },
         {},
         only([](Forms&) {
             return "GREŠKA Nepoznata zastavica -ouput; način rada pretvoriGFI prima zastavice: -in, -default, -o, "
                    "-izvjesce";
         })},
        {"a pipe as -in with the report",
         [](Forms& f) {
             mkfifo(f.file("cijev.xls").c_str(), 0600);
             return Lines{"-mode", "pretvoriGFI", "-in", f.file("cijev.xls"), "-default", f.gfiBlank, "-izvjesce"};
         },
         {},
         only([](Forms& f) {
             return "GREŠKA Datoteka " + f.file("cijev.xls") +
                    " se ne može pročitati: to nije obična datoteka nego uređaj, cijev ili priključnica";
         })},
        {"/dev/zero as -default with the report",
         [](Forms& f) {
             return Lines{"-mode", "pretvoriNPMultiple", "-in", f.np, "-default", "/dev/zero", "-izvjesce", "-razdoblje",
                          "2023-12"};
         },
         {},
         only([](Forms&) {
             return "GREŠKA Datoteka /dev/zero se ne može pročitati: to nije obična datoteka nego uređaj, cijev ili "
                    "priključnica";
         })},
        {"an empty form",
         [](Forms& f) {
             testsupport::writeFile(f.file("prazan.xls"), "");
             return Lines{"-mode", "test", "-in", f.file("prazan.xls")};
         },
         {},
         only([](Forms& f) { return "GREŠKA Datoteka " + f.file("prazan.xls") + " je prazna: nije ni obrazac ni izvoz"; })},
        {"an NP GFI form where a GFI form belongs",
         [](Forms& f) { return Lines{"-mode", "pretvoriGFI", "-in", f.np, "-default", f.gfiBlank, "-o", "r.xls"}; },
         {},
         [](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.has("GREŠKA Datoteka " + f.np + " nema list Bilanca"));
             EXPECT_FALSE(run.has("GREŠKA Ne postoji ulazna datoteka")) << "the form is there";
             EXPECT_FALSE(run.succeeded());
         }},
        {"a form as an export",
         [](Forms& f) { return Lines{"-mode", "popuni", "-default", f.gfiBlank, "-bil", f.gfi, "-o", "r.xls"}; },
         {"r.xls"},
         [](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.has("GREŠKA Datoteka " + f.gfi +
                                 " nije CSV izvoz: sadrži binarne podatke (je li odabran obrazac umjesto izvoza?)"));
             EXPECT_FALSE(run.succeeded());
             for (const std::string& line : run.lines) {
                 EXPECT_EQ(line.find('\0'), std::string::npos);
                 EXPECT_NE(line.rfind("Greška sa formatom zapisa", 0), 0u) << line;
             }
         }},
        {"the RDG and Bilanca exports swapped",
         [&](Forms& f) {
             return Lines{"-mode", "popuni", "-default", f.gfiBlank, "-bil", gfiExamples + "/GFI_POD_RDG.csv", "-rdg",
                          gfiExamples + "/GFI_POD_BIL.csv", "-o", "r.xls"};
         },
         {"r.xls"},
         [&](Forms& f, const ModeRun& run) {
             EXPECT_TRUE(run.has("GREŠKA Većina AOP oznaka iz " + gfiExamples +
                                 "/GFI_POD_RDG.csv nije na listu Bilanca (72 od 73 redaka): provjerite je li odabrana "
                                 "prava datoteka; iznosi iz nje nisu upisani"))
                 << ::testing::PrintToString(run.lines);
             EXPECT_TRUE(run.has("GREŠKA Većina AOP oznaka iz " + gfiExamples +
                                 "/GFI_POD_BIL.csv nije na listu RDG (105 od 107 redaka): provjerite je li odabrana "
                                 "prava datoteka; iznosi iz nje nisu upisani"));
             EXPECT_FALSE(run.succeeded());
             // RDG's mark 126 is on Bilanca's row 134.
             const auto cells = modetest::readXls(f.file("r.xls"), {"Bilanca!J134", "RDG!J8"});
             for (const auto& [cell, value] : cells) EXPECT_EQ(value, "") << cell;
         }},
        {"a form whose name is not UTF-8, which LibreOffice cannot name",
         [](Forms& f) {
             return Lines{"-mode", "pretvoriGFI", "-in", f.dir.copy(f.gfi, "GFI-\xe8\x9a.xls"), "-default", f.gfiBlank,
                          "-o", "r.xls"};
         },
         {"r.xls"},
         [](Forms&, const ModeRun& run) { EXPECT_TRUE(run.succeeded()) << ::testing::PrintToString(run.withoutRowNotes()); }},
        {"a missing form",
         [](Forms& f) { return Lines{"-mode", "pretvoriGFI", "-in", f.file("nema.xls"), "-default", f.gfiBlank}; },
         {},
         [](Forms& f, const ModeRun& run) {
             EXPECT_EQ(run.lines, (Lines{"GREŠKA Datoteka PRETHODNO nije pronadena: " + f.file("nema.xls"),
                                         "GREŠKA Ne postoji ulazna datoteka"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forms f;
        TempDir tmp;
        const Lines args = c.args(f);
        const Lines before = namesIn(f.dir.path());
        std::map<std::string, std::string> bytes;
        for (const std::string& name : before)
            if (fs::is_regular_file(f.dir.path() / name)) bytes[name] = testsupport::readFile(f.file(name));

        const BoundedRun bounded = runBounded(f.dir.path(), args, tmp.path(), 120s);
        const ModeRun& run = bounded.run;
        EXPECT_TRUE(bounded.ended) << "the run hung";
        c.check(f, run);
        for (const std::string& line : run.lines) {
            EXPECT_NE(line, "GREŠKA ") << "an error line without a message";
            for (const char* copy : {"transferGFI", "predlozakGFI", "popuniGFI", "transferNP"})
                EXPECT_EQ(line.find(copy), std::string::npos) << line;
        }
        EXPECT_EQ(namesIn(f.dir.path()), plus(before, c.made));
        for (const auto& [name, content] : bytes) EXPECT_EQ(testsupport::readFile(f.file(name)), content) << name;
        EXPECT_TRUE(eventually([&] { return processesWith(tmp.str()) == 0; })) << "a process of the run is left";
        // The run lock's folder stays for the next run; nothing else may.
        const Lines lock = {"vetrano-" + std::to_string(::getuid())};
        EXPECT_TRUE(eventually([&] { return namesIn(tmp.path()) == Lines{} || namesIn(tmp.path()) == lock; }))
            << "a temporary file of the run is left: " << ::testing::PrintToString(namesIn(tmp.path()));
    }
}
