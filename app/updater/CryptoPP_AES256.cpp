// AES-256-CBC with a wrapped random data key and an authenticated header.
#include "CryptoPP_AES256.h"

#include "Aes256Header.h"
#include "CryptResults.h"

#include <cryptopp/des.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <cstring>
#include <new>

namespace
{

using namespace Aes256Header;

// Implements password-based encryption sessions over caller-owned buffers. BeginEncrypt draws a
// random data key, stores it in the crypto header wrapped under the SHA-256 of the password, and
// adds an HMAC; BeginDecrypt checks that header and recovers the key. EncryptBlock and
// DecryptBlock then work in place, and the matching End call must come before another Begin of the
// same direction. The two directions keep separate cipher objects and flags and share only the
// password. CBC chains each block to the one before, so the data must be passed in file order.
constexpr std::uint32_t kBlock = CryptoPP::AES::BLOCKSIZE;

void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

// Hashes a followed by b as one message; without b it is the plain digest of a. The digest is
// returned in a SecByteBlock because it serves as key material and that type wipes its memory when
// freed.
CryptoPP::SecByteBlock Sha256(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b = nullptr,
                              std::size_t bSize = 0)
{
    CryptoPP::SHA256 hash;
    hash.Update(a, aSize);
    if (b)
        hash.Update(b, bSize);
    CryptoPP::SecByteBlock digest(CryptoPP::SHA256::DIGESTSIZE);
    hash.Final(digest);
    return digest;
}

} // namespace

// On success the caller owns one reference and must give it back with Release. *out is nulled
// before the other checks, so a failed call never leaves an old pointer in it.
HRESULT CreateCrypt(std::uint32_t reserved, ICrypt** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (reserved != 0)
        return E_UNEXPECTED;
    auto* crypt = new (std::nothrow) CryptoPP_AES256();
    if (!crypt)
        return E_OUTOFMEMORY;
    // The reference is taken before SetAlgorithm so that the failure path can drop the object
    // through Release.
    crypt->AddRef();
    const HRESULT hr = crypt->SetAlgorithm(0);
    if (FAILED(hr))
    {
        crypt->Release();
        return hr;
    }
    *out = crypt;
    return S_OK;
}

CryptoPP_AES256::CryptoPP_AES256() : CryptBase(kBlock) {}

CryptoPP_AES256::~CryptoPP_AES256() = default;

// The selector is only stored for GetAlgorithm; the cipher here does not depend on it.
HRESULT CryptoPP_AES256::SetAlgorithm(std::uint32_t selector)
{
    selector_ = selector;
    return S_OK;
}

std::uint32_t CryptoPP_AES256::GetAlgorithm()
{
    return selector_;
}

HRESULT CryptoPP_AES256::SetPassword(const std::uint8_t* password, std::uint16_t length)
{
    // The length is judged before the pointer, so a null password of length 0 reports "too short",
    // not an invalid argument.
    if (length < kMinPassword)
        return E_PASSWORD_TO_SHORT;
    if (length > kMaxPassword)
        return E_PASSWORD_TO_LONG;
    if (!password)
        return E_INVALIDARG;
    // SecByteBlock wipes what it held before it takes the new bytes.
    password_.Assign(password, length);
    return S_OK;
}

// Catches a session begun before any password was set: password_ is then empty and counts as too
// short.
HRESULT CryptoPP_AES256::CheckPassword() const
{
    if (password_.size() < kMinPassword)
        return E_PASSWORD_TO_SHORT;
    if (password_.size() > kMaxPassword)
        return E_PASSWORD_TO_LONG;
    return S_OK;
}

HRESULT CryptoPP_AES256::BeginEncrypt(std::uint8_t* cryptoHeader, std::uint32_t& length,
                                      std::uint32_t capacity)
{
    // A session that was not ended blocks a new one, as replacing the cipher would break the CBC
    // chain of the data in progress.
    if (encrypting_ || encryption_)
        return E_INIT_ENCRYPTION;
    HRESULT hr = CheckPassword();
    if (FAILED(hr))
        return hr;
    CryptoPP::SecByteBlock iv(kIvLength);
    CryptoPP::SecByteBlock key(kKeyLength);
    CryptoPP::SecByteBlock random(kRandomLength);
    // A Crypto++ failure of the random source becomes a result code; no state has changed yet, so
    // the call can be repeated.
    try
    {
        CryptoPP::AutoSeededX917RNG<CryptoPP::DES_EDE3> rng;
        rng.GenerateBlock(iv, iv.size());
        rng.GenerateBlock(key, key.size());
        rng.GenerateBlock(random, random.size());
    }
    catch (const CryptoPP::Exception&)
    {
        return E_INIT_ENCRYPTION;
    }
    // The HMAC key mixes the stored random bytes with the secret data key, so it cannot be
    // computed from the header alone. BeginDecrypt must hash them in the same order.
    const CryptoPP::SecByteBlock hmacKey = Sha256(random, random.size(), key, key.size());
    // Set before the capacity check, so a caller that gets E_BUF_TO_SMALL learns the size it
    // needs.
    length = kSize;
    if (capacity < kSize)
        return E_BUF_TO_SMALL;
    if (!cryptoHeader)
        return E_INVALIDARG;
    std::memset(cryptoHeader, 0, kSize);
    // Only the low byte is written; the memset above supplies the upper bytes of the 32-bit length
    // that BeginDecrypt reads with Get32. This holds while kSize is below 256.
    cryptoHeader[kLengthAt] = static_cast<std::uint8_t>(kSize);
    Put16(cryptoHeader + kVersionAt, kVersion);
    Put16(cryptoHeader + kFixedAt, kFixedValue);
    Put16(cryptoHeader + kKeyLengthAt, kKeyLength);
    Put16(cryptoHeader + kIvLengthAt, kIvLength);
    Put16(cryptoHeader + kRandomLengthAt, kRandomLength);
    Put16(cryptoHeader + kHmacLengthAt, kHmacLength);
    std::memcpy(cryptoHeader + kIvAt, iv, kIvLength);
    {
        // Scoped so that the password-derived key is wiped as soon as the data key is wrapped.
        const CryptoPP::SecByteBlock keyKey = Sha256(password_, password_.size());
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption wrap(keyKey, keyKey.size(), iv);
        wrap.ProcessData(cryptoHeader + kWrappedKeyAt, key, kKeyLength);
    }
    std::memcpy(cryptoHeader + kRandomAt, random, kRandomLength);
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(hmacKey, hmacKey.size());
    // The digest covers the bytes in front of kHmacAt, so they must all be final before this call.
    hmac.CalculateDigest(cryptoHeader + kHmacAt, cryptoHeader, kHmacAt);
    encryption_ = std::make_unique<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(key, key.size(), iv);
    encrypting_ = true;
    return S_OK;
}

HRESULT CryptoPP_AES256::BeginDecrypt(const std::uint8_t* cryptoHeader, std::uint32_t length)
{
    if (decrypting_ || decryption_)
        return E_INIT_ENCRYPTION;
    // Exactly our header: any other length would have the fields below read
    // past its end.
    if (!cryptoHeader || length != kSize || Get32(cryptoHeader + kLengthAt) != kSize ||
        Get16(cryptoHeader + kVersionAt) != kVersion || Get16(cryptoHeader + kFixedAt) != kFixedValue ||
        Get16(cryptoHeader + kKeyLengthAt) != kKeyLength || Get16(cryptoHeader + kIvLengthAt) != kIvLength ||
        Get16(cryptoHeader + kRandomLengthAt) != kRandomLength ||
        Get16(cryptoHeader + kHmacLengthAt) != kHmacLength)
        return E_INVALIDARG;
    HRESULT hr = CheckPassword();
    if (FAILED(hr))
        return hr;
    CryptoPP::SecByteBlock key(kKeyLength);
    {
        const CryptoPP::SecByteBlock keyKey = Sha256(password_, password_.size());
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption unwrap(keyKey, keyKey.size(), cryptoHeader + kIvAt);
        // Unwrapping cannot fail visibly: a wrong password just yields a different key, which the
        // HMAC check below exposes.
        unwrap.ProcessData(key, cryptoHeader + kWrappedKeyAt, kKeyLength);
    }
    const CryptoPP::SecByteBlock hmacKey = Sha256(cryptoHeader + kRandomAt, kRandomLength, key, key.size());
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(hmacKey, hmacKey.size());
    // A wrong password and a damaged header look the same here, and both give E_CORRUPTED_MSG. The
    // session starts only after this check.
    if (!hmac.VerifyDigest(cryptoHeader + kHmacAt, cryptoHeader, kHmacAt))
        return E_CORRUPTED_MSG;
    decryption_ = std::make_unique<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(key, key.size(),
                                                                                  cryptoHeader + kIvAt);
    decrypting_ = true;
    return S_OK;
}

HRESULT CryptoPP_AES256::EncryptBlock(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t capacity,
                                      bool final)
{
    if (!encrypting_)
        return E_ENCRYPTION_NOT_INITIALIZED;
    if (!encryption_)
        return E_INIT_ENCRYPTION;
    // Only the last piece may be a partial block. Data that already fills whole blocks gets no
    // padding.
    if (length % kBlock != 0)
    {
        if (!final)
            return E_BUF_TO_SMALL;
        // Rounds up to the next whole block: 20 bytes give (20 / 16 + 1) * 16 = 32, so 12 zero
        // bytes are appended and length becomes 32.
        const std::uint32_t padded = (length / kBlock + 1) * kBlock;
        if (capacity < padded)
            return E_BUF_TO_SMALL;
        std::memset(buffer + length, 0, padded - length);
        length = padded;
    }
    if (length)
        encryption_->ProcessData(buffer, buffer, length);
    return S_OK;
}

HRESULT CryptoPP_AES256::DecryptBlock(std::uint8_t* buffer, std::uint32_t& length, bool)
{
    if (!decrypting_)
        return E_DECRYPTION_NOT_INITIALIZED;
    if (!decryption_)
        return E_INIT_ENCRYPTION;
    // Ciphertext is whole blocks only. Zero padding is not removed, since it cannot be told from
    // data; the caller has to cut the result to the recorded plain size.
    if (length % kBlock != 0)
        return E_BUF_TO_SMALL;
    if (length)
        decryption_->ProcessData(buffer, buffer, length);
    return S_OK;
}

// Harmless without an open session. The password stays, so BeginEncrypt can follow directly.
HRESULT CryptoPP_AES256::EndEncrypt()
{
    encryption_.reset();
    encrypting_ = false;
    return S_OK;
}

HRESULT CryptoPP_AES256::EndDecrypt()
{
    decryption_.reset();
    decrypting_ = false;
    return S_OK;
}
