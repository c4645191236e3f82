// The crypto header that CryptoPP_AES256 keeps in an encrypted file: IV, the
// data key wrapped under the password's digest, a random value and the
// HMAC-SHA256 that proves password and header before any data is touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Aes256Header
{
constexpr std::uint32_t kSize = 100;
constexpr std::uint16_t kVersion = 3;
constexpr std::uint16_t kFixedValue = 16;
constexpr std::uint16_t kKeyLength = 32;
constexpr std::uint16_t kIvLength = 16;
constexpr std::uint16_t kRandomLength = 4;
constexpr std::uint16_t kHmacLength = 32;

// Offsets of the fields.
constexpr std::size_t kLengthAt = 0;
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kFixedAt = 6;
constexpr std::size_t kKeyLengthAt = 8;
constexpr std::size_t kIvLengthAt = 10;
constexpr std::size_t kRandomLengthAt = 12;
constexpr std::size_t kHmacLengthAt = 14;
constexpr std::size_t kIvAt = 16;
constexpr std::size_t kWrappedKeyAt = kIvAt + kIvLength;
constexpr std::size_t kRandomAt = kWrappedKeyAt + kKeyLength;
constexpr std::size_t kHmacAt = kRandomAt + kRandomLength;

static_assert(kWrappedKeyAt == 32 && kRandomAt == 64 && kHmacAt == 68, "field offsets of the crypto header");
static_assert(kHmacAt + kHmacLength == kSize, "the HMAC ends the crypto header");
} // namespace Aes256Header
