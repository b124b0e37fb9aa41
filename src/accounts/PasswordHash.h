#pragma once

#include <QString>

// How xtyh.pass holds a password: a salted, deliberately slow Argon2id hash (libsodium's
// crypto_pwhash_str). Values written before hashing are the ScramblePassword form; they are
// still accepted and get replaced by a hash at the next successful login.
namespace PasswordHash {

// hash() and check() throw std::runtime_error, with a message for the user, when libsodium
// cannot start or the memory for hashing runs out.

// A new hash of password (a fresh random salt every time).
QString hash(const QString& password);

// Whether stored is a hash string rather than an old scrambled password.
bool isHash(const QString& stored);

enum class Check {
    Wrong,
    Right,
    RightButOutdated, // right, but stored in the old scrambled form or with weaker settings: store hash() anew
};

// Checks typed (as typed, not trimmed) against stored (null read as empty). Surrounding
// blanks of stored are ignored, as they always were for the scrambled form.
Check check(const QString& stored, const QString& typed);

// For tests: while on, every hash and every check of a hash fails as for lack of memory.
void simulateFailure(bool on);
// For tests that hash many passwords: while on, hashes are made (and judged current) with
// libsodium's least work and memory, in microseconds rather than a tenth of a second each.
void useCheapHashing(bool on);

} // namespace PasswordHash
