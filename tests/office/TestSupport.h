#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace vetrano::office::testing {

namespace fs = std::filesystem;

using testsupport::CurrentDirectory;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A file of /proc as it reads now; empty when the process has gone meanwhile.
inline std::string readProcFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Processes whose command line contains `token`, zombies included.
inline int processesWith(const std::string& token) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::to_string(::getpid()) == name) continue;
        std::string cmdline = readProcFile(entry.path() / "cmdline");
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline.find(token) != std::string::npos) ++count;
    }
    return count;
}

// Processes whose whole command line is `command`, words joined by blanks.
inline int processesRunning(const std::string& command) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readProcFile(entry.path() / "cmdline");
        if (!cmdline.empty() && cmdline.back() == '\0') cmdline.pop_back();
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline == command) ++count;
    }
    return count;
}

}  // namespace vetrano::office::testing
