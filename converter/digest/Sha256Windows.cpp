#include "digest/Sha256Hasher.h"

#include <windows.h>
#include <bcrypt.h>

namespace vetrano::digest {

// BCrypt's SHA-256 provider and one hash object on it; a zero handle marks a
// step that failed.
struct Sha256Hasher::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

namespace {
bool ok(NTSTATUS status) { return status >= 0; }
}  // namespace

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
    if (!ok(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        state_->algorithm = nullptr;
        return;
    }
    // With no object buffer given, BCrypt keeps the hash state itself.
    if (!ok(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) state_->hash = nullptr;
}

Sha256Hasher::~Sha256Hasher() = default;

bool Sha256Hasher::started() const { return state_->hash != nullptr; }

bool Sha256Hasher::update(const char* bytes, std::size_t count) {
    // BCryptHashData takes a 32-bit length; the caller's blocks are far smaller.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes));
    return ok(BCryptHashData(state_->hash, data, static_cast<ULONG>(count), 0));
}

bool Sha256Hasher::finish(std::array<unsigned char, 32>& digest) {
    return ok(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
}

}  // namespace vetrano::digest
