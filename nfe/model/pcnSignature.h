#pragma once
// The four values of a document's XML signature. The signature itself is
// computed by the signing services; after signing, the values are read back
// out of the signed XML and kept here.

#include "nfe/model/ZUZuFieldWalk.h"

#include <string>

class TSignature {
public:
    std::string URI;              // "#NFe" + the access key for a note
    std::string DigestValue;      // Base64
    std::string SignatureValue;   // Base64
    std::string X509Certificate;  // Base64 DER

    TSignature() = default;
    TSignature(const TSignature& Source) { Assign(Source); }
    TSignature& operator=(const TSignature& Source)
    {
        Assign(Source);
        return *this;
    }

    // Empties the four values.
    void Clear();
    // Copies the four values; the signature's own XML tools are not copied.
    void Assign(const TSignature& Source);

    ZUZU_FIELDS(URI, DigestValue, SignatureValue, X509Certificate)
};
