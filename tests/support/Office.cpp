/*
 * Runs LibreOffice and a Python script as child processes and hands back what they produced. Both
 * public functions build an argument list, pass it to run, which blocks until the child ends, and
 * then look at the file the child wrote. Each holds a TempDir until it returns, so the office
 * profile or the captured output outlasts the child that uses it.
 */
#include "Office.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// Gives the child's exit code, or -1 when a signal ended it; 126 means stdout could not be
// redirected, 127 that the program could not be started. The first argument must be a path, since
// execv does not search PATH. An empty stdoutFile leaves the child on the caller's stdout.
int run(const std::vector<std::string>& args, const std::string& stdoutFile) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!stdoutFile.empty()) {
            FILE* out = std::freopen(stdoutFile.c_str(), "w", stdout);
            if (!out) _exit(126);
        }
        // The pointers borrow the strings in args, which live until execv replaces the process. On
        // failure _exit skips the exit handlers and stream buffers copied from the parent.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

std::string convertWithLibreOffice(const std::string& input, const std::string& format, const fs::path& outdir) {
    TempDir profile;
    fs::create_directories(profile.path() / "user");
    // Must be in place before soffice starts, because the settings are read from the profile at
    // startup.
    writeFile(profile.path() / "user" / "registrymodifications.xcu",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
              "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
              "<value>7.4</value></prop></item>\n"
              "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
              "oor:op=\"fuse\"><value>0</value></prop></item>\n"
              "</oor:items>\n");
    std::vector<std::string> args = {"/usr/bin/soffice", "-env:UserInstallation=file://" + profile.path().string(),
                                     "--headless"};
    if (fs::path(input).extension() == ".xls") args.push_back("--infilter=MS Excel 97");
    args.insert(args.end(), {"--convert-to", format == "xlsx" ? "xlsx:Calc MS Excel 2007 XML" : "xls:MS Excel 97",
                             "--outdir", outdir.string(), input});
    // The exit code is not consulted; the presence of the result file decides. For "in/a.xls" and
    // "xlsx" that is a.xlsx in outdir.
    run(args, "/dev/null");
    const fs::path result = outdir / (fs::path(input).stem().string() + "." + format);
    return fs::exists(result) ? result.string() : std::string();
}

std::map<std::string, std::string> readXlsCells(const std::string& xls, const std::vector<std::string>& cells) {
    TempDir scratch;
    std::vector<std::string> args = {"/usr/bin/python3", dataPath("read_xls_cells.py").string(), xls};
    args.insert(args.end(), cells.begin(), cells.end());
    const std::string outFile = scratch.file("cells.txt");
    if (run(args, outFile) != 0) throw std::runtime_error("xlrd could not read " + xls);
    std::map<std::string, std::string> values;
    std::istringstream lines(readFile(outFile));
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first tab, so later tabs stay in the value; a line without a tab is
        // skipped.
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

}  // namespace testsupport
