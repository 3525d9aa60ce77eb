#pragma once

#include <stdexcept>
#include <string>

namespace vetrano::digest {

// A file whose digest could not be taken, with its path.
class DatotekaNijeCitljiva : public std::runtime_error {
public:
    DatotekaNijeCitljiva(std::string putanja, const std::string& razlog);
    const std::string& putanja() const { return putanja_; }

private:
    std::string putanja_;
};

// The SHA-256 digest of the file's bytes as 64 lowercase hex digits. The path
// is UTF-8. Throws DatotekaNijeCitljiva.
std::string sha256Datoteke(const std::string& putanja);

}  // namespace vetrano::digest
