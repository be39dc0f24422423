/*
 * Converts bytes to and from Base64 text, and packs or unpacks zlib, gzip, raw deflate and ZIP
 * data held in strings. Packing goes through Deflate and inflating through Inflate, where the
 * window bits choose the format. GzipDecompress and DecompressData pick a format by its leading
 * bytes where there is a signature, and otherwise try zlib, then raw deflate. Bad input ends in
 * EConvertError, though Inflate itself reports a corrupt stream as false so that another format
 * can be tried.
 */
#include "platform/uBase64Codec.h"

#include "platform/uSysUtils.h"

#include <zlib.h>

namespace {

const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Answers 0 to 63, or -1 outside the alphabet; '=' also gives -1, so DecodeBase64 tests for it
// first.
int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void BadBase64() { throw EConvertError("Texto Base64 inválido"); }
[[noreturn]] void BadStream() { throw EConvertError("Dados compactados inválidos"); }

// Runs inflate over the whole input with the given window bits; members
// that follow one another (gzip) are read one after the other.
bool Inflate(const std::string& bytes, int windowBits, std::string& out, size_t limite = 0)
{
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    // A failed try may have left partial output; clearing it lets callers reuse one string for the
    // next format.
    out.clear();
    char buf[65536];
    int rc = Z_OK;
    bool ok = false;
    while (true) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        // Checked after every chunk, so the output passes the limit by at most one buffer of 65536
        // bytes before the throw. The zlib state has to be released by hand first.
        if (limite > 0 && out.size() > limite) {
            inflateEnd(&zs);
            throw EConvertError("Dados compactados excedem o tamanho máximo de " + std::to_string(limite) + " bytes");
        }
        if (rc == Z_STREAM_END) {
            // Window bits above 15 mean gzip is accepted; 0x1f is the first byte of a further
            // member, whose output is appended to the same string.
            if (zs.avail_in > 0 && windowBits > 15 && *zs.next_in == 0x1f) {
                inflateReset(&zs);
                continue;
            }
            ok = zs.avail_in == 0 || windowBits > 15;  // trailing garbage after a gzip member is ignored
            break;
        }
        // An input cut short is used up with Z_OK; the next call makes no progress and lands here
        // with ok still false.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated
        if (rc != Z_OK) break;
    }
    inflateEnd(&zs);
    return ok;
}

std::string Deflate(const std::string& bytes, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EConvertError("Falha ao compactar os dados");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    std::string out;
    char buf[65536];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = deflate(&zs, Z_FINISH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out == 0));
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw EConvertError("Falha ao compactar os dados");
    return out;
}

}  // namespace

std::string EncodeBase64(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, which gives 19, 22, 5, 46 and
        // so "TWFu".
        uint32_t v = (uint32_t((unsigned char)bytes[i]) << 16) | (uint32_t((unsigned char)bytes[i + 1]) << 8) |
                     uint32_t((unsigned char)bytes[i + 2]);
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += Alphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte fills two characters, two leftover bytes fill three: "M" gives 19 and
        // 16, then padding, so "TQ==".
        uint32_t v = uint32_t((unsigned char)bytes[i]) << 16;
        if (rest == 2) v |= uint32_t((unsigned char)bytes[i + 1]) << 8;
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += rest == 2 ? Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string DecodeBase64(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c != '=' && ValueOf(c) < 0) BadBase64();
        clean += char(c);
    }
    if (clean.size() % 4 != 0) BadBase64();
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = clean[i + k];
            if (c == '=') {
                // padding only closes the last group, in its last one or two places
                if (!last || k < 2) BadBase64();
                ++pad;
                // The shift keeps the group 24 bits wide, so "TQ==" gives 0x4D0000 and its first
                // byte is still the top one.
                v <<= 6;
            } else {
                if (pad > 0) BadBase64();
                v = (v << 6) | uint32_t(ValueOf((unsigned char)c));
            }
        }
        out += char((v >> 16) & 0xFF);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

std::string ZlibDeflate(const std::string& bytes) { return Deflate(bytes, 15); }

std::string ZlibInflate(const std::string& bytes)
{
    std::string out;
    if (!Inflate(bytes, 15, out)) BadStream();
    return out;
}

std::string GzipCompress(const std::string& bytes) { return Deflate(bytes, 15 + 16); }

std::string GzipDecompress(const std::string& bytes)
{
    std::string out;
    // 15 + 32 reads gzip and zlib headers alike; data with neither header is
    // taken as a raw deflate stream.
    if (bytes.size() >= 2 && ((unsigned char)bytes[0] == 0x1f && (unsigned char)bytes[1] == 0x8b)) {
        if (Inflate(bytes, 15 + 32, out)) return out;
        BadStream();
    }
    // zlib goes first because its header and checksum are verified; raw deflate has neither.
    if (Inflate(bytes, 15, out)) return out;
    if (Inflate(bytes, -15, out)) return out;
    BadStream();
}

namespace {

// Little-endian read with no bounds check: p + 1 must lie inside b.
uint32_t Le16(const std::string& b, size_t p)
{
    return uint32_t((unsigned char)b[p]) | (uint32_t((unsigned char)b[p + 1]) << 8);
}
uint32_t Le32(const std::string& b, size_t p) { return Le16(b, p) | (Le16(b, p + 2) << 16); }

bool IniciaCom(const std::string& b, size_t p, const char* assinatura)
{
    return p + 4 <= b.size() && b.compare(p, 4, assinatura, 4) == 0;
}

// The first file of a ZIP archive. Its sizes come from the central directory
// when there is one (a data descriptor leaves them 0 in the local header).
std::string PrimeiroArquivoZip(const std::string& b, size_t limite)
{
    if (b.size() < 30) BadStream();
    uint32_t metodo = Le16(b, 8), tamanho = Le32(b, 18);
    const uint32_t flags = Le16(b, 6);
    // The end-of-central-directory record sits in the last 22 + 65535 bytes.
    const size_t inicioBusca = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    if (b.size() >= 22) {
        // Scans backwards, so the record nearest the end wins. The loop has no condition because p
        // is unsigned; the breaks end it, at the latest at inicioBusca.
        for (size_t p = b.size() - 22;; --p) {
            if (IniciaCom(b, p, "PK\x05\x06")) {
                const size_t central = Le32(b, p + 16);
                // The entry counts only when its local header offset is 0, that is, when it
                // describes the file read here.
                if (central + 46 <= b.size() && IniciaCom(b, central, "PK\x01\x02") && Le32(b, central + 42) == 0) {
                    metodo = Le16(b, central + 10);
                    tamanho = Le32(b, central + 20);
                }
                break;
            }
            if (p == inicioBusca) break;
        }
    }
    if ((flags & 1) != 0) BadStream();  // encrypted
    // Name and extra field follow the 30-byte header; a name of 8 bytes and no extra field put the
    // data at 38.
    const size_t dados = 30 + size_t(Le16(b, 26)) + Le16(b, 28);
    // Testing dados first keeps the subtraction from wrapping below zero.
    if (dados > b.size() || tamanho > b.size() - dados) BadStream();
    const std::string comprimido = b.substr(dados, tamanho);
    if (metodo == 0) {
        // Stored data never passes through Inflate, so the limit is applied here.
        if (limite > 0 && comprimido.size() > limite)
            throw EConvertError("Dados compactados excedem o tamanho máximo de " + std::to_string(limite) + " bytes");
        return comprimido;
    }
    std::string out;
    if (metodo != 8 || !Inflate(comprimido, -15, out, limite)) BadStream();
    return out;
}

}  // namespace

std::string DecompressData(const std::string& bytes, size_t maxSize)
{
    if (IniciaCom(bytes, 0, "PK\x03\x04")) return PrimeiroArquivoZip(bytes, maxSize);
    std::string out;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0x1f && (unsigned char)bytes[1] == 0x8b) {
        if (Inflate(bytes, 15 + 32, out, maxSize)) return out;
        BadStream();
    }
    // Passing maxSize throws out of Inflate, so raw deflate is tried only after the zlib reading
    // is refused.
    if (Inflate(bytes, 15, out, maxSize)) return out;
    if (Inflate(bytes, -15, out, maxSize)) return out;
    BadStream();
}
