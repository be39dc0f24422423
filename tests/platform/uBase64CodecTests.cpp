#include <gtest/gtest.h>

#include <zlib.h>

#include "uBase64Codec.h"
#include "uSysUtils.h"

namespace {

struct Vector {
    const char* plain;
    const char* encoded;
};

class Base64Rfc4648 : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64Rfc4648, EncodesAndDecodes)
{
    EXPECT_EQ(EncodeBase64(GetParam().plain), GetParam().encoded);
    EXPECT_EQ(DecodeBase64(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648, ::testing::Values(
    Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="}, Vector{"foo", "Zm9v"},
    Vector{"foob", "Zm9vYg=="}, Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"}));

TEST(Base64, BinaryAndLineBreaks)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
    EXPECT_EQ(EncodeBase64("\xFF\xFE"), "//4=");
    EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(DecodeBase64(" Zm9v YmE= "), "fooba");
}

class Base64Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Base64Malformed, Raises)
{
    EXPECT_THROW(DecodeBase64(GetParam()), EConvertError) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts, Base64Malformed, ::testing::Values(
    "Zm9", "Zm9v!", "Z===", "Zg==Zg==", "Zm=v", "Zm9vY", "=Zm9", "Zm9v-_"));

std::string SampleText()
{
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "Linha " + std::to_string(i) + " do cupom: Ação € \n";
    return s;
}

TEST(Zlib, RoundTrips)
{
    const std::string text = SampleText();
    std::string z = ZlibDeflate(text);
    EXPECT_LT(z.size(), text.size() / 4);
    EXPECT_EQ(ZlibInflate(z), text);
    EXPECT_EQ(ZlibInflate(ZlibDeflate("")), "");
    std::string gz = GzipCompress(text);
    EXPECT_EQ((unsigned char)gz[0], 0x1f);
    EXPECT_EQ(GzipDecompress(gz), text);
    EXPECT_EQ(GzipDecompress(z), text);   // zlib data is recognised too
    // members one after the other make one text
    EXPECT_EQ(GzipDecompress(GzipCompress("abc") + GzipCompress("def")), "abcdef");
}

TEST(Zlib, RawDeflateIsRecognised)
{
    const std::string text = SampleText();
    z_stream zs{};
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string raw(deflateBound(&zs, uLong(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(raw.data());
    zs.avail_out = uInt(raw.size());
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    raw.resize(zs.total_out);
    deflateEnd(&zs);
    EXPECT_EQ(GzipDecompress(raw), text);
}

TEST(Zlib, CorruptOrTruncatedInputRaises)
{
    const std::string text = SampleText();
    std::string z = ZlibDeflate(text);
    std::string gz = GzipCompress(text);
    EXPECT_THROW(ZlibInflate("not compressed at all"), EConvertError);
    EXPECT_THROW(ZlibInflate(z.substr(0, z.size() / 2)), EConvertError);
    EXPECT_THROW(GzipDecompress(gz.substr(0, gz.size() / 2)), EConvertError);
    EXPECT_THROW(GzipDecompress("not compressed at all"), EConvertError);
    std::string flipped = z;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    EXPECT_THROW(ZlibInflate(flipped), EConvertError);
    EXPECT_THROW(ZlibInflate(z + "trailing"), EConvertError);
}

} // namespace
