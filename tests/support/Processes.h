#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

// A sleep's argument that no other process's command line has.
inline std::string uniqueSleep() {
    static std::mt19937 random{std::random_device{}()};
    return "300." + std::to_string(100000 + random() % 800000);
}

// True once `condition` holds, checked until `bound` has passed.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A file of /proc as it reads now; empty when the process has gone meanwhile.
inline std::string readProcFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The command line of every other process, words joined by blanks.
inline void forEachOtherCommandLine(const std::function<void(const std::string& pid, std::string cmdline)>& visit) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::to_string(::getpid()) == name) continue;
        std::string cmdline = readProcFile(entry.path() / "cmdline");
        if (!cmdline.empty() && cmdline.back() == '\0') cmdline.pop_back();
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        visit(name, cmdline);
    }
}

// Processes whose command line contains `token`, zombies included.
inline int processesWith(const std::string& token) {
    int count = 0;
    forEachOtherCommandLine([&](const std::string&, const std::string& cmdline) {
        count += cmdline.find(token) != std::string::npos;
    });
    return count;
}

// Processes whose whole command line is `command`, words joined by blanks.
inline int processesRunning(const std::string& command) {
    int count = 0;
    forEachOtherCommandLine([&](const std::string&, const std::string& cmdline) { count += cmdline == command; });
    return count;
}

// One environment variable set (or, with no value, unset) for the object's
// lifetime; the processes a test starts meanwhile inherit it.
class EnvironmentVariable {
public:
    EnvironmentVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* now = std::getenv(name_.c_str())) previous_ = now;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~EnvironmentVariable() {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace testsupport
