// The one algorithm of the encrypted-file component: AES-256 in CBC mode
// under a random data key, wrapped under the SHA-256 of the password and
// authenticated with HMAC-SHA256 over the crypto header.
#pragma once

#include "CryptBase.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>

#include <memory>

class CryptoPP_AES256 : public CryptBase
{
public:
    static constexpr std::uint16_t kMinPassword = 6;
    static constexpr std::uint16_t kMaxPassword = 256;

    CryptoPP_AES256();
    ~CryptoPP_AES256() override;

    HRESULT SetAlgorithm(std::uint32_t selector) override;
    std::uint32_t GetAlgorithm() override;
    HRESULT SetPassword(const std::uint8_t* password, std::uint16_t length) override;

    HRESULT EncryptBlock(std::uint8_t* buffer, std::uint32_t& length, std::uint32_t capacity,
                         bool final) override;
    HRESULT DecryptBlock(std::uint8_t* buffer, std::uint32_t& length, bool final) override;
    HRESULT BeginEncrypt(std::uint8_t* cryptoHeader, std::uint32_t& length, std::uint32_t capacity) override;
    HRESULT BeginDecrypt(const std::uint8_t* cryptoHeader, std::uint32_t length) override;
    HRESULT EndEncrypt() override;
    HRESULT EndDecrypt() override;

private:
    HRESULT CheckPassword() const;

    CryptoPP::SecByteBlock password_;
    std::uint32_t selector_ = 0;
    bool encrypting_ = false;
    std::unique_ptr<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption> encryption_;
    bool decrypting_ = false;
    std::unique_ptr<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption> decryption_;
};
