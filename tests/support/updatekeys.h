#pragma once

#include <QByteArray>

#include <sodium.h>

namespace vantrel::test {

// A fixed Ed25519 key pair for signing test update packages; it signs nothing outside the tests.
struct UpdateKeys
{
    QByteArray publicKey;
    QByteArray secretKey;
};

inline const UpdateKeys &testKeys()
{
    static const UpdateKeys keys = [] {
        UpdateKeys made {
            QByteArray(crypto_sign_PUBLICKEYBYTES, 0), QByteArray(crypto_sign_SECRETKEYBYTES, 0)};
        if (sodium_init() < 0)
            return made;
        const QByteArray seed(crypto_sign_SEEDBYTES, '\x5a');
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(made.publicKey.data()),
            reinterpret_cast<unsigned char *>(made.secretKey.data()),
            reinterpret_cast<const unsigned char *>(seed.constData()));
        return made;
    }();
    return keys;
}

// The detached signature of data, by the test key unless another secret key is given.
inline QByteArray sign(const QByteArray &data, const QByteArray &secretKey = testKeys().secretKey)
{
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<unsigned long long>(data.size()),
        reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

} // namespace vantrel::test
