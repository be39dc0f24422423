/*
 * Checks Base64 coding, zlib and gzip compression, and the recognition of a compressed format from
 * its bytes alone. Known vectors and round trips cover the good input, and malformed, cut or
 * altered data must raise EConvertError. RawDeflate and Zip build streams with zlib itself, so
 * that DecompressData also faces data that the code under test did not write. SampleText supplies
 * the long text that the compression tests share.
 */
#include "platform/uBase64Codec.h"
#include "platform/uSysUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// The lengths 0 to 6 cover each remainder of 3: "foo" needs no padding, "foob" needs two signs and
// "fooba" one.
INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"}));

TEST(Base64, BinaryAndLineBreaks)
{
    std::string all;
    // Every byte value, zero included; 256 leaves a remainder of 1 on division by 3, so padding is
    // exercised too.
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
    // The bits of FF FE split into 63, 63 and 56, which are "/", "/" and "4", plus one sign of
    // padding.
    EXPECT_EQ(EncodeBase64("\xFF\xFE"), "//4=");
    // Spaces and line breaks are skipped wherever they stand, even inside a group of four.
    EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(DecodeBase64(" Zm9v YmE= "), "fooba");
}

class Base64Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Base64Malformed, Raises) { EXPECT_THROW(DecodeBase64(GetParam()), EConvertError) << GetParam(); }

// The texts break different rules: an incomplete last group, a foreign character, too much
// padding, data after padding, padding inside or before a group, and the URL alphabet's - and _.
INSTANTIATE_TEST_SUITE_P(Texts, Base64Malformed,
                         ::testing::Values("Zm9", "Zm9v!", "Z===", "Zg==Zg==", "Zm=v", "Zm9vY", "=Zm9", "Zm9v-_"));

// Repetitive, so it compresses well, with multi-byte UTF-8 characters to show that bytes pass
// through unchanged.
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
    // First byte of the gzip signature.
    EXPECT_EQ((unsigned char)gz[0], 0x1f);
    EXPECT_EQ(GzipDecompress(gz), text);
    EXPECT_EQ(GzipDecompress(z), text);  // zlib data is recognised too
    // members one after the other make one text
    EXPECT_EQ(GzipDecompress(GzipCompress("abc") + GzipCompress("def")), "abcdef");
}

TEST(Zlib, RawDeflateIsRecognised)
{
    const std::string text = SampleText();
    z_stream zs{};
    // Negative window bits make zlib write a bare deflate stream, with no header or checksum to
    // recognise it by; 15 is the 32 KB window.
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so a single call with Z_FINISH can end the stream;
    // the unused tail is cut off afterwards by total_out.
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
    // XOR with a nonzero mask always changes the byte, so the damage must show either in decoding
    // or in the checksum.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    EXPECT_THROW(ZlibInflate(flipped), EConvertError);
    // Bytes after the end of a zlib stream are refused, whereas GzipDecompress goes on to a
    // further member.
    EXPECT_THROW(ZlibInflate(z + "trailing"), EConvertError);
}

}  // namespace

namespace {

std::string RawDeflate(const std::string& text)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string raw(deflateBound(&zs, uLong(text.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = uInt(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(raw.data());
    zs.avail_out = uInt(raw.size());
    deflate(&zs, Z_FINISH);
    raw.resize(zs.total_out);
    deflateEnd(&zs);
    return raw;
}

// Low byte first, as ZIP requires: 0x0102 is appended as 02 01.
void Put16(std::string& b, uint32_t v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
// Low half first, so 0x01020304 becomes 04 03 02 01.
void Put32(std::string& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A one-file ZIP archive as archivers write it; with a data descriptor the
// local header carries zero sizes and only the central directory has them.
std::string Zip(const std::string& text, uint16_t metodo, bool descritor)
{
    // Method 8 is deflate; with method 0 the text is stored as it is.
    const std::string dados = metodo == 8 ? RawDeflate(text) : text;
    // ZIP takes the checksum over the uncompressed text, whatever the method.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    const std::string nome = "doc.xml";
    std::string z = "PK\x03\x04";
    Put16(z, 20);
    // Flag bit 3, value 8, announces that the checksum and sizes follow the data.
    Put16(z, descritor ? 8 : 0);
    Put16(z, metodo);
    Put32(z, 0);
    Put32(z, descritor ? 0 : crc);
    Put32(z, descritor ? 0 : uint32_t(dados.size()));
    Put32(z, descritor ? 0 : uint32_t(text.size()));
    Put16(z, uint16_t(nome.size()));
    Put16(z, 0);
    z += nome + dados;
    if (descritor) {
        z += "PK\x07\x08";
        Put32(z, crc);
        Put32(z, uint32_t(dados.size()));
        Put32(z, uint32_t(text.size()));
    }
    // Taken before the directory is written, because the end record must give this offset.
    const uint32_t central = uint32_t(z.size());
    z += "PK\x01\x02";
    Put16(z, 20);
    Put16(z, 20);
    Put16(z, descritor ? 8 : 0);
    Put16(z, metodo);
    Put32(z, 0);
    Put32(z, crc);
    Put32(z, uint32_t(dados.size()));
    Put32(z, uint32_t(text.size()));
    Put16(z, uint16_t(nome.size()));
    // Extra field length, comment length, disk number and internal attributes; the external
    // attributes and the offset follow.
    for (int i = 0; i < 4; ++i) Put16(z, 0);
    Put32(z, 0);
    Put32(z, 0);  // local header at offset 0
    z += nome;
    const uint32_t tamanhoCentral = uint32_t(z.size()) - central;
    z += "PK\x05\x06";
    Put16(z, 0);
    Put16(z, 0);
    // Entries on this disk, then entries in total.
    Put16(z, 1);
    Put16(z, 1);
    Put32(z, tamanhoCentral);
    Put32(z, central);
    Put16(z, 0);
    return z;
}

}  // namespace

TEST(DecompressData, TellsTheFormatFromTheData)
{
    const std::string text = SampleText();
    struct Caso {
        const char* nome;
        std::string dados;
    };
    const Caso casos[] = {
        {"gzip", GzipCompress(text)},
        {"zlib", ZlibDeflate(text)},
        {"raw deflate", RawDeflate(text)},
        {"zip deflated", Zip(text, 8, false)},
        {"zip deflated with data descriptor", Zip(text, 8, true)},
        {"zip stored", Zip(text, 0, false)},
    };
    // Only the bytes are passed; the name serves the failure message.
    for (const Caso& c : casos) EXPECT_EQ(DecompressData(c.dados), text) << c.nome;
}

TEST(DecompressData, RefusesCorruptDataAndDataPastTheLimit)
{
    const std::string text = SampleText();
    // A bomb: a megabyte of zeros compresses to about a kilobyte.
    const std::string bomba = GzipCompress(std::string(1 << 20, '0'));
    ASSERT_LT(bomba.size(), 4096u);
    // The limit applies to the output: the input is under 4096 bytes, but its 1,048,576 bytes of
    // text exceed 100,000.
    EXPECT_THROW(DecompressData(bomba, 100000), EConvertError);
    EXPECT_EQ(DecompressData(bomba, 1 << 20).size(), size_t(1 << 20));  // the limit itself is allowed
    EXPECT_THROW(DecompressData(Zip(std::string(1 << 20, '0'), 8, true), 100000), EConvertError);
    // A stored entry is held to the limit too, here set one byte too low.
    EXPECT_THROW(DecompressData(Zip(text, 0, false), text.size() - 1), EConvertError);

    std::string truncado = GzipCompress(text);
    truncado.resize(truncado.size() / 2);
    std::string zipCortado = Zip(text, 8, false);
    // The local header takes 30 bytes and the name 7, so 3 bytes of data remain and no central
    // directory.
    zipCortado.resize(40);
    for (const std::string& ruim : {truncado, zipCortado, std::string("PK\x03\x04xx", 6), std::string("nada disso")})
        EXPECT_THROW(DecompressData(ruim), EConvertError);
}
