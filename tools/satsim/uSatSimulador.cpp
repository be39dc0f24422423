// SAT device simulator.
//
// A shared library with the standard SAT-CF-e functions, so that the drivers
// can be exercised and a demo terminal can issue coupons without a device.
// Every function answers one reply line with "|" between the fields, in a
// buffer that the library keeps until the next call, the way the device
// makers' libraries do. The sale builds a CF-e from the input XML (device
// fields, access key with its check digit, totals) and signs it with a test
// key; the last sale is kept for cancellation. Failure modes that the fiscal
// layer must survive are switched on in the configuration file (README.md).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <map>
#include <memory>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// C linkage keeps the exported names unmangled, so a program can look them up by their plain
// names, and default visibility exports them even when the rest of the library is built hidden.
#define SATSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;

// The names LoadConfig looks for when it reads forced codes and delays, and what "*" expands to in
// a function list. A new exported function has to be added here, spelled as in its TChamada, or
// those settings will not reach it.
const char* const kFuncoes[] = {"EnviarDadosVenda", "CancelarUltimaVenda",        "ConsultarSAT",
                                "TesteFimAFim",     "ConsultarStatusOperacional", "ConsultarNumeroSessao",
                                "ExtrairLogs",      "AtualizarSoftwareSAT"};

// ---------------------------------------------------------------- text

std::string Trim(const std::string& s)
{
    // The text kept is the half-open range from b to e. For a blank string b runs up to e and the
    // result is empty. The casts matter because isspace is undefined for negative char values,
    // which accented bytes can be.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    // Configuration keys and function names both pass through here before they are compared, which
    // is what makes the settings file insensitive to case.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// C callers may pass a null pointer. It reads as empty text here, so the later checks refuse it as
// an empty value instead of crashing on it.
std::string Str(const char* p) { return p ? std::string(p) : std::string(); }

bool AllDigits(const std::string& s)
{
    // The explicit empty test is needed because all_of is true for an empty range, and a blank
    // field would otherwise pass as a number.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Gives exactly width digits: 42 at width 6 becomes "000042", and 1234567 keeps its last six
// digits, "234567". The sign is dropped, so callers that need one add it themselves, as
// FormatCents does.
std::string ZeroPad(long long v, int width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    if (static_cast<int>(s.size()) > width) s = s.substr(s.size() - width);
    return s;
}

// A line with n separators gives n + 1 fields, empty ones included: "a||" gives "a", "" and "". An
// empty line gives one empty field, so the result has at least one element.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The inverse of SplitFields as long as no field holds "|" itself, since nothing is escaped here.
std::string JoinFields(const std::vector<std::string>& f)
{
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) {
        if (i) s += '|';
        s += f[i];
    }
    return s;
}

// Decimal text with "." to an integer scaled by 10^decimals, rounding half
// up on the extra digits. Kept apart from the C library so that the process
// locale (which a Qt program sets) never changes what a number reads as.
bool ParseScaled(const std::string& text, int decimals, long long& out)
{
    std::string s = Trim(text);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    long long ip = 0;
    bool any = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // Checked before each multiplication, so the whole part stays near 10^12 at most. Scaled
        // by the 10^4 used for quantities and rates, it still fits a long long with room to spare.
        if (ip > 100000000000LL) return false;
        ip = ip * 10 + (s[i] - '0');
        any = true;
    }
    long long fp = 0;
    int nd = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            any = true;
            // The first digits fill the fraction, the next one decides the rounding, and the rest
            // are read but ignored. With two decimals "1.2349" gives 123 and "1.235" gives 124.
            if (nd < decimals) {
                fp = fp * 10 + (s[i] - '0');
                ++nd;
            } else if (nd == decimals) {
                roundUp = s[i] >= '5';
                ++nd;
            }
        }
    }
    // At least one digit is required and the text must be used up. So ".5" and "5." are numbers,
    // while ".", "-", "1,50" and "1.5x" are refused.
    if (!any || i != s.size()) return false;
    // Fills up a short fraction: "1.5" with two decimals has fp 5, which becomes 50, and the
    // result is 150. The min is there because nd goes one past decimals once a rounding digit was
    // seen.
    for (int k = std::min(nd, decimals); k < decimals; ++k) fp *= 10;
    long long scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    // The sign is applied after rounding, so a half moves away from zero on both sides: "-1.005"
    // with two decimals gives -101.
    out = ip * scale + fp + (roundUp ? 1 : 0);
    if (neg) out = -out;
    return true;
}

// a * b / divisor, rounded half away from zero.
long long MulDivRound(long long a, long long b, long long divisor)
{
    // The product is taken in 128 bits because a quantity in ten-thousandths times a price in
    // cents can exceed 64 bits. The divisor must be positive. For example 15000 * 333 / 10000 is
    // 499.5 and gives 500.
    __int128 p = static_cast<__int128>(a) * b;
    bool neg = p < 0;
    if (neg) p = -p;
    __int128 q = (p + divisor / 2) / divisor;
    return static_cast<long long>(neg ? -q : q);
}

std::string FormatCents(long long cents)
{
    // The sign is written separately, because dividing a negative amount would lose it for values
    // below one unit: -5 gives "-0.05", while -5 / 100 alone is 0.
    std::string s = cents < 0 ? "-" : "";
    long long a = cents < 0 ? -cents : cents;
    return s + std::to_string(a / 100) + "." + ZeroPad(a % 100, 2);
}

// The moment of a coupon in the three forms that its key, its XML and its reply need.
struct TMomento {
    std::string data;  // YYYYMMDD
    std::string hora;  // hhmmss
    std::string aamm;  // YYMM of the access key
    std::string Carimbo() const { return data + hora; }
};

TMomento Agora()
{
    // The clock is read once and the three texts come from that reading, so the date, the time and
    // the key's year and month agree even around midnight or the end of a month. The time is
    // local, not UTC.
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[16], h[16], a[16];
    std::strftime(d, sizeof d, "%Y%m%d", &tm);
    std::strftime(h, sizeof h, "%H%M%S", &tm);
    std::strftime(a, sizeof a, "%y%m", &tm);
    return {d, h, a};
}

// ---------------------------------------------------------------- base64, files

std::string EncodeBase64(const std::string& data)
{
    if (data.empty()) return {};
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes. Ten bytes need 16 + 1. The count it returns leaves the NUL out, so the resize drops
    // it. The text is a single line without breaks.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(n < 0 ? 0 : n);
    return out;
}

// False when the file cannot be opened, and then out keeps what it held. Callers use that to treat
// a missing file as empty content or as a new device.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Written beside the target and renamed over it, so that a crash in the
// middle never leaves a half-written counter or coupon behind.
bool WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode = 0644)
{
    // The temporary file sits in the same folder because a rename replaces its target in one step
    // only within one file system.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from where the last call
    // stopped.
    while (done < data.size()) {
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(w);
    }
    // The data reaches the disk before the rename. In the other order a power cut could leave the
    // final name pointing at content that had not been written yet.
    bool ok = ::fsync(fd) == 0;
    // close stands first in the expression so that it runs, and the descriptor is released, even
    // when fsync has failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Reads both the configuration and the state file. Section headers are skipped, so the keys form
// one flat list, and the last of several equal keys wins.
std::map<std::string, std::string> ReadKeyValues(const std::string& text)
{
    std::map<std::string, std::string> kv;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') continue;
        // Only the first "=" separates key from value. The rest belongs to the value, which the
        // stored replies need because their Base64 may end in "=".
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        kv[Lower(Trim(t.substr(0, eq)))] = Trim(t.substr(eq + 1));
    }
    return kv;
}

// ---------------------------------------------------------------- configuration

struct TConfig {
    // The values here apply when a key is missing or has no value, so the simulator also runs
    // without a settings file.
    std::string codigoAtivacao = "12345678";
    std::string numeroSerie = "900004019";
    // These three paths stay empty only until LoadConfig has run, which fills them in or makes
    // relative ones follow the settings file's folder.
    std::string pastaEstado;
    std::string chavePrivada;
    std::string certificado;
    int cUF = 35;
    int tpAmb = 2;
    std::string versaoLayout = "0.06";
    std::string versaoSB = "01.00.00";
    std::string estadoOperacao = "0";
    std::string emitNome = "EMPRESA DE DEMONSTRACAO LTDA";
    std::string emitFantasia = "LOJA DEMONSTRACAO";
    std::string emitLogradouro = "RUA DAS FLORES";
    std::string emitNumero = "100";
    std::string emitBairro = "CENTRO";
    std::string emitMunicipio = "SAO PAULO";
    std::string emitCEP = "01001000";
    std::string cRegTrib = "3";
    std::map<std::string, std::string> codigoForcado;  // function (lower case) -> result code
    // Each set holds lower-case names of functions whose finished reply Answer damages: emptied,
    // cut to three fields, given broken Base64, or given Base64 of broken XML.
    std::set<std::string> respostaVazia, poucosCampos, base64Invalido, xmlInvalido;
    // Milliseconds to wait before each call. An entry in atrasoFuncao replaces this for its
    // function, even when that entry is 0.
    int atraso = 0;
    std::map<std::string, int> atrasoFuncao;
};

// Names may be separated by commas, semicolons or spaces, and runs of separators add nothing. The
// result is in lower case, as Answer looks it up.
std::set<std::string> ReadFunctionList(const std::string& value)
{
    std::set<std::string> out;
    std::string cur;
    auto flush = [&] {
        std::string t = Lower(Trim(cur));
        if (t == "*") {
            for (const char* f : kFuncoes) out.insert(Lower(f));
        } else if (!t.empty()) {
            out.insert(t);
        }
        cur.clear();
    };
    for (char c : value) {
        if (c == ',' || c == ';' || c == ' ') flush();
        else
            cur += c;
    }
    // The last name has no separator after it, so it is still in cur at this point and needs one
    // more flush.
    flush();
    return out;
}

int ReadInt(const std::string& s, int def)
{
    long long v;
    // A fraction is refused instead of rounded: "3.5" gives the default, not 4.
    if (!ParseScaled(s, 0, v) || s.find('.') != std::string::npos) return def;
    // The clamp keeps the conversion to int in range for numbers that ParseScaled accepts but an
    // int cannot hold.
    return static_cast<int>(std::clamp<long long>(v, -1000000000LL, 1000000000LL));
}

// Relative paths follow the given folder and not the process's working directory, which may differ
// from one program to another. An empty path stays empty so that the caller can choose a default.
std::string ResolveIn(const std::string& folder, const std::string& path)
{
    if (path.empty()) return path;
    fs::path p(path);
    if (p.is_absolute()) return p.string();
    return (fs::path(folder) / p).string();
}

// Read on every call: a test or an operator may change the file between two
// calls without reloading the program.
TConfig LoadConfig()
{
    TConfig c;
    // The environment variable comes first, then satsim.ini in the working directory, then the
    // built-in defaults alone. A file that is named but cannot be read also gives the defaults,
    // though relative paths still follow its folder.
    std::string file = Str(std::getenv("SATSIM_CONFIG"));
    if (file.empty() && fs::exists("satsim.ini")) file = "satsim.ini";
    std::string folder = fs::current_path().string();
    std::map<std::string, std::string> kv;
    if (!file.empty()) {
        folder = fs::absolute(fs::path(file)).parent_path().string();
        std::string text;
        if (ReadFile(file, text)) kv = ReadKeyValues(text);
    }
    // A key that is missing or blank leaves dst untouched, so a line such as "EmitenteNome=" keeps
    // the default name.
    auto get = [&](const char* key, std::string& dst) {
        auto it = kv.find(Lower(key));
        if (it != kv.end() && !it->second.empty()) dst = it->second;
    };
    get("CodigoAtivacao", c.codigoAtivacao);
    get("NumeroSerie", c.numeroSerie);
    get("PastaEstado", c.pastaEstado);
    get("ChavePrivada", c.chavePrivada);
    get("Certificado", c.certificado);
    get("VersaoLayout", c.versaoLayout);
    get("VersaoSB", c.versaoSB);
    get("EstadoOperacao", c.estadoOperacao);
    get("EmitenteNome", c.emitNome);
    get("EmitenteFantasia", c.emitFantasia);
    get("EmitenteLogradouro", c.emitLogradouro);
    get("EmitenteNumero", c.emitNumero);
    get("EmitenteBairro", c.emitBairro);
    get("EmitenteMunicipio", c.emitMunicipio);
    get("EmitenteCEP", c.emitCEP);
    get("RegimeTributario", c.cRegTrib);
    std::string v;
    // The comma operator runs get first and then tests v, so the number is converted only when the
    // file gave one.
    if (get("UF", v), !v.empty()) c.cUF = ReadInt(v, c.cUF);
    // v is shared by the three numeric keys. Without the clear, a missing key would pick up the
    // value read for the one before it.
    v.clear();
    if (get("Ambiente", v), !v.empty()) c.tpAmb = ReadInt(v, c.tpAmb);
    v.clear();
    if (get("Atraso", v), !v.empty()) c.atraso = std::max(0, ReadInt(v, 0));
    for (const char* f : kFuncoes) {
        // The function's own name as a key sets the result code to force, and "Atraso." before the
        // name sets its delay in milliseconds. Negative delays count as 0.
        auto it = kv.find(Lower(f));
        if (it != kv.end() && !it->second.empty()) c.codigoForcado[Lower(f)] = it->second;
        it = kv.find(Lower(std::string("Atraso.") + f));
        if (it != kv.end()) c.atrasoFuncao[Lower(f)] = std::max(0, ReadInt(it->second, 0));
    }
    if (kv.count("respostavazia")) c.respostaVazia = ReadFunctionList(kv["respostavazia"]);
    if (kv.count("poucoscampos")) c.poucosCampos = ReadFunctionList(kv["poucoscampos"]);
    if (kv.count("base64invalido")) c.base64Invalido = ReadFunctionList(kv["base64invalido"]);
    if (kv.count("xmlinvalido")) c.xmlInvalido = ReadFunctionList(kv["xmlinvalido"]);

    // The state folder is settled before the key paths, because their default places lie inside
    // it. A key path given in the file follows the settings file's folder instead.
    c.pastaEstado = c.pastaEstado.empty() ? folder : ResolveIn(folder, c.pastaEstado);
    c.chavePrivada = c.chavePrivada.empty() ? (fs::path(c.pastaEstado) / "satsim-chave.pem").string()
                                            : ResolveIn(folder, c.chavePrivada);
    c.certificado = c.certificado.empty() ? (fs::path(c.pastaEstado) / "satsim-certificado.pem").string()
                                          : ResolveIn(folder, c.certificado);
    // The serial goes into the access key with exactly nine digits.
    std::string digits;
    // Punctuation is dropped before the length is fixed: "900.004.019" gives "900004019" and "123"
    // gives "000000123". Taking at most nine digits also keeps stoll within range.
    for (char ch : c.numeroSerie)
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    c.numeroSerie = ZeroPad(digits.empty() ? 0 : std::stoll(digits.substr(0, 9)), 9);
    // MakeKey needs a two-digit state code, so a value outside 11 to 53 falls back to 35. In the
    // same way an environment other than 1 is taken as 2.
    if (c.cUF < 11 || c.cUF > 53) c.cUF = 35;
    if (c.tpAmb != 1) c.tpAmb = 2;
    return c;
}

// ---------------------------------------------------------------- state

struct TEstado {
    // Starts at 0 so that a device with no state file gives its first coupon number 1.
    long long numeroCFe = 0;    // last number given (sales and cancellations share the sequence)
    std::string primeiraChave;  // first coupon held in the working memory
    std::string ultimaChave;    // last coupon issued (sale or cancellation)
    std::string ultimaEmissao;  // YYYYMMDDhhmmss of the last coupon
    // Stays set after a cancellation. Whether the sale can still be cancelled depends on this key
    // together with vendaCancelada.
    std::string chaveVenda;     // the last sale, the one that can still be cancelled
    bool vendaCancelada = false;
    // The session of the last sale or cancellation and its reply, kept in
    // the same write as the counter: a device answers for that session
    // exactly when it issued the coupon.
    long long ultimaSessao = -1;
    // Written on one line of the state file, which works because the coupon's XML travels inside
    // it as Base64 without line breaks.
    std::string ultimaResposta;
};

// The coupon number has six digits; after 999999 the sequence starts again.
long long NextNumber(const TEstado& e) { return e.numeroCFe >= 999999 ? 1 : e.numeroCFe + 1; }

// The state, the last sale, the log and the session replies hang from the one folder, so another
// PastaEstado acts as another device with its own numbering and history.
std::string StateFile(const TConfig& c) { return (fs::path(c.pastaEstado) / "satsim-estado.txt").string(); }
std::string LastSaleFile(const TConfig& c) { return (fs::path(c.pastaEstado) / "satsim-ultima-venda.xml").string(); }
std::string LogFile(const TConfig& c) { return (fs::path(c.pastaEstado) / "satsim.log").string(); }

TEstado LoadState(const TConfig& c)
{
    TEstado e;
    std::string text;
    // No state file means a new device, and the defaults of TEstado describe one, so this is not
    // treated as an error.
    if (!ReadFile(StateFile(c), text)) return e;
    auto kv = ReadKeyValues(text);
    long long n;
    // Looking up a missing key gives empty text, which ParseScaled refuses, so a missing, damaged
    // or negative counter leaves the default of 0.
    if (ParseScaled(kv["numerocfe"], 0, n) && n >= 0) e.numeroCFe = n;
    e.primeiraChave = kv["primeirachave"];
    e.ultimaChave = kv["ultimachave"];
    e.ultimaEmissao = kv["ultimaemissao"];
    e.chaveVenda = kv["chavevenda"];
    e.vendaCancelada = kv["vendacancelada"] == "1";
    // -1 means that no sale or cancellation has been recorded yet. ArquivarUltimaSessao relies on
    // it to have nothing to archive.
    if (!ParseScaled(kv["ultimasessao"], 0, e.ultimaSessao)) e.ultimaSessao = -1;
    e.ultimaResposta = kv["ultimaresposta"];
    return e;
}

// The whole state goes out in one atomic write, so the counter, the keys and the last reply cannot
// come from different coupons. The names must match those LoadState reads, ignoring case, and no
// value may hold a line break.
bool SaveState(const TConfig& c, const TEstado& e)
{
    std::error_code ec;
    // A failure to create the folder is not examined here because the write that follows then
    // fails and reports it.
    fs::create_directories(c.pastaEstado, ec);
    std::string text = "NumeroCFe=" + std::to_string(e.numeroCFe) + "\nPrimeiraChave=" + e.primeiraChave +
                       "\nUltimaChave=" + e.ultimaChave + "\nUltimaEmissao=" + e.ultimaEmissao +
                       "\nChaveVenda=" + e.chaveVenda + "\nVendaCancelada=" + (e.vendaCancelada ? "1" : "0") +
                       "\nUltimaSessao=" + std::to_string(e.ultimaSessao) + "\nUltimaResposta=" + e.ultimaResposta +
                       "\n";
    return WriteFileAtomic(StateFile(c), text);
}

// ---------------------------------------------------------------- refusals

// A refusal becomes the error reply of the function that raised it.
struct ERecusa {
    // Left empty by helpers that serve several functions, such as the signing code. Answer then
    // fills in the code ending in 099 for the function being run.
    std::string codigo;
    std::string mensagem;
    // The warning field, which appears only in the six-field error replies of the sale and the
    // cancellation.
    std::string cccc = "0000";
};

std::string MensagemPadrao(const std::string& codigo)
{
    // Built once, at the first use, and only read after that.
    static const std::map<std::string, std::string> m = {
        {"06000", "Emitido com sucesso + conteúdo notas."},
        {"06001", "Código de ativação inválido."},
        {"06002", "SAT ainda não ativado."},
        {"06003", "SAT não vinculado ao AC"},
        {"06004", "Vinculação do AC não confere"},
        {"06005", "Tamanho do CF-e-SAT superior a 1.500KB"},
        {"06006", "SAT bloqueado pelo contribuinte"},
        {"06007", "SAT bloqueado pela SEFAZ"},
        {"06008", "SAT bloqueado por falta de comunicação"},
        {"06009", "SAT bloqueado, código de ativação incorreto"},
        {"06010", "Erro de validação do conteúdo."},
        {"06098", "SAT em processamento. Tente novamente."},
        {"06099", "Erro desconhecido na emissão."},
        {"07000", "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado."},
        {"07001", "Código ativação inválido."},
        {"07002", "Cupom inválido."},
        {"07003", "SAT bloqueado."},
        {"07004", "SAT ainda não ativado."},
        {"07007", "Erro de validação do conteúdo."},
        {"07098", "SAT em processamento. Tente novamente."},
        {"07099", "Erro desconhecido no cancelamento."},
        {"08000", "SAT em operação."},
        {"08098", "SAT em processamento. Tente novamente."},
        {"08099", "Erro desconhecido."},
        {"09000", "Emitido com sucesso + conteúdo notas."},
        {"09001", "Código de ativação inválido."},
        {"09002", "SAT ainda não ativado."},
        {"09098", "SAT em processamento. Tente novamente."},
        {"09099", "Erro desconhecido."},
        {"10000", "Resposta com Sucesso."},
        {"10001", "Código de ativação inválido."},
        {"10098", "SAT em processamento. Tente novamente."},
        {"10099", "Erro desconhecido."},
        {"11001", "Código de ativação inválido."},
        {"11003", "Sessão não existe."},
        {"11098", "SAT em processamento. Tente novamente."},
        {"11099", "Erro desconhecido."},
        {"14000", "Software atualizado com sucesso."},
        {"14001", "Código de ativação inválido."},
        {"14098", "SAT em processamento. Tente novamente."},
        {"14099", "Erro desconhecido."},
        {"15000", "Transferência completa."},
        {"15001", "Código de ativação inválido."},
        {"15002", "Falha na transferência."},
        {"15098", "SAT em processamento. Tente novamente."},
        {"15099", "Erro desconhecido."},
    };
    auto it = m.find(codigo);
    // A code outside the table still gets a text, because the settings file may force any code at
    // all.
    return it == m.end() ? "Erro simulado." : it->second;
}

ERecusa Validacao(const std::string& prefixo, const std::string& detalhe)
{
    // Only the two prefixes with a validation code are meant here: "06" gives 06010 and "07" gives
    // 07007. The end-to-end test therefore validates with "06" and translates the refusal into its
    // own code.
    std::string codigo = prefixo + (prefixo == "06" ? "010" : "007");
    return {codigo, MensagemPadrao(codigo) + " " + detalhe, "1999"};
}

// ---------------------------------------------------------------- XML

struct TDocFree {
    // Lets TDoc own a parsed tree, so a refusal thrown halfway through building a coupon still
    // frees the whole document.
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

// Only a cast, since libxml2 takes unsigned characters. Nothing is converted, so the text handed
// over must already be UTF-8.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool Named(xmlNodePtr n, const char* name)
{
    // Compares the local name and ignores the namespace, so input with or without a default
    // namespace is read the same way. A null node is simply not a match.
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, X(name)) == 0;
}

// Returns the first direct child with that name. A null parent gives null, which lets lookups be
// chained through optional groups without a test at every level.
xmlNodePtr Child(xmlNodePtr parent, const char* name)
{
    if (!parent) return nullptr;
    for (xmlNodePtr n = parent->children; n; n = n->next)
        if (Named(n, name)) return n;
    return nullptr;
}

// The result is a list taken at this moment, so the caller may unlink or free the nodes while
// going through it.
std::vector<xmlNodePtr> Children(xmlNodePtr parent, const char* name)
{
    std::vector<xmlNodePtr> out;
    if (!parent) return out;
    for (xmlNodePtr n = parent->children; n; n = n->next)
        if (Named(n, name)) out.push_back(n);
    return out;
}

std::string Text(xmlNodePtr n)
{
    if (!n) return {};
    // libxml2 returns a newly allocated copy that joins the text of everything below the node, and
    // it has to be released with xmlFree. A missing node and an empty one both end up as empty
    // text.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return Trim(s);
}

// Cannot tell an absent element from an empty one. The layout checks that need the difference use
// Opcional and TextoObrigatorio instead.
std::string ChildText(xmlNodePtr parent, const char* name) { return Text(Child(parent, name)); }

// Unlike Text, the value is not trimmed, so comparisons on attributes such as chCanc and
// versaoDadosEnt are exact.
std::string Attr(xmlNodePtr n, const char* name)
{
    xmlChar* c = xmlGetProp(n, X(name));
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

void RemoveChildren(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr n : Children(parent, name)) {
        // Freeing a node does not detach it from the tree, so it has to be unlinked first or its
        // siblings would keep pointing at released memory.
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
}

// Replaces (or adds) the child element with that text.
xmlNodePtr SetChild(xmlNodePtr parent, const char* name, const std::string& value)
{
    // Every child of that name goes and the new one is added at the end. This is why the groups
    // taken from the input are passed to Reorder after their values are set.
    RemoveChildren(parent, name);
    // xmlNewTextChild escapes "&" and "<" in the value, which xmlNewChild does not do, and with a
    // null namespace the new element takes its parent's.
    return xmlNewTextChild(parent, nullptr, X(name), X(value.c_str()));
}

// Puts the element children in the device's order; children the order does
// not name keep their relative order at the end. Text between elements (the
// indentation of a pretty-printed input) is dropped, since it would no longer
// sit where it was.
void Reorder(xmlNodePtr parent, const std::vector<const char*>& order)
{
    std::vector<xmlNodePtr> elems;
    for (xmlNodePtr n = parent->children; n;) {
        // The next sibling is saved first because unlinking clears the node's own links.
        xmlNodePtr next = n->next;
        xmlUnlinkNode(n);
        // Elements are kept for reordering. Blank text is freed, and whatever else there is, such
        // as a comment, is kept and ends up after the named elements.
        if (n->type == XML_ELEMENT_NODE) elems.push_back(n);
        else if (n->type == XML_TEXT_NODE &&
                 Trim(reinterpret_cast<const char*>(n->content ? n->content : X(""))).empty())
            xmlFreeNode(n);
        else
            elems.push_back(n);
        n = next;
    }
    std::vector<bool> used(elems.size(), false);
    for (const char* name : order)
        for (size_t i = 0; i < elems.size(); ++i)
            if (!used[i] && Named(elems[i], name)) {
                // Repeated elements are all placed under the same name in their original order:
                // MP, vTroco, MP with the order {"MP", "vTroco"} becomes MP, MP, vTroco.
                xmlAddChild(parent, elems[i]);
                used[i] = true;
            }
    for (size_t i = 0; i < elems.size(); ++i)
        if (!used[i]) xmlAddChild(parent, elems[i]);
}

// Input from the program: no network, no entity substitution, no external
// subset. A document that declares a DTD is refused outright: a device has
// no use for one and it is the door to entity tricks.
TDoc ParseInput(const std::string& xml, const std::string& prefixo)
{
    if (xml.empty()) throw Validacao(prefixo, "XML vazio.");
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d) throw Validacao(prefixo, "XML mal formado.");
    // The document is owned before the DTD test, so the refusal on the next line frees it as well.
    TDoc doc(d);
    if (doc->intSubset || doc->extSubset) throw Validacao(prefixo, "XML com DTD não é aceito.");
    return doc;
}

std::string Serialize(xmlDocPtr doc)
{
    xmlChar* buf = nullptr;
    int len = 0;
    // Writes the tree without adding indentation. White space added after signing would change the
    // signed content and its digest would no longer match.
    xmlDocDumpMemoryEnc(doc, &buf, &len, "UTF-8");
    std::string s(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    xmlFree(buf);
    return s;
}

// Called by the canonicaliser for each node, it answers 1 for the nodes to write, which are those
// at or below root.
int VisibleInSubtree(void* root, xmlNodePtr node, xmlNodePtr parent)
{
    // A namespace declaration is not a real tree node and has no parent link to follow, so it is
    // judged by the element it belongs to.
    xmlNodePtr n = (node && node->type != XML_NAMESPACE_DECL) ? node : parent;
    for (; n; n = n->parent)
        if (n == static_cast<xmlNodePtr>(root)) return 1;
    return 0;
}

// Inclusive canonical XML 1.0 of one element and everything below it.
std::string Canonical(xmlDocPtr doc, xmlNodePtr root)
{
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out) throw ERecusa{"", "Sem memória."};
    // The document is passed whole with a filter, not as a detached copy, so that namespaces
    // declared on ancestors of the element appear in its canonical form.
    int rc = xmlC14NExecute(doc, VisibleInSubtree, root, XML_C14N_1_0, nullptr, 0, out);
    std::string s;
    // The text is copied out before the buffer is closed, because closing it releases the memory.
    if (rc >= 0) s.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    if (rc < 0) throw ERecusa{"", "Falha ao canonizar o XML."};
    return s;
}

// ---------------------------------------------------------------- test key

struct TKeyFree {
    // Releases the key through OpenSSL when its unique_ptr goes, including when a refusal is
    // thrown during signing.
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
// The same for certificates, which OpenSSL frees with a different function.
struct TX509Free {
    void operator()(X509* x) const { X509_free(x); }
};

// The device's key and the certificate for it. Both are set in the value that LoadKeys returns, so
// the signing code uses them without a null test.
struct TChaves {
    std::unique_ptr<EVP_PKEY, TKeyFree> chave;
    std::unique_ptr<X509, TX509Free> certificado;
};

// Writes whichever of the two is given. The private key goes out without a passphrase, and
// LoadKeys reads it back without supplying one.
std::string PemOf(EVP_PKEY* key, X509* cert)
{
    BIO* b = BIO_new(BIO_s_mem());
    if (key) PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (cert) PEM_write_bio_X509(b, cert);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    // The memory belongs to the BIO, so the text is copied with its length before BIO_free.
    std::string s(p, static_cast<size_t>(n));
    BIO_free(b);
    return s;
}

// The device's test key pair, made at first use: a 2048-bit RSA key and a
// self-signed certificate naming the serial. The private key file is
// readable by its owner only.
void CreateKeys(const TConfig& c)
{
    std::unique_ptr<EVP_PKEY, TKeyFree> key(EVP_RSA_gen(2048));
    std::unique_ptr<X509, TX509Free> cert(X509_new());
    if (!key || !cert) throw ERecusa{"", "Falha ao gerar a chave de teste."};
    // The version field counts from zero, so 2 marks an X.509 version 3 certificate.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit lets the serial number fit its eight bytes, since DER would otherwise
    // add a zero byte to keep it positive.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // Ten years of 365 days in seconds. The long constant makes the product a long, the type the
    // function takes.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, X("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, X("SAT SIMULADO"), -1, -1, 0);
    std::string cn = "SAT SIMULADO " + c.numeroSerie;
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, X(cn.c_str()), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed. This and
    // every other field must be set before X509_sign, whose signature covers them.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        throw ERecusa{"", "Falha ao gerar o certificado de teste."};
    std::error_code ec;
    fs::create_directories(fs::path(c.chavePrivada).parent_path(), ec);
    fs::create_directories(fs::path(c.certificado).parent_path(), ec);
    // The key is written first with mode 0600 and the certificate with the default mode. If only
    // the first write succeeds, the next LoadKeys finds the certificate missing and makes a new
    // pair.
    if (!WriteFileAtomic(c.chavePrivada, PemOf(key.get(), nullptr), 0600) ||
        !WriteFileAtomic(c.certificado, PemOf(nullptr, cert.get())))
        throw ERecusa{"", "Falha ao gravar a chave de teste."};
}

TChaves LoadKeys(const TConfig& c)
{
    // When either file is missing both are made again, so a remaining half is replaced and the key
    // and certificate belong together.
    if (!fs::exists(c.chavePrivada) || !fs::exists(c.certificado)) CreateKeys(c);
    TChaves k;
    std::string kp, cp;
    ReadFile(c.chavePrivada, kp);
    ReadFile(c.certificado, cp);
    // The BIO reads directly from the string without copying, so kp must stay unchanged until
    // BIO_free.
    BIO* b = BIO_new_mem_buf(kp.data(), static_cast<int>(kp.size()));
    k.chave.reset(PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr));
    BIO_free(b);
    b = BIO_new_mem_buf(cp.data(), static_cast<int>(cp.size()));
    k.certificado.reset(PEM_read_bio_X509(b, nullptr, nullptr, nullptr));
    BIO_free(b);
    // Files that exist but cannot be read as PEM are refused and left alone, so a key the operator
    // configured is not overwritten.
    if (!k.chave || !k.certificado) throw ERecusa{"", "Chave de teste ilegível."};
    return k;
}

std::string Sha256Base64(const std::string& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    // A SHA-256 digest has 32 bytes, which become 44 Base64 characters. n carries the real length
    // because the buffer is sized for the longest digest OpenSSL has.
    return EncodeBase64(std::string(reinterpret_cast<char*>(md), n));
}

std::string SignBase64(EVP_PKEY* key, const std::string& data)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    std::string sig;
    // With a null output buffer EVP_DigestSign only reports how much room the signature may need.
    // The second call below does the signing.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    if (ok) {
        sig.resize(len);
        ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        // The second call may set len to less than the room reserved, so the string is cut to what
        // was written. A 2048-bit key gives 256 bytes, or 344 Base64 characters.
        sig.resize(len);
    }
    EVP_MD_CTX_free(ctx);
    // Raised only after the context has been freed, so a failed signature leaks nothing.
    if (!ok) throw ERecusa{"", "Falha ao assinar."};
    return EncodeBase64(sig);
}

std::string CertificateBase64(X509* cert)
{
    unsigned char* der = nullptr;
    // With a null pointer i2d_X509 allocates the buffer itself, which is why OPENSSL_free is
    // needed below. The Base64 of this DER form is the PEM body without its header lines and line
    // breaks.
    int n = i2d_X509(cert, &der);
    std::string s = n > 0 ? EncodeBase64(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(n))) : "";
    OPENSSL_free(der);
    return s;
}

// Enveloped XML signature (RSA-SHA256, inclusive C14N) of the root's
// "infCFe", added as the root's last child.
void SignDocument(xmlDocPtr doc, const TChaves& k)
{
    static const char* dsig = "http://www.w3.org/2000/09/xmldsig#";
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr inf = Child(root, "infCFe");
    // The Id must already be on infCFe, because the reference below points to it. Both callers set
    // it before signing, and nothing inside infCFe may change afterwards.
    std::string id = Attr(inf, "Id");
    std::string digest = Sha256Base64(Canonical(doc, inf));

    xmlNodePtr sig = xmlNewChild(root, nullptr, X("Signature"), nullptr);
    // Declared without a prefix, so the signature elements are written with plain names under this
    // default namespace.
    xmlNsPtr ns = xmlNewNs(sig, X(dsig), nullptr);
    xmlSetNs(sig, ns);
    xmlNodePtr si = xmlNewChild(sig, ns, X("SignedInfo"), nullptr);
    xmlNewProp(xmlNewChild(si, ns, X("CanonicalizationMethod"), nullptr), X("Algorithm"),
               X("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    xmlNewProp(xmlNewChild(si, ns, X("SignatureMethod"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"));
    xmlNodePtr ref = xmlNewChild(si, ns, X("Reference"), nullptr);
    // The reference is the Id as a fragment, "#CFe" followed by the 44 digits of the key.
    std::string uri = "#" + id;
    xmlNewProp(ref, X("URI"), X(uri.c_str()));
    xmlNodePtr tr = xmlNewChild(ref, ns, X("Transforms"), nullptr);
    xmlNewProp(xmlNewChild(tr, ns, X("Transform"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    xmlNewProp(xmlNewChild(tr, ns, X("Transform"), nullptr), X("Algorithm"),
               X("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    xmlNewProp(xmlNewChild(ref, ns, X("DigestMethod"), nullptr), X("Algorithm"),
               X("http://www.w3.org/2001/04/xmlenc#sha256"));
    xmlNewTextChild(ref, ns, X("DigestValue"), X(digest.c_str()));
    // SignedInfo is canonicalised only when complete and in its place in the tree, since the
    // signature covers the digest and the namespace it inherits from Signature.
    std::string value = SignBase64(k.chave.get(), Canonical(doc, si));
    xmlNewTextChild(sig, ns, X("SignatureValue"), X(value.c_str()));
    xmlNodePtr x509 = xmlNewChild(xmlNewChild(sig, ns, X("KeyInfo"), nullptr), ns, X("X509Data"), nullptr);
    xmlNewTextChild(x509, ns, X("X509Certificate"), X(CertificateBase64(k.certificado.get()).c_str()));
}

// ---------------------------------------------------------------- access key

int Modulo11(const std::string& digits)
{
    // Weights run 2 to 9 from the last digit leftwards and then start again. For "123" the sum is
    // 3*2 + 2*3 + 1*4 = 16, the remainder 5, and the check digit 11 - 5 = 6.
    int weight = 2, sum = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    int dv = 11 - sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    return dv >= 10 ? 0 : dv;
}

int RandomCode()
{
    unsigned int r = 0;
    // If the random generator fails the clock stands in, because the code has to vary between
    // coupons but a sale should not fail over it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
        r = static_cast<unsigned int>(std::time(nullptr));
    return static_cast<int>(r % 1000000);
}

struct TChave {
    std::string chave;  // the 44 digits
    // cNF and cDV are also inside chave. They are kept apart because the identification group
    // carries each in an element of its own.
    std::string cNF;
    int cDV = 0;
};

TChave MakeKey(const TConfig& c, const TMomento& m, const std::string& cnpjEmitente, long long numero)
{
    TChave k;
    // The random part makes two keys differ even when the number repeats after the sequence starts
    // again or after a state folder is replaced.
    k.cNF = ZeroPad(RandomCode(), 6);
    // The parts add up to 43 digits: 2 for the state, 4 for year and month, 14 for the CNPJ, 2 for
    // "59", 9 for the serial, 6 for the number and 6 for cNF. The check digit makes 44, so
    // cnpjEmitente must come in with exactly 14 digits.
    std::string base = ZeroPad(c.cUF, 2) + m.aamm + cnpjEmitente + "59" + c.numeroSerie + ZeroPad(numero, 6) + k.cNF;
    k.cDV = Modulo11(base);
    k.chave = base + std::to_string(k.cDV);
    return k;
}

// ---------------------------------------------------------------- CF-e

struct TEmissao {
    // Filled last by the two builders, since the document contains the QR-code signature that this
    // same record holds.
    std::string xml;
    std::string chave;  // 44 digits
    // Kept as text because exactly this text is signed for the QR code and returned in the reply.
    std::string total;  // "0.00"
    std::string cpfcnpj;
    std::string qrcode;
    std::string carimbo;  // YYYYMMDDhhmmss
    long long numero = 0;
};

// Reads an amount in cents. An optional element that is absent or empty counts as 0, and a
// negative one is refused. onde is only the path shown in the refusal.
long long Money(xmlNodePtr parent, const char* name, bool required, const std::string& onde)
{
    xmlNodePtr n = Child(parent, name);
    if (!n || Text(n).empty()) {
        if (required) throw Validacao("06", "Campo " + onde + "/" + name + " ausente.");
        return 0;
    }
    long long v;
    if (!ParseScaled(Text(n), 2, v) || v < 0) throw Validacao("06", "Campo " + onde + "/" + name + " inválido.");
    return v;
}

// Returns the value it checked, so a caller can check and store a field in one step.
std::string DigitsOnly(const std::string& s, size_t len, const std::string& campo)
{
    if (s.size() != len || !AllDigits(s)) throw Validacao("06", "Campo " + campo + " inválido.");
    return s;
}

// Rate applied to a base in cents: the rate text has `decimals` decimals
// and the result is base * rate / divisor, rounded.
void AddTaxValue(xmlNodePtr group, const char* baseName, long long baseCents, const char* rateName, int decimals,
                 long long divisor, const char* valueName, const char* after, long long& total)
{
    // Callers pass every group that could carry the tax, and those the item does not have arrive
    // as null and are skipped.
    if (!group) return;
    long long rate;
    // A group without a readable rate gets no value. That is the case of PISOutr or COFINSOutr
    // when they are given by quantity.
    if (!ParseScaled(ChildText(group, rateName), decimals, rate)) return;
    long long base = baseCents;
    // With a baseName the base comes from the group's own element, otherwise from baseCents. ICMS
    // uses the second way, with the item's net value as the base.
    if (baseName) {
        if (!ParseScaled(ChildText(group, baseName), 2, base)) return;
    }
    // ICMS of 18.00 percent reads as 1800, so on 10.00 it gives 1000 * 1800 / 10000 = 180, or
    // 1.80. PIS of 0.0165 is a fraction and reads as 165, so the same base gives 16.5 and rounds
    // to 17, or 0.17.
    long long v = MulDivRound(base, rate, divisor);
    RemoveChildren(group, valueName);
    xmlNodePtr node = xmlNewTextChild(group, nullptr, X(valueName), X(FormatCents(v).c_str()));
    // The new element was added at the end of its group, so it is moved to just after the rate.
    xmlNodePtr anchor = Child(group, after);
    if (anchor) {
        xmlUnlinkNode(node);
        xmlAddNextSibling(anchor, node);
    }
    total += v;
}

// ---------------------------------------------------------------- input layout

// The device checks the sale's input against its layout before it builds
// anything: every element it reads must be there with a value of the
// layout's form (an element present but empty is an error, not an absence),
// and the input's layout version must be the one the device reports. A
// refusal names the element, as the device's rejection does.

size_t Utf8Length(const std::string& s)
{
    // Counts every byte except UTF-8 continuation bytes, whose top bits are 10. "AÇÃO" has six
    // bytes and counts as four characters, so accents do not use up a field's length limit.
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

[[noreturn]] void Recusa(const std::string& campo, const std::string& motivo)
{
    // Not returning is part of the contract: callers use a pointer straight after the check that
    // would have refused it when null.
    throw Validacao("06", "Campo " + campo + " " + motivo + ".");
}

// A decimal "digits.digits" with the given number of decimals (a range
// when minDec < maxDec) and at most intDigits before the point.
bool DecimalForm(const std::string& s, int intDigits, int minDec, int maxDec)
{
    // With two decimals required "12.50" passes and "12" does not. "12." and ".5" fail because a
    // part is empty, and a sign fails because it is not a digit. This is stricter than
    // ParseScaled, which the calculation uses later.
    size_t dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (!AllDigits(ip) || static_cast<int>(ip.size()) > intDigits) return false;
    if (dot != std::string::npos && !AllDigits(fp)) return false;
    int dec = static_cast<int>(fp.size());
    return dec >= minDec && dec <= maxDec;
}

// The element when it is there (empty text refused), nullptr when absent.
xmlNodePtr Opcional(xmlNodePtr pai, const std::string& onde, const char* nome)
{
    // Null means the element is absent and there is nothing to check. One that is present but
    // blank is refused.
    xmlNodePtr n = Child(pai, nome);
    if (n && Text(n).empty()) Recusa(onde + "/" + nome, "vazio");
    return n;
}

xmlNodePtr Obrigatorio(xmlNodePtr pai, const std::string& onde, const char* nome)
{
    // Checks presence only, so it also serves for groups, whose content is examined by the caller.
    xmlNodePtr n = Child(pai, nome);
    if (!n) Recusa(onde + "/" + nome, "ausente");
    return n;
}

std::string TextoObrigatorio(xmlNodePtr pai, const std::string& onde, const char* nome)
{
    // Absence is refused inside Obrigatorio and blank text here, so the message says which of the
    // two it was.
    std::string t = Text(Obrigatorio(pai, onde, nome));
    if (t.empty()) Recusa(onde + "/" + nome, "vazio");
    return t;
}

void Digitos(const std::string& valor, const std::string& campo, std::initializer_list<size_t> tamanhos)
{
    // The length must equal one of those listed, they are not the ends of a range: {8, 12, 13, 14}
    // refuses nine digits.
    bool ok = AllDigits(valor) && std::find(tamanhos.begin(), tamanhos.end(), valor.size()) != tamanhos.end();
    if (!ok) Recusa(campo, "inválido");
}

void Tamanho(const std::string& valor, const std::string& campo, size_t minimo, size_t maximo)
{
    // Limits are in characters, not bytes, and both ends are included.
    size_t n = Utf8Length(valor);
    if (n < minimo || n > maximo) Recusa(campo, "com tamanho inválido");
}

void Decimal(const std::string& valor, const std::string& campo, int inteiros, int minDec, int maxDec)
{
    // inteiros is the most digits allowed before the point, and the last two arguments are the
    // fewest and the most after it.
    if (!DecimalForm(valor, inteiros, minDec, maxDec)) Recusa(campo, "inválido");
}

void DigitosOpcionais(xmlNodePtr pai, const std::string& onde, const char* nome, std::initializer_list<size_t> tamanhos)
{
    // An absent element passes. A blank one is refused by Opcional before its digits are looked
    // at.
    if (xmlNodePtr n = Opcional(pai, onde, nome)) Digitos(Text(n), onde + "/" + nome, tamanhos);
}

void ValorOpcional(xmlNodePtr pai, const std::string& onde, const char* nome)
{
    // The form of a money amount: up to 13 digits, a point and exactly two decimals, so "5" and
    // "5.0" are refused.
    if (xmlNodePtr n = Opcional(pai, onde, nome)) Decimal(Text(n), onde + "/" + nome, 13, 2, 2);
}

void Um(const std::string& valor, const std::string& campo, std::initializer_list<const char*> aceitos)
{
    // The comparison is exact, so "0" does not pass for "00" and lower case does not pass for
    // upper case.
    for (const char* a : aceitos)
        if (valor == a) return;
    Recusa(campo, "inválido");
}

// The one group of a tax that the input carries, among the names given.
xmlNodePtr GrupoUnico(xmlNodePtr pai, const std::string& onde, std::initializer_list<const char*> grupos,
                      std::string& nome)
{
    xmlNodePtr achado = nullptr;
    for (const char* g : grupos)
        if (xmlNodePtr n = Child(pai, g)) {
            // Two different groups are ambiguous and are refused, as is having none. nome returns
            // the name that was found, which decides the rules applied afterwards.
            if (achado) Recusa(onde, "com mais de um grupo");
            achado = n;
            nome = g;
        }
    if (!achado) Recusa(onde, "sem grupo");
    return achado;
}

void ValidaICMS(xmlNodePtr icms, const std::string& onde)
{
    std::string g;
    // The group's name in g selects which codes are accepted below, so a code that is valid in one
    // group is still refused in another.
    xmlNodePtr grupo = GrupoUnico(icms, onde, {"ICMS00", "ICMS40", "ICMSSN102", "ICMSSN900"}, g);
    std::string w = onde + "/" + g;
    Um(TextoObrigatorio(grupo, w, "Orig"), w + "/Orig", {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
    if (g == "ICMS00") Um(TextoObrigatorio(grupo, w, "CST"), w + "/CST", {"00", "20", "90"});
    if (g == "ICMS40") Um(TextoObrigatorio(grupo, w, "CST"), w + "/CST", {"40", "41", "50", "60"});
    if (g == "ICMSSN102") Um(TextoObrigatorio(grupo, w, "CSOSN"), w + "/CSOSN", {"102", "300", "400", "500"});
    if (g == "ICMSSN900") Um(TextoObrigatorio(grupo, w, "CSOSN"), w + "/CSOSN", {"900"});
    // Of the four groups these two carry a rate, and the others are accepted without one.
    if (g == "ICMS00" || g == "ICMSSN900") Decimal(TextoObrigatorio(grupo, w, "pICMS"), w + "/pICMS", 3, 2, 2);
}

// PIS or COFINS: prefix "PIS" or "COFINS", the rate element pPIS/pCOFINS.
void ValidaContribuicao(xmlNodePtr imposto, const std::string& onde, const std::string& tributo)
{
    std::string w = onde + "/" + tributo;
    xmlNodePtr grupoTributo = Obrigatorio(imposto, onde, tributo.c_str());
    // The names are kept in local strings because GrupoUnico receives pointers to their
    // characters, which must outlive the call.
    const std::string aliq = tributo + "Aliq", qtde = tributo + "Qtde", nt = tributo + "NT", sn = tributo + "SN",
                      outr = tributo + "Outr", taxa = "p" + tributo;
    std::string g;
    xmlNodePtr grupo =
        GrupoUnico(grupoTributo, w, {aliq.c_str(), qtde.c_str(), nt.c_str(), sn.c_str(), outr.c_str()}, g);
    std::string wg = w + "/" + g;
    std::string cst = TextoObrigatorio(grupo, wg, "CST");
    // The rate has one digit before the point and four after it because it is a fraction: 1.65
    // percent is written "0.0165".
    auto porAliquota = [&] {
        Decimal(TextoObrigatorio(grupo, wg, "vBC"), wg + "/vBC", 13, 2, 2);
        Decimal(TextoObrigatorio(grupo, wg, taxa.c_str()), wg + "/" + taxa, 1, 4, 4);
    };
    // Taxing by quantity needs both the quantity and the value per unit, each with four decimals.
    auto porQuantidade = [&] {
        Decimal(TextoObrigatorio(grupo, wg, "qBCProd"), wg + "/qBCProd", 12, 4, 4);
        Decimal(TextoObrigatorio(grupo, wg, "vAliqProd"), wg + "/vAliqProd", 11, 4, 4);
    };
    if (g == aliq) {
        Um(cst, wg + "/CST", {"01", "02", "05"});
        porAliquota();
    } else if (g == qtde) {
        Um(cst, wg + "/CST", {"03"});
        porQuantidade();
    } else if (g == nt) {
        Um(cst, wg + "/CST", {"04", "06", "07", "08", "09"});
    } else if (g == sn) {
        Um(cst, wg + "/CST", {"49"});
    } else {
        Um(cst, wg + "/CST", {"99"});
        // The remaining group accepts either way of taxing. One quantity element is enough to
        // choose that way, and then both become required.
        if (Child(grupo, "qBCProd") || Child(grupo, "vAliqProd")) porQuantidade();
        else
            porAliquota();
    }
}

void ValidaItem(xmlNodePtr det, int nItem)
{
    // Items are named by their position counted from 1, so a refusal reads for example
    // "det[3]/prod/CFOP inválido" and leads straight to the line at fault.
    const std::string onde = "det[" + std::to_string(nItem) + "]";
    xmlNodePtr prod = Obrigatorio(det, onde, "prod");
    const std::string p = onde + "/prod";
    Tamanho(TextoObrigatorio(prod, p, "cProd"), p + "/cProd", 1, 60);
    DigitosOpcionais(prod, p, "cEAN", {8, 12, 13, 14});
    Tamanho(TextoObrigatorio(prod, p, "xProd"), p + "/xProd", 1, 120);
    DigitosOpcionais(prod, p, "NCM", {2, 8});
    DigitosOpcionais(prod, p, "CEST", {7});
    Digitos(TextoObrigatorio(prod, p, "CFOP"), p + "/CFOP", {4});
    Tamanho(TextoObrigatorio(prod, p, "uCom"), p + "/uCom", 1, 6);
    // A quantity may be whole, "2", or have up to four decimals, "0.3500".
    Decimal(TextoObrigatorio(prod, p, "qCom"), p + "/qCom", 11, 0, 4);
    Decimal(TextoObrigatorio(prod, p, "vUnCom"), p + "/vUnCom", 9, 2, 3);
    // BuildSale uses this letter to choose how the item's value is brought to cents: "T" cuts and
    // "A" rounds.
    Um(TextoObrigatorio(prod, p, "indRegra"), p + "/indRegra", {"A", "T"});
    ValorOpcional(prod, p, "vDesc");
    ValorOpcional(prod, p, "vOutro");

    xmlNodePtr imposto = Obrigatorio(det, onde, "imposto");
    const std::string i = onde + "/imposto";
    ValorOpcional(imposto, i, "vItem12741");
    xmlNodePtr icms = Child(imposto, "ICMS"), issqn = Child(imposto, "ISSQN");
    // The double negation turns each pointer into true or false. Equal values mean that both
    // groups are there or neither is, and either case is refused.
    if (!!icms == !!issqn) Recusa(i, "deve ter o grupo ICMS ou o grupo ISSQN");
    if (icms) ValidaICMS(icms, i + "/ICMS");
    ValidaContribuicao(imposto, i, "PIS");
    ValidaContribuicao(imposto, i, "COFINS");
}

void ValidaEntradaVenda(xmlNodePtr inf, const TConfig& c)
{
    // The versions are compared as text, so "0.6" does not match "0.06". This comes first because
    // every other check assumes the device's own layout.
    const std::string versao = Attr(inf, "versaoDadosEnt");
    if (versao != c.versaoLayout)
        throw Validacao("06", "Versão do leiaute de entrada [" + versao + "] difere da versão do equipamento [" +
                                  c.versaoLayout + "].");

    // From here the groups are checked in a fixed order and the first fault ends the call, so one
    // refusal names one element.
    xmlNodePtr ide = Obrigatorio(inf, "infCFe", "ide");
    Digitos(TextoObrigatorio(ide, "ide", "CNPJ"), "ide/CNPJ", {14});
    Tamanho(TextoObrigatorio(ide, "ide", "signAC"), "ide/signAC", 1, 344);
    Digitos(TextoObrigatorio(ide, "ide", "numeroCaixa"), "ide/numeroCaixa", {3});

    xmlNodePtr emit = Obrigatorio(inf, "infCFe", "emit");
    Digitos(TextoObrigatorio(emit, "emit", "CNPJ"), "emit/CNPJ", {14});
    const std::string ie = TextoObrigatorio(emit, "emit", "IE");
    if (!AllDigits(ie) || ie.size() < 2 || ie.size() > 14) Recusa("emit/IE", "inválido");
    if (xmlNodePtr im = Opcional(emit, "emit", "IM")) Tamanho(Text(im), "emit/IM", 1, 15);
    DigitosOpcionais(emit, "emit", "cRegTribISSQN", {1});
    Um(TextoObrigatorio(emit, "emit", "indRatISSQN"), "emit/indRatISSQN", {"S", "N"});

    // The buyer's group may be absent, or present without a document, but it may not carry both
    // kinds.
    if (xmlNodePtr dest = Child(inf, "dest")) {
        xmlNodePtr cnpj = Opcional(dest, "dest", "CNPJ"), cpf = Opcional(dest, "dest", "CPF");
        if (cnpj && cpf) Recusa("dest", "com CNPJ e CPF");
        if (cnpj) Digitos(Text(cnpj), "dest/CNPJ", {14});
        if (cpf) Digitos(Text(cpf), "dest/CPF", {11});
        if (xmlNodePtr nome = Opcional(dest, "dest", "xNome")) Tamanho(Text(nome), "dest/xNome", 2, 60);
    }
    if (xmlNodePtr entrega = Child(inf, "entrega")) {
        Tamanho(TextoObrigatorio(entrega, "entrega", "xLgr"), "entrega/xLgr", 2, 60);
        Tamanho(TextoObrigatorio(entrega, "entrega", "nro"), "entrega/nro", 1, 60);
        if (xmlNodePtr cpl = Opcional(entrega, "entrega", "xCpl")) Tamanho(Text(cpl), "entrega/xCpl", 1, 60);
        Tamanho(TextoObrigatorio(entrega, "entrega", "xBairro"), "entrega/xBairro", 1, 60);
        Tamanho(TextoObrigatorio(entrega, "entrega", "xMun"), "entrega/xMun", 2, 60);
        const std::string uf = TextoObrigatorio(entrega, "entrega", "UF");
        if (uf.size() != 2 || !std::isupper(static_cast<unsigned char>(uf[0])) ||
            !std::isupper(static_cast<unsigned char>(uf[1])))
            Recusa("entrega/UF", "inválido");
    }

    std::vector<xmlNodePtr> dets = Children(inf, "det");
    // Only the upper limit is checked here. A sale without items passes this point and is refused
    // by BuildSale.
    if (dets.size() > 500) Recusa("det", "com mais de 500 itens");
    for (size_t n = 0; n < dets.size(); ++n) ValidaItem(dets[n], static_cast<int>(n + 1));

    xmlNodePtr total = Obrigatorio(inf, "infCFe", "total");
    if (xmlNodePtr da = Child(total, "DescAcrEntr")) {
        xmlNodePtr desc = Opcional(da, "total/DescAcrEntr", "vDescSubtot");
        xmlNodePtr acres = Opcional(da, "total/DescAcrEntr", "vAcresSubtot");
        // When the group is present it must have exactly one of the two, so the sale cannot carry
        // a discount and a surcharge on the subtotal at once.
        if (!!desc == !!acres) Recusa("total/DescAcrEntr", "deve ter o desconto ou o acréscimo");
        ValorOpcional(da, "total/DescAcrEntr", desc ? "vDescSubtot" : "vAcresSubtot");
    }
    ValorOpcional(total, "total", "vCFeLei12741");

    xmlNodePtr pgto = Obrigatorio(inf, "infCFe", "pgto");
    std::vector<xmlNodePtr> mps = Children(pgto, "MP");
    // As with the items, an empty list is left for BuildSale to refuse.
    if (mps.size() > 10) Recusa("pgto/MP", "com mais de 10 meios de pagamento");
    for (xmlNodePtr mp : mps) {
        Digitos(TextoObrigatorio(mp, "pgto/MP", "cMP"), "pgto/MP/cMP", {2});
        Decimal(TextoObrigatorio(mp, "pgto/MP", "vMP"), "pgto/MP/vMP", 13, 2, 2);
        DigitosOpcionais(mp, "pgto/MP", "cAdmC", {3});
    }

    if (xmlNodePtr adic = Child(inf, "infAdic"))
        if (xmlNodePtr cpl = Child(adic, "infCpl")) Tamanho(Text(cpl), "infAdic/infCpl", 0, 5000);
}

// Turns the input document into the device's CF-e: device fields in "ide",
// the issuer's registered data, item values, totals and change, then the
// signature. Refuses what a device refuses: missing groups, bad numbers, a
// payment short of the total.

// The coupon's record: key, stamp, number, the buyer's CNPJ or else CPF, and
// the QR-code signature over "key|stamp|total|CPF or CNPJ".
TEmissao NovaEmissao(const TChave& key, const TMomento& m, long long numero, const std::string& total, xmlNodePtr dest,
                     const TChaves& k)
{
    // xml is left empty for the caller, because the document can be finished only after the
    // QR-code signature made here is in it.
    TEmissao r;
    r.chave = key.chave;
    r.total = total;
    // dest may be null. Both lookups then give empty text, and a sale without an identified buyer
    // has an empty document number.
    r.cpfcnpj = ChildText(dest, "CNPJ");
    if (r.cpfcnpj.empty()) r.cpfcnpj = ChildText(dest, "CPF");
    r.carimbo = m.Carimbo();
    r.numero = numero;
    // Without a buyer's document the signed text still ends in its last "|". The total must be the
    // final one, so a sale calls this only after its items have been added up.
    r.qrcode = SignBase64(k.chave.get(), r.chave + "|" + r.carimbo + "|" + r.total + "|" + r.cpfcnpj);
    return r;
}

// The device's part of the identification group, in the layout's order; the
// cancellation carries no environment.
void PreencheIdeDoEquipamento(xmlNodePtr ide, const TConfig& c, const TChave& key, const TMomento& m, long long numero,
                              const std::string& swCNPJ, const std::string& signAC, const std::string& qrcode,
                              const std::string& caixa, bool comAmbiente)
{
    // SetChild adds at the end, so the order of these calls is the order of the elements in the
    // XML. The group must come in empty, and both callers see to that.
    SetChild(ide, "cUF", ZeroPad(c.cUF, 2));
    SetChild(ide, "cNF", key.cNF);
    SetChild(ide, "mod", "59");
    SetChild(ide, "nserieSAT", c.numeroSerie);
    SetChild(ide, "nCFe", ZeroPad(numero, 6));
    SetChild(ide, "dEmi", m.data);
    SetChild(ide, "hEmi", m.hora);
    SetChild(ide, "cDV", std::to_string(key.cDV));
    if (comAmbiente) SetChild(ide, "tpAmb", std::to_string(c.tpAmb));
    SetChild(ide, "CNPJ", swCNPJ);
    SetChild(ide, "signAC", signAC);
    SetChild(ide, "assinaturaQRCODE", qrcode);
    SetChild(ide, "numeroCaixa", caixa);
}

// The basic software's version as the CF-e carries it: six digits
// ("010000"), where the status reply shows it with dots ("01.00.00").
std::string VersaoSBDoCFe(const std::string& versao)
{
    // "01.00.00" gives "010000". A short version is filled with zeros on the right, so "1.2" gives
    // "120000", and a long one is cut to six digits.
    std::string digitos;
    for (char ch : versao)
        if (std::isdigit(static_cast<unsigned char>(ch))) digitos += ch;
    if (digitos.size() < 6) digitos.append(6 - digitos.size(), '0');
    return digitos.substr(0, 6);
}

// Changes doc in place and returns the record of the coupon. It neither reads nor writes the
// state: the caller chooses the number and decides whether it is used up, which lets the
// end-to-end test share this code.
TEmissao BuildSale(xmlDocPtr doc, const TConfig& c, long long numero, const TChaves& k)
{
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!Named(root, "CFe")) throw Validacao("06", "Elemento CFe ausente.");
    xmlNodePtr inf = Child(root, "infCFe");
    if (!inf) throw Validacao("06", "Grupo infCFe ausente.");
    // The whole input is checked before the tree is touched, so most refusals come before any
    // change.
    ValidaEntradaVenda(inf, c);
    // A signature that came with the input would not match the coupon built here, so it goes
    // before the new one is added.
    RemoveChildren(root, "Signature");
    xmlNodePtr ide = Child(inf, "ide"), emit = Child(inf, "emit"), total = Child(inf, "total"),
               pgto = Child(inf, "pgto");
    if (!ide) throw Validacao("06", "Grupo ide ausente.");
    if (!emit) throw Validacao("06", "Grupo emit ausente.");
    if (!total) throw Validacao("06", "Grupo total ausente.");
    if (!pgto) throw Validacao("06", "Grupo pgto ausente.");
    std::vector<xmlNodePtr> dets = Children(inf, "det");
    if (dets.empty()) throw Validacao("06", "CF-e sem itens.");

    // These values are copied out now because the nodes they come from are freed when the
    // identification group is rebuilt further down.
    std::string swCNPJ = DigitsOnly(ChildText(ide, "CNPJ"), 14, "ide/CNPJ");
    std::string signAC = ChildText(ide, "signAC");
    if (signAC.empty()) throw Validacao("06", "Campo ide/signAC ausente.");
    std::string caixa = DigitsOnly(ChildText(ide, "numeroCaixa"), 3, "ide/numeroCaixa");
    std::string emitCNPJ = DigitsOnly(ChildText(emit, "CNPJ"), 14, "emit/CNPJ");
    if (ChildText(emit, "IE").empty()) throw Validacao("06", "Campo emit/IE ausente.");

    // One moment serves the access key, the QR-code text and the emission fields, which have to
    // agree with each other.
    TMomento m = Agora();
    TChave key = MakeKey(c, m, emitCNPJ, numero);

    // Items: gross value by the rounding rule, discounts and charges, and
    // the share of a subtotal discount or surcharge, spread by item value
    // with the remainder on the last item so that the shares add up.
    struct TItem {
        // prod and imposto point into the document and own nothing. base is the item's value after
        // its own discount and charge, before its share of the subtotal's.
        xmlNodePtr prod, imposto;
        long long vProd, vDesc, vOutro, base;
    };
    std::vector<TItem> itens;
    long long somaBase = 0, somaProd = 0, somaDesc = 0, somaOutro = 0;
    int nItem = 0;
    for (xmlNodePtr det : dets) {
        ++nItem;
        std::string onde = "det[" + std::to_string(nItem) + "]/prod";
        xmlNodePtr prod = Child(det, "prod");
        if (!prod) throw Validacao("06", "Grupo " + onde + " ausente.");
        // q is in ten-thousandths of a unit and v in cents, so the whole calculation is in
        // integers.
        long long q, v;
        if (!ParseScaled(ChildText(prod, "qCom"), 4, q) || q <= 0)
            throw Validacao("06", "Campo " + onde + "/qCom inválido.");
        if (!ParseScaled(ChildText(prod, "vUnCom"), 2, v) || v < 0)
            throw Validacao("06", "Campo " + onde + "/vUnCom inválido.");
        // For 1.5 units at 3.33 the product is 15000 * 333 = 4995000. Rule "T" cuts it to 499
        // cents, or 4.99, and the other rule rounds it to 500, or 5.00.
        __int128 p = static_cast<__int128>(q) * v;  // in 10^-6
        long long vProd =
            ChildText(prod, "indRegra") == "T" ? static_cast<long long>(p / 10000) : MulDivRound(q, v, 10000);
        long long vDesc = Money(prod, "vDesc", false, onde), vOutro = Money(prod, "vOutro", false, onde);
        // This keeps the item's base from going below zero, and so the sum that the subtotal
        // shares are divided by.
        if (vDesc > vProd + vOutro)
            throw Validacao("06", "Desconto maior que o valor do item " + std::to_string(nItem) + ".");
        itens.push_back({prod, Child(det, "imposto"), vProd, vDesc, vOutro, vProd - vDesc + vOutro});
        // Items are numbered again from 1 in document order, whatever numbers the input gave them.
        xmlSetProp(det, X("nItem"), X(std::to_string(nItem).c_str()));
        somaBase += vProd - vDesc + vOutro;
        somaProd += vProd;
        somaDesc += vDesc;
        somaOutro += vOutro;
    }
    xmlNodePtr descAcr = Child(total, "DescAcrEntr");
    long long descSub = descAcr ? Money(descAcr, "vDescSubtot", false, "total/DescAcrEntr") : 0;
    long long acresSub = descAcr ? Money(descAcr, "vAcresSubtot", false, "total/DescAcrEntr") : 0;
    // The discount is compared with the sum of the net items, after their own discounts and
    // charges, because that is the amount it is taken from.
    if (descSub > somaBase) throw Validacao("06", "Desconto sobre o subtotal maior que o subtotal.");
    // The shares below are divided by somaBase, so a zero sum with something to spread has to be
    // refused first.
    if ((descSub || acresSub) && somaBase == 0) throw Validacao("06", "Subtotal zerado com desconto ou acréscimo.");

    long long vCFe = 0, vICMS = 0, vPIS = 0, vCOFINS = 0, ratDescDado = 0, ratAcrDado = 0;
    for (size_t i = 0; i < itens.size(); ++i) {
        TItem& it = itens[i];
        bool ultimo = i + 1 == itens.size();
        // A discount of 1.00 over three items of 10.00 gives 100 * 1000 / 3000 = 33 cents to the
        // first two and the remaining 34 to the last.
        long long ratDesc = descSub ? (ultimo ? descSub - ratDescDado : MulDivRound(descSub, it.base, somaBase)) : 0;
        long long ratAcr = acresSub ? (ultimo ? acresSub - ratAcrDado : MulDivRound(acresSub, it.base, somaBase)) : 0;
        ratDesc = std::min(ratDesc, it.base);
        ratDescDado += ratDesc;
        ratAcrDado += ratAcr;
        long long vItem = it.base - ratDesc + ratAcr;
        // The total is added up from the items' final values, not worked out separately, so the
        // two agree to the cent.
        vCFe += vItem;
        SetChild(it.prod, "vProd", FormatCents(it.vProd));
        SetChild(it.prod, "vItem", FormatCents(vItem));
        // Shares that came with the input are removed even when this sale has none, since only the
        // values worked out here may appear.
        RemoveChildren(it.prod, "vRatDesc");
        RemoveChildren(it.prod, "vRatAcr");
        if (ratDesc) SetChild(it.prod, "vRatDesc", FormatCents(ratDesc));
        if (ratAcr) SetChild(it.prod, "vRatAcr", FormatCents(ratAcr));
        // The values just set were added at the end of the group, so the layout's order has to be
        // restored.
        Reorder(it.prod, {"cProd", "cEAN", "xProd", "NCM", "CEST", "CFOP", "uCom", "qCom", "vUnCom", "vProd",
                          "indRegra", "vDesc", "vOutro", "vItem", "vRatDesc", "vRatAcr", "obsFiscoDet"});
        if (it.imposto) {
            xmlNodePtr icms = Child(it.imposto, "ICMS");
            // ICMS is worked out on the item's final value, after its share of the subtotal
            // discount or surcharge. The input supplies only the rate.
            AddTaxValue(Child(icms, "ICMS00"), nullptr, vItem, "pICMS", 2, 10000, "vICMS", "pICMS", vICMS);
            xmlNodePtr pis = Child(it.imposto, "PIS"), cofins = Child(it.imposto, "COFINS");
            // For PIS and COFINS the base is the vBC given in the input. The item has at most one
            // of the groups tried here, so the calls for the others do nothing.
            AddTaxValue(Child(pis, "PISAliq"), "vBC", 0, "pPIS", 4, 10000, "vPIS", "pPIS", vPIS);
            AddTaxValue(Child(pis, "PISOutr"), "vBC", 0, "pPIS", 4, 10000, "vPIS", "pPIS", vPIS);
            AddTaxValue(Child(cofins, "COFINSAliq"), "vBC", 0, "pCOFINS", 4, 10000, "vCOFINS", "pCOFINS", vCOFINS);
            AddTaxValue(Child(cofins, "COFINSOutr"), "vBC", 0, "pCOFINS", 4, 10000, "vCOFINS", "pCOFINS", vCOFINS);
        }
    }

    // Payment: at least one, covering the total; the change is the rest.
    std::vector<xmlNodePtr> mps = Children(pgto, "MP");
    if (mps.empty()) throw Validacao("06", "CF-e sem meio de pagamento.");
    long long pago = 0;
    for (xmlNodePtr mp : mps) {
        if (ChildText(mp, "cMP").empty()) throw Validacao("06", "Campo pgto/MP/cMP ausente.");
        // vMP is required, so a payment without an amount is refused and does not count as zero.
        pago += Money(mp, "vMP", true, "pgto/MP");
    }
    // Compared in cents with the total worked out here. A total written in the input plays no
    // part.
    if (pago < vCFe) throw Validacao("06", "Total dos pagamentos menor que o total do CF-e.");
    // The change is written even when it is zero: 50.00 paid for 47.30 gives "2.70", and an exact
    // payment gives "0.00".
    SetChild(pgto, "vTroco", FormatCents(pago - vCFe));
    Reorder(pgto, {"MP", "vTroco"});

    // Totals that came with the input are dropped and the group is built again from this sale's
    // own sums.
    RemoveChildren(total, "ICMSTot");
    xmlNodePtr tot = xmlNewChild(total, nullptr, X("ICMSTot"), nullptr);
    SetChild(tot, "vICMS", FormatCents(vICMS));
    SetChild(tot, "vProd", FormatCents(somaProd));
    SetChild(tot, "vDesc", FormatCents(somaDesc));
    SetChild(tot, "vPIS", FormatCents(vPIS));
    SetChild(tot, "vCOFINS", FormatCents(vCOFINS));
    SetChild(tot, "vPISST", "0.00");
    SetChild(tot, "vCOFINSST", "0.00");
    SetChild(tot, "vOutro", FormatCents(somaOutro));
    SetChild(total, "vCFe", FormatCents(vCFe));
    Reorder(total, {"ICMSTot", "vCFe", "DescAcrEntr", "vCFeLei12741"});

    // Issuer: the registered data of the device's taxpayer.
    if (ChildText(emit, "xNome").empty()) SetChild(emit, "xNome", c.emitNome);
    // Like the name above, this fills in only what the input left blank, so an issuer's data given
    // by the program is kept.
    if (ChildText(emit, "xFant").empty()) SetChild(emit, "xFant", c.emitFantasia);
    // The address is filled in as a whole and only when the group is absent. One that came with
    // the input is not completed element by element.
    if (!Child(emit, "enderEmit")) {
        xmlNodePtr e = xmlNewChild(emit, nullptr, X("enderEmit"), nullptr);
        SetChild(e, "xLgr", c.emitLogradouro);
        SetChild(e, "nro", c.emitNumero);
        SetChild(e, "xBairro", c.emitBairro);
        SetChild(e, "xMun", c.emitMunicipio);
        SetChild(e, "CEP", c.emitCEP);
    }
    if (ChildText(emit, "cRegTrib").empty()) SetChild(emit, "cRegTrib", c.cRegTrib);
    Reorder(emit, {"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM", "cRegTrib", "cRegTribISSQN", "indRatISSQN"});

    xmlNodePtr dest = Child(inf, "dest");
    // Called at this point because the QR code signs the final total, and because its signature
    // has to be ready before the identification group is filled.
    TEmissao r = NovaEmissao(key, m, numero, FormatCents(vCFe), dest, k);

    // Empties the group completely, so the device's elements come out in the layout's order and
    // nothing else from the input remains. The next pointer is read before the node is freed.
    for (xmlNodePtr n = ide->children; n;) {
        xmlNodePtr next = n->next;
        xmlUnlinkNode(n);
        xmlFreeNode(n);
        n = next;
    }
    PreencheIdeDoEquipamento(ide, c, key, m, numero, swCNPJ, signAC, r.qrcode, caixa, true);

    std::string versaoEnt = Attr(inf, "versaoDadosEnt");
    xmlSetProp(inf, X("versao"), X((versaoEnt.empty() ? c.versaoLayout : versaoEnt).c_str()));
    xmlSetProp(inf, X("versaoSB"), X(VersaoSBDoCFe(c.versaoSB).c_str()));
    // The key with "CFe" in front is what the signature refers to and what the program later
    // passes to cancel this sale.
    xmlSetProp(inf, X("Id"), X(("CFe" + r.chave).c_str()));
    // The last change inside infCFe. From the next step on it is covered by the digest.
    Reorder(inf, {"ide", "emit", "dest", "entrega", "det", "total", "pgto", "infAdic"});

    SignDocument(doc, k);
    r.xml = Serialize(doc);
    return r;
}

// Builds a new document from two sources: the stored sale gives the issuer, the buyer and the
// total, while the request gives only the software house's CNPJ, its signature and the till
// number.
TEmissao BuildCancellation(xmlDocPtr venda, xmlNodePtr pedido, const TConfig& c, long long numero, const TChaves& k)
{
    xmlNodePtr vinf = Child(xmlDocGetRootElement(venda), "infCFe");
    xmlNodePtr vide = Child(vinf, "ide"), vemit = Child(vinf, "emit"), vdest = Child(vinf, "dest"),
               vtotal = Child(vinf, "total");
    xmlNodePtr pide = Child(pedido, "ide");
    std::string swCNPJ = ChildText(pide, "CNPJ");
    if (swCNPJ.size() != 14 || !AllDigits(swCNPJ)) throw Validacao("07", "Campo ide/CNPJ inválido.");
    std::string signAC = ChildText(pide, "signAC");
    if (signAC.empty()) throw Validacao("07", "Campo ide/signAC ausente.");
    std::string caixa = ChildText(pide, "numeroCaixa");
    // Checked directly and not with DigitsOnly, because that one refuses with the sale's code and
    // a cancellation needs 07007.
    if (caixa.size() != 3 || !AllDigits(caixa)) throw Validacao("07", "Campo ide/numeroCaixa inválido.");

    TMomento m = Agora();
    std::string emitCNPJ = ChildText(vemit, "CNPJ");
    // A cancellation is a coupon in its own right, with its own key, number and random code. The
    // key of the cancelled sale goes into chCanc.
    TChave key = MakeKey(c, m, emitCNPJ, numero);

    // The total is copied as text from the sale, so the cancellation shows and signs exactly the
    // same amount.
    TEmissao r = NovaEmissao(key, m, numero, ChildText(vtotal, "vCFe"), vdest, k);

    TDoc doc(xmlNewDoc(X("1.0")));
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, X("CFeCanc"), nullptr);
    // Once attached, the root belongs to the document and is freed with it if a later step
    // refuses.
    xmlDocSetRootElement(doc.get(), root);
    xmlNodePtr inf = xmlNewChild(root, nullptr, X("infCFe"), nullptr);
    std::string versao = Attr(vinf, "versao");
    xmlSetProp(inf, X("versao"), X((versao.empty() ? c.versaoLayout : versao).c_str()));
    xmlSetProp(inf, X("Id"), X(("CFe" + r.chave).c_str()));
    xmlSetProp(inf, X("chCanc"), X(Attr(vinf, "Id").c_str()));
    // The sale's own emission date and time, then the cancellation's.
    SetChild(inf, "dEmi", ChildText(vide, "dEmi"));
    SetChild(inf, "hEmi", ChildText(vide, "hEmi"));
    xmlNodePtr ide = xmlNewChild(inf, nullptr, X("ide"), nullptr);
    // The last argument leaves the environment out. The group was created empty just above, as the
    // function requires.
    PreencheIdeDoEquipamento(ide, c, key, m, numero, swCNPJ, signAC, r.qrcode, caixa, false);
    if (vemit) {
        // A cancellation's issuer is the sale's without its tax-regime
        // elements, which the cancellation layout does not have.
        xmlNodePtr emit = xmlDocCopyNode(vemit, doc.get(), 1);
        // Works on the deep copy, so the sale's own tree stays as it was read.
        for (const char* nome : {"cRegTrib", "cRegTribISSQN", "indRatISSQN"}) RemoveChildren(emit, nome);
        xmlAddChild(inf, emit);
    }
    // The buyer's group is written even when the sale had no buyer, and is then empty.
    xmlNodePtr dest = xmlNewChild(inf, nullptr, X("dest"), nullptr);
    if (!ChildText(vdest, "CNPJ").empty()) SetChild(dest, "CNPJ", ChildText(vdest, "CNPJ"));
    if (!ChildText(vdest, "CPF").empty()) SetChild(dest, "CPF", ChildText(vdest, "CPF"));
    xmlNodePtr total = xmlNewChild(inf, nullptr, X("total"), nullptr);
    SetChild(total, "vCFe", r.total);
    SignDocument(doc.get(), k);
    r.xml = Serialize(doc.get());
    return r;
}

// ---------------------------------------------------------------- calls

std::mutex gLock;
// Each call replaces this text, so a pointer returned earlier stops being valid at the next call,
// and the program has to copy what it wants to keep.
std::string gReply;  // the buffer handed to the caller

// ---------------------------------------------------------------- sessions

// Each session's reply lives in the state folder (a file per session under
// "sessoes/"), so that ConsultarNumeroSessao answers after the program, or
// the machine, was restarted. The reply of a sale or cancellation is part of
// the state write itself (UltimaSessao/UltimaResposta); when the next one
// comes, the previous one moves to its own file first.
constexpr size_t kSessoesGuardadas = 1000;

std::string PastaSessoes(const TConfig& c) { return (fs::path(c.pastaEstado) / "sessoes").string(); }
// Session 123456 is kept in "123456.txt". Using a number again overwrites the earlier reply, so
// the file holds the latest one for that session.
std::string ArquivoSessao(const TConfig& c, long long sessao)
{
    return (fs::path(PastaSessoes(c)) / (std::to_string(sessao) + ".txt")).string();
}

// Only the oldest files beyond the kept number go, now and then.
void PodarSessoes(const TConfig& c)
{
    // Counts writes in this process, so the folder is listed only at every hundredth one. It needs
    // no lock of its own because Answer holds gLock whenever this runs.
    static int gravacoes = 0;
    if (++gravacoes % 100 != 0) return;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> arquivos;
    for (const auto& e : fs::directory_iterator(PastaSessoes(c), ec))
        arquivos.emplace_back(e.last_write_time(ec), e.path());
    if (arquivos.size() <= kSessoesGuardadas) return;
    std::sort(arquivos.begin(), arquivos.end());
    // The list is sorted from oldest to newest. With 1003 files the condition holds for i = 0, 1
    // and 2, which leaves the newest 1000.
    for (size_t i = 0; i + kSessoesGuardadas < arquivos.size(); ++i) fs::remove(arquivos[i].second, ec);
}

// A reply that changes no state: losing it in a crash costs nothing, so it
// is renamed into place without waiting for the disk.
void GuardarSessao(const TConfig& c, long long sessao, const std::string& reply)
{
    std::error_code ec;
    fs::create_directories(PastaSessoes(c), ec);
    const std::string destino = ArquivoSessao(c, sessao);
    const std::string tmp = destino + ".tmp";
    {
        // The inner block closes the stream, and so hands its last bytes to the system, before the
        // file is renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << reply;
        if (!f) return;
    }
    if (std::rename(tmp.c_str(), destino.c_str()) != 0) ::unlink(tmp.c_str());
    PodarSessoes(c);
}

// Before the state takes a new last session, the previous one keeps its
// reply in its own file.
void ArquivarUltimaSessao(const TConfig& c, const TEstado& e)
{
    // Runs while e still holds the earlier session, so the callers must call it before they put
    // the new one in. A device without a sale has -1 here and nothing is archived.
    if (e.ultimaSessao >= 0 && !e.ultimaResposta.empty()) GuardarSessao(c, e.ultimaSessao, e.ultimaResposta);
}

// Empty when the device never had that session.
std::string RespostaDaSessao(const TConfig& c, long long sessao)
{
    TEstado e = LoadState(c);
    // The state is asked first because the last coupon's reply is saved there together with the
    // counter, while its separate file may not have survived a crash.
    if (e.ultimaSessao == sessao && !e.ultimaResposta.empty()) return e.ultimaResposta;
    std::string reply;
    if (ReadFile(ArquivoSessao(c, sessao), reply)) return reply;
    return {};
}

void RememberSession(const TConfig& c, int sessao, const std::string& reply) { GuardarSessao(c, sessao, reply); }

// One line per call for ExtrairLogs; never the activation code.
void AppendLog(const TConfig& c, const char* funcao, int sessao, const std::string& codigo)
{
    std::error_code ec;
    fs::create_directories(c.pastaEstado, ec);
    // Opened for each line and closed again at once. If it cannot be opened the line is lost and
    // the call goes on, since the log must not make a sale fail.
    std::ofstream f(LogFile(c), std::ios::app | std::ios::binary);
    if (f) f << Agora().Carimbo() << " " << funcao << " sessao " << sessao << " resultado " << codigo << "\n";
}

std::string Sessao(int s) { return std::to_string(s); }

// session|EEEEE|CCCC|mensagem|cod|mensagemSEFAZ — the sale and cancellation form.
std::string ErrorReply6(int sessao, const ERecusa& e)
{
    // In this form and in the five-field one the result code is the second field, which is where
    // Answer reads it for the log.
    return JoinFields({Sessao(sessao), e.codigo, e.cccc, e.mensagem, "", ""});
}
// session|EEEEE|mensagem|cod|mensagemSEFAZ — every other function.
std::string ErrorReply5(int sessao, const ERecusa& e)
{
    return JoinFields({Sessao(sessao), e.codigo, e.mensagem, "", ""});
}

// Describes one exported function to Answer: its name for the settings and the log, its code
// prefix, the shape of its errors, and where its reply carries Base64.
struct TChamada {
    const char* funcao;
    const char* prefixo;  // the function's result-code prefix ("06" for the sale)
    bool seisCampos;      // error replies with the warning field (sale, cancellation)
    int campoBase64;      // 1-based field holding Base64 content, 0 = none
};

// Runs one call: the configured delay and forced code first, then the work,
// then the configured damage to the reply. Nothing escapes as an exception:
// the caller is C code.
template <class F>
const char* Answer(const TChamada& ch, int sessao, F&& work)
{
    // Held for the whole call, the delay included. It protects the reply buffer and the sequence
    // of reading the state, issuing a coupon and saving the state, so two threads cannot take the
    // same number.
    std::lock_guard<std::mutex> guard(gLock);
    std::string reply;
    std::string fn = Lower(ch.funcao);
    TConfig c;
    try {
        // Reading the settings may throw, for instance when the working directory is gone. The
        // call then goes on with the built-in values.
        c = LoadConfig();
    } catch (...) {
        c = TConfig();
    }
    try {
        int ms = c.atraso;
        // The function's own delay replaces the general one and is not added to it, so 0 here
        // turns the wait off for a single function.
        if (c.atrasoFuncao.count(fn)) ms = c.atrasoFuncao[fn];
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        auto forced = c.codigoForcado.find(fn);
        // Forcing the success code, "06000" for a sale, means running the real work, since success
        // needs a real coupon in the reply.
        if (forced != c.codigoForcado.end() && forced->second != std::string(ch.prefixo) + "000") {
            // A forced code skips the work altogether, so no coupon is issued and the counter does
            // not move.
            ERecusa e{forced->second, MensagemPadrao(forced->second)};
            reply = ch.seisCampos ? ErrorReply6(sessao, e) : ErrorReply5(sessao, e);
        } else {
            reply = work(c);
        }
    } catch (const ERecusa& e) {
        ERecusa r = e;
        // The helper that raised this did not know which function was running. Here the prefix
        // gives the general error, such as 06099, and the helper's text follows the standard
        // message.
        if (r.codigo.empty()) {
            r.codigo = std::string(ch.prefixo) + "099";
            r.mensagem = MensagemPadrao(r.codigo) + " " + e.mensagem;
        }
        reply = ch.seisCampos ? ErrorReply6(sessao, r) : ErrorReply5(sessao, r);
    } catch (const std::exception& e) {
        ERecusa r{std::string(ch.prefixo) + "099", MensagemPadrao(std::string(ch.prefixo) + "099") + " " + e.what()};
        reply = ch.seisCampos ? ErrorReply6(sessao, r) : ErrorReply5(sessao, r);
    } catch (...) {
        ERecusa r{std::string(ch.prefixo) + "099", MensagemPadrao(std::string(ch.prefixo) + "099")};
        reply = ch.seisCampos ? ErrorReply6(sessao, r) : ErrorReply5(sessao, r);
    }

    try {
        std::vector<std::string> f = SplitFields(reply);
        // Only the function, the session and the result code are passed on, before any configured
        // damage, so the log shows what really happened.
        if (f.size() >= 2) AppendLog(c, ch.funcao, sessao, f[1]);
        // The reply is stored whole, before it is damaged below, so a program that received a
        // broken or empty answer can still recover the real one by its session. The query itself
        // is left out, or it would store another session's reply under its own number.
        if (std::strcmp(ch.funcao, "ConsultarNumeroSessao") != 0) RememberSession(c, sessao, reply);
        // The field number counts from 1. Error replies are shorter than that position, so they
        // pass unchanged, as do functions declared with 0.
        if (ch.campoBase64 > 0 && static_cast<int>(f.size()) >= ch.campoBase64 && !f[ch.campoBase64 - 1].empty()) {
            std::string& b64 = f[ch.campoBase64 - 1];
            if (c.xmlInvalido.count(fn)) {
                std::string raw(b64.size(), '\0');
                int n =
                    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                    reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
                // Half of the decoded document with "<<" added is encoded again, so the field is
                // valid Base64 whose content is not well-formed XML. That reaches the program's
                // XML check and not its Base64 check.
                raw.resize(n > 0 ? static_cast<size_t>(n) / 2 : 0);
                b64 = EncodeBase64(raw + "<<");
            }
            // "#", "*" and "!" are outside the Base64 alphabet, so a strict decoder has to refuse
            // the field. Coming after the XML damage, this one prevails when both are configured.
            if (c.base64Invalido.count(fn)) b64 = "#" + b64.substr(0, b64.size() / 2) + "*!";
            reply = JoinFields(f);
        }
        if (c.poucosCampos.count(fn)) {
            f = SplitFields(reply);
            // At most the first three fields stay: the session, the code and the one after it. The
            // min keeps resize from adding fields to a shorter reply.
            f.resize(std::min<size_t>(f.size(), 3));
            reply = JoinFields(f);
        }
        // Comes last, so an empty reply wins over the other kinds of damage when several are
        // configured.
        if (c.respostaVazia.count(fn)) reply.clear();
    } catch (...) {
    }
    // The text moves into the global buffer because the local one ends with this call while the
    // caller still reads the pointer.
    gReply = reply;
    return gReply.c_str();
}

// A null code compares as empty text, so it does not match unless the two are equal in that form.
// The comparison is exact, without trimming.
bool CodeMatches(const TConfig& c, const char* code) { return Str(code) == c.codigoAtivacao; }

void RequireCode(const TConfig& c, const char* code, const char* prefixo)
{
    if (!CodeMatches(c, code)) {
        // The code is the function's prefix followed by 001, for example 07001 for a cancellation,
        // and the message table has an entry for each prefix used.
        std::string cod = std::string(prefixo) + "001";
        throw ERecusa{cod, MensagemPadrao(cod)};
    }
}

std::string StatusReply(int sessao, const TConfig& c)
{
    TEstado e = LoadState(c);
    // May create the key pair if this is the first call that needs it, because the reply shows the
    // certificate's dates.
    TChaves k = LoadKeys(c);
    // Gives the date as YYYYMMDD, or empty text when it cannot be converted, so that the field
    // keeps its place in the reply.
    auto asn1Date = [](const ASN1_TIME* t) {
        std::tm tm{};
        if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return std::string();
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
        return std::string(buf);
    };
    std::string agora = Agora().Carimbo();
    // The 28 fields are known to the program by position alone, so none may be left out or moved.
    // A new device has empty keys and an empty emission time, and those fields stay in place. The
    // network and battery values are fixed.
    std::vector<std::string> f = {
        Sessao(sessao),
        "10000",
        MensagemPadrao("10000"),
        "",
        "",
        c.numeroSerie,
        "DHCP",
        "192.168.000.100",
        "00:1A:2B:3C:4D:5E",
        "255.255.255.000",
        "192.168.000.001",
        "192.168.000.001",
        "008.008.008.008",
        "CONECTADO",
        "ALTO",
        "1000.00",
        "10.00",
        agora,
        c.versaoSB,
        c.versaoLayout,
        e.ultimaChave,
        e.primeiraChave,
        e.ultimaChave,
        e.ultimaEmissao,
        agora,
        asn1Date(X509_get0_notBefore(k.certificado.get())),
        asn1Date(X509_get0_notAfter(k.certificado.get())),
        c.estadoOperacao,
    };
    return JoinFields(f);
}

// Order matters here: the code and size are checked first, then the coupon is built, then the
// state is changed in memory, and only after both files are written does the success reply go
// back.
std::string SaleReply(int sessao, const char* codigo, const char* dados, const TConfig& c)
{
    RequireCode(c, codigo, "06");
    std::string xml = Str(dados);
    // 1500 * 1024 is 1536000 bytes. Testing this before parsing spares the work of building a tree
    // for a document that would be refused anyway.
    if (xml.size() > 1500 * 1024) throw ERecusa{"06005", MensagemPadrao("06005")};
    TDoc doc = ParseInput(xml, "06");
    TEstado e = LoadState(c);
    TChaves k = LoadKeys(c);
    TEmissao r = BuildSale(doc.get(), c, NextNumber(e), k);
    // The coupon is kept before the counter moves: a sale whose state could
    // not be written is reported as a failure, never as issued.
    std::error_code ec;
    fs::create_directories(c.pastaEstado, ec);
    e.numeroCFe = r.numero;
    // Set once, by the first sale in this state folder, and left alone after that. The status
    // reply shows it as the oldest coupon held.
    if (e.primeiraChave.empty()) e.primeiraChave = r.chave;
    e.ultimaChave = r.chave;
    e.ultimaEmissao = r.carimbo;
    e.chaveVenda = r.chave;
    // A new sale takes the place of the previous one as the sale that can be cancelled, whether or
    // not that one was.
    e.vendaCancelada = false;
    // The XML is the seventh field, which is the position EnviarDadosVenda gives to Answer. The
    // two have to change together.
    std::string reply = JoinFields({Sessao(sessao), "06000", "0000", MensagemPadrao("06000"), "", "",
                                    EncodeBase64(r.xml), r.carimbo, "CFe" + r.chave, r.total, r.cpfcnpj, r.qrcode});
    // Must come before the next two lines, which overwrite the session and reply that it moves to
    // their own file.
    ArquivarUltimaSessao(c, e);
    e.ultimaSessao = sessao;
    e.ultimaResposta = reply;
    if (!WriteFileAtomic(LastSaleFile(c), r.xml) || !SaveState(c, e))
        throw ERecusa{"06099", MensagemPadrao("06099") + " Falha ao gravar o estado do equipamento."};
    return reply;
}

std::string CancelReply(int sessao, const char* codigo, const char* chave, const char* dados, const TConfig& c)
{
    RequireCode(c, codigo, "07");
    TEstado e = LoadState(c);
    std::string pedida = Str(chave);
    // Only the last sale can be cancelled, only once, and the key must come with its "CFe" prefix
    // exactly as the sale's reply gave it.
    if (e.chaveVenda.empty() || e.vendaCancelada || pedida != "CFe" + e.chaveVenda)
        throw ERecusa{"07002", MensagemPadrao("07002")};
    TDoc pedido = ParseInput(Str(dados), "07");
    xmlNodePtr root = xmlDocGetRootElement(pedido.get());
    if (!Named(root, "CFeCanc")) throw Validacao("07", "Elemento CFeCanc ausente.");
    xmlNodePtr inf = Child(root, "infCFe");
    if (!inf) throw Validacao("07", "Grupo infCFe ausente.");
    // The request names the sale twice, in the argument and in the document, and both must agree
    // before anything is issued.
    if (Attr(inf, "chCanc") != pedida) throw Validacao("07", "chCanc difere da chave informada.");
    std::string vendaXml;
    // The sale is read back from the copy kept when it was issued, so a cancellation works even
    // after the program was restarted. Without that copy there is nothing to cancel.
    if (!ReadFile(LastSaleFile(c), vendaXml)) throw ERecusa{"07002", MensagemPadrao("07002")};
    TDoc venda(xmlReadMemory(vendaXml.data(), static_cast<int>(vendaXml.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!venda) throw ERecusa{"07099", MensagemPadrao("07099")};
    TChaves k = LoadKeys(c);
    // The number comes from the same sequence as the sales: after sale 41 the cancellation is 42
    // and the next sale 43.
    TEmissao r = BuildCancellation(venda.get(), inf, c, NextNumber(e), k);
    e.numeroCFe = r.numero;
    e.ultimaChave = r.chave;
    e.ultimaEmissao = r.carimbo;
    // chaveVenda stays as it was, and this flag alone makes a second cancellation of the same sale
    // fail with 07002.
    e.vendaCancelada = true;
    std::string reply = JoinFields({Sessao(sessao), "07000", "0000", MensagemPadrao("07000"), "", "",
                                    EncodeBase64(r.xml), r.carimbo, "CFe" + r.chave, r.total, r.cpfcnpj, r.qrcode});
    // Usually this moves the sale's own reply to a session file, since the cancellation is about
    // to take its place in the state.
    ArquivarUltimaSessao(c, e);
    e.ultimaSessao = sessao;
    e.ultimaResposta = reply;
    // On failure the saved state still has the sale as not cancelled, so the program may try
    // again.
    if (!SaveState(c, e)) throw ERecusa{"07099", MensagemPadrao("07099") + " Falha ao gravar o estado do equipamento."};
    return reply;
}

std::string EndToEndReply(int sessao, const char* codigo, const char* dados, const TConfig& c)
{
    RequireCode(c, codigo, "09");
    TDoc doc;
    try {
        // Validated with the sale's prefix, because Validacao has no code for this function. The
        // catch below turns the refusal into 09099 and keeps its explanation.
        doc = ParseInput(Str(dados), "06");
    } catch (const ERecusa& e) {
        throw ERecusa{"09099", MensagemPadrao("09099") + " " + e.mensagem};
    }
    TEstado e = LoadState(c);
    TChaves k = LoadKeys(c);
    // A test coupon: built and signed like a sale, but it takes no number
    // from the sequence and cannot be cancelled.
    TEmissao r;
    try {
        // Uses the number the next sale would get without saving it, so a real sale afterwards
        // still receives that number.
        r = BuildSale(doc.get(), c, NextNumber(e), k);
    } catch (const ERecusa& x) {
        throw ERecusa{"09099", MensagemPadrao("09099") + " " + x.mensagem};
    }
    // Without the warning field of a sale's reply the XML is one place earlier, in field 6, as
    // TesteFimAFim declares to Answer.
    return JoinFields({Sessao(sessao), "09000", MensagemPadrao("09000"), "", "", EncodeBase64(r.xml), r.carimbo,
                       ZeroPad(r.numero, 6), "CFe" + r.chave});
}

}  // namespace

// ---------------------------------------------------------------- exported functions

SATSIM_EXPORT const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    // The lambda may refer to the arguments because Answer runs it before returning. Nothing is
    // kept from them beyond the call except the copies in the state and the reply.
    return Answer({"EnviarDadosVenda", "06", true, 7}, numeroSessao,
                  [&](const TConfig& c) { return SaleReply(numeroSessao, codigoDeAtivacao, dadosVenda, c); });
}

SATSIM_EXPORT const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                              const char* dadosCancelamento)
{
    // Declared in the same form as the sale: six-field errors and the XML in field 7.
    return Answer({"CancelarUltimaVenda", "07", true, 7}, numeroSessao, [&](const TConfig& c) {
        return CancelReply(numeroSessao, codigoDeAtivacao, chave, dadosCancelamento, c);
    });
}

SATSIM_EXPORT const char* ConsultarSAT(int numeroSessao)
{
    // The one function that takes no activation code, so a program can use it to find out whether
    // the device answers at all.
    return Answer({"ConsultarSAT", "08", false, 0}, numeroSessao, [&](const TConfig&) {
        return JoinFields({Sessao(numeroSessao), "08000", MensagemPadrao("08000"), "", ""});
    });
}

SATSIM_EXPORT const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    return Answer({"TesteFimAFim", "09", false, 6}, numeroSessao,
                  [&](const TConfig& c) { return EndToEndReply(numeroSessao, codigoDeAtivacao, dadosVenda, c); });
}

SATSIM_EXPORT const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao)
{
    // A wrong code is refused with 10001 before the state or the keys are read, so such a call
    // creates no key files.
    return Answer({"ConsultarStatusOperacional", "10", false, 0}, numeroSessao, [&](const TConfig& c) {
        RequireCode(c, codigoDeAtivacao, "10");
        return StatusReply(numeroSessao, c);
    });
}

SATSIM_EXPORT const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao)
{
    return Answer({"ConsultarNumeroSessao", "11", false, 0}, numeroSessao, [&](const TConfig& c) {
        RequireCode(c, codigoDeAtivacao, "11");
        // The stored reply is returned unchanged, so its first field is the session asked about
        // and not the number of this query.
        std::string reply = RespostaDaSessao(c, cNumeroDeSessao);
        // An unknown session is an error reply and not an empty one, so the program can tell it
        // from a device that did not answer.
        if (reply.empty()) throw ERecusa{"11003", MensagemPadrao("11003")};
        return reply;
    });
}

SATSIM_EXPORT const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao)
{
    return Answer({"ExtrairLogs", "15", false, 6}, numeroSessao, [&](const TConfig& c) {
        RequireCode(c, codigoDeAtivacao, "15");
        std::string log;
        // With no log file yet, log simply stays empty and the reply holds only the line added
        // below.
        ReadFile(LogFile(c), log);
        // Answer writes this call to the file only after the work is done, so its line is added
        // here for the extract to include the extraction itself.
        log += Agora().Carimbo() + " ExtrairLogs sessao " + std::to_string(numeroSessao) + "\n";
        return JoinFields({Sessao(numeroSessao), "15000", MensagemPadrao("15000"), "", "", EncodeBase64(log)});
    });
}

SATSIM_EXPORT const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    return Answer({"AtualizarSoftwareSAT", "14", false, 0}, numeroSessao, [&](const TConfig& c) {
        RequireCode(c, codigoDeAtivacao, "14");
        // Nothing is installed or changed: a correct code is enough for the success reply, and the
        // version shown in the status stays the configured one.
        return JoinFields({Sessao(numeroSessao), "14000", MensagemPadrao("14000"), "", ""});
    });
}
