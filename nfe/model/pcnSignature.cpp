/*
 * Empties and copies the signature values; a field added to the class needs a line in both
 * methods.
 */
#include "nfe/model/pcnSignature.h"

void TSignature::Clear()
{
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source)
{
    if (this == &Source) return;
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}
