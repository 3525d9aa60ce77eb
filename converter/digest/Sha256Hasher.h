#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace vetrano::digest {

// The running SHA-256 of a byte stream, from the platform's cryptography.
// Each step tells whether it worked; the caller names the file.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    bool started() const;
    bool update(const char* bytes, std::size_t count);
    bool finish(std::array<unsigned char, 32>& digest);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vetrano::digest
