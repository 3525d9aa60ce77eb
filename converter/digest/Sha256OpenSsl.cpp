/*
 * Computes the digest through OpenSSL's EVP interface. A null context marks a failed start, so
 * callers check started() before update() or finish().
 */
#include "digest/Sha256Hasher.h"

#include <openssl/evp.h>

namespace vetrano::digest {

struct Sha256Hasher::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
    if (state_->context && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        // Nulled after freeing, so that started() gives false and ~State doesn't free it twice;
        // EVP_MD_CTX_free ignores null.
        EVP_MD_CTX_free(state_->context);
        state_->context = nullptr;
    }
}

Sha256Hasher::~Sha256Hasher() = default;

bool Sha256Hasher::started() const { return state_->context != nullptr; }

bool Sha256Hasher::update(const char* bytes, std::size_t count) {
    return EVP_DigestUpdate(state_->context, bytes, count) == 1;
}

bool Sha256Hasher::finish(std::array<unsigned char, 32>& digest) {
    unsigned int length = 0;
    return EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1 && length == digest.size();
}

}  // namespace vetrano::digest
