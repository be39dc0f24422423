/*
 * Checks that Clear empties the four text values of a signature and that Assign has copied them by
 * then: copy is filled before source is cleared and must still hold the originals.
 */
#include "nfe/model/pcnSignature.h"

#include <gtest/gtest.h>

TEST(TSignature, ClearEmptiesTheFourValuesAndAssignCopiesThem)
{
    TSignature source;
    source.URI = "#NFe35";
    source.DigestValue = "ZGln";
    source.SignatureValue = "c2ln";
    source.X509Certificate = "Y2VydA==";

    TSignature copy;
    copy.Assign(source);
    source.Clear();
    EXPECT_EQ(source.URI + source.DigestValue + source.SignatureValue + source.X509Certificate, "");
    EXPECT_EQ(copy.URI, "#NFe35");
    EXPECT_EQ(copy.DigestValue, "ZGln");
    EXPECT_EQ(copy.SignatureValue, "c2ln");
    EXPECT_EQ(copy.X509Certificate, "Y2VydA==");
}
