#pragma once

#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

namespace xlsx::detail {

// Bounds that keep a hostile or broken package from exhausting memory.
struct PackageLimits {
    std::uint64_t maxPartSize = 128ull << 20;
    std::uint64_t maxTotalSize = 512ull << 20;
    std::uint64_t maxParts = 10000;
};

// The parts of a zip package, in their stored order, fully read into memory.
class Package {
public:
    struct Part {
        std::string name;
        std::string data;
        std::time_t modified = 0;
    };

    static Package read(const std::string& path, const PackageLimits& limits);

    const Part* find(const std::string& name) const;
    Part* find(const std::string& name);
    void remove(const std::string& name);
    void add(std::string name, std::string data);
    const std::vector<Part>& parts() const { return parts_; }

    // Writes a temporary file beside the destination and renames it over the
    // destination, so a failed save never leaves a half-written file.
    void write(const std::string& path) const;

private:
    std::vector<Part> parts_;
};

}  // namespace xlsx::detail
