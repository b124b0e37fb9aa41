#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// Keys for the hashes that the lists look up once a row. Qt's own qHash of text costs a
// couple of hundred nanoseconds a call inside those loops on our machines (against about ten
// in a loop of its own), as much as the rest of a row's work; these keys hash with plain
// integer arithmetic (FNV-1a), which costs the same wherever it runs.
namespace plainhash {

inline size_t bytes(const void* data, size_t size, size_t seed) noexcept
{
    std::uint64_t h = 14695981039346656037ull ^ seed;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return size_t(h);
}

} // namespace plainhash

struct BytesKey {
    QByteArray bytes;
    friend bool operator==(const BytesKey& a, const BytesKey& b) noexcept { return a.bytes == b.bytes; }
};

inline size_t qHash(const BytesKey& key, size_t seed = 0) noexcept
{
    return plainhash::bytes(key.bytes.constData(), size_t(key.bytes.size()), seed);
}

// A view: the text it looks at must outlive the hash.
struct TextKey {
    QStringView text;
    friend bool operator==(TextKey a, TextKey b) noexcept { return a.text == b.text; }
};

inline size_t qHash(TextKey key, size_t seed = 0) noexcept
{
    return plainhash::bytes(key.text.utf16(), size_t(key.text.size()) * sizeof(char16_t), seed);
}
