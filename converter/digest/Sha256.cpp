#include "digest/Sha256.h"

#include "digest/Sha256Hasher.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace vetrano::digest {

DatotekaNijeCitljiva::DatotekaNijeCitljiva(std::string putanja, const std::string& razlog)
    : std::runtime_error(putanja + ": " + razlog), putanja_(std::move(putanja)) {}

std::string sha256Datoteke(const std::string& putanja) {
    const std::filesystem::path path(std::u8string(putanja.begin(), putanja.end()));
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw DatotekaNijeCitljiva(putanja, "is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DatotekaNijeCitljiva(putanja, "cannot be opened for reading");

    Sha256Hasher hasher;
    if (!hasher.started()) throw DatotekaNijeCitljiva(putanja, "the SHA-256 digest could not be started");
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize read = in.gcount();
        if (read > 0 && !hasher.update(buffer.data(), static_cast<std::size_t>(read))) {
            throw DatotekaNijeCitljiva(putanja, "the SHA-256 digest failed");
        }
    }
    if (in.bad()) throw DatotekaNijeCitljiva(putanja, "reading failed part-way");

    std::array<unsigned char, 32> digest{};
    if (!hasher.finish(digest)) throw DatotekaNijeCitljiva(putanja, "the SHA-256 digest failed");
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace vetrano::digest
