#include "tools/tabelaservicos/uTabelaServicos.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "nfe/webservices/ZUZuDFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

struct TSecao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> chaves;
    void Por(const std::string& chave, const std::string& valor)
    {
        for (auto& kv : chaves)
            if (SameText(kv.first, chave)) {
                kv.second = valor;
                return;
            }
        chaves.emplace_back(chave, valor);
    }
};

struct TServico {
    std::string nome, versao, url;
};

// (state, "P"/"H") -> the services of the public table, in its order.
using TServicos = std::map<std::pair<std::string, std::string>, std::vector<TServico>>;

const char* const kEstados[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"};

// Names of the public table -> keys of ours; services ours does not carry
// map to nothing.
std::string ChaveDoServico(const std::string& nome)
{
    static const std::map<std::string, std::string> mapa = {
        {"NfeDistribuicaoDFe", "NFeDistribuicaoDFe"},
        {"CscNFCe", "AdministrarCSCNFCe"},
        {"RecepcaoEPEC", "EventoEPEC"},
        {"NfeConsultaDest", ""},
        {"EPECStatusServico", ""},
        {"NfeConsultaQR", ""},
    };
    const auto it = mapa.find(nome);
    return it == mapa.end() ? nome : it->second;
}

TServicos LerServicos(const std::string& arquivo)
{
    const std::string texto = ReadFileBytes(arquivo);
    xmlDoc* doc = xmlReadMemory(texto.data(), int(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) throw Exception("Tabela inválida: " + arquivo);
    TServicos r;
    for (xmlNode* uf = xmlDocGetRootElement(doc)->children; uf; uf = uf->next) {
        if (uf->type != XML_ELEMENT_NODE) continue;
        std::string sigla;
        for (xmlNode* n = uf->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "sigla")) {
                xmlChar* c = xmlNodeGetContent(n);
                sigla = Trim(reinterpret_cast<const char*>(c));
                xmlFree(c);
            }
        for (xmlNode* amb = uf->children; amb; amb = amb->next) {
            if (amb->type != XML_ELEMENT_NODE) continue;
            std::string letra;
            if (xmlStrEqual(amb->name, BAD_CAST "producao")) letra = "P";
            if (xmlStrEqual(amb->name, BAD_CAST "homologacao")) letra = "H";
            if (letra.empty()) continue;
            auto& lista = r[{sigla, letra}];
            for (xmlNode* s = amb->children; s; s = s->next) {
                if (s->type != XML_ELEMENT_NODE) continue;
                xmlChar* v = xmlGetProp(s, BAD_CAST "version");
                xmlChar* c = xmlNodeGetContent(s);
                lista.push_back({reinterpret_cast<const char*>(s->name), v ? reinterpret_cast<const char*>(v) : "",
                                 Trim(reinterpret_cast<const char*>(c))});
                xmlFree(v);
                xmlFree(c);
            }
        }
    }
    xmlFreeDoc(doc);
    return r;
}

// The data's authorisers name the contingency ones without the hyphen.
std::string SecaoDoAutorizador(const std::string& a)
{
    if (a == "SVCAN") return "SVC-AN";
    if (a == "SVCRS") return "SVC-RS";
    return a;
}
std::string AutorizadorDaSecao(const std::string& s)
{
    if (s == "SVC-AN") return "SVCAN";
    if (s == "SVC-RS") return "SVCRS";
    return s;
}

void PorServicos(TSecao& secao, const std::vector<TServico>& servicos)
{
    for (const TServico& s : servicos) {
        const std::string chave = ChaveDoServico(s.nome);
        if (chave.empty() || s.url.empty()) continue;
        secao.Por(chave + "_" + s.versao, s.url);
    }
}

std::string Banner(const std::string& titulo)
{
    const std::string linha(60, ';');
    return linha + "\r\n;" + std::string(20, ' ') + titulo + "\r\n" + linha + "\r\n\r\n";
}

std::string Escrever(const std::vector<TSecao>& secoes, size_t inicioNFCe)
{
    std::string r = Banner("ENDERECOS DA NFe");
    for (size_t i = 0; i < secoes.size(); ++i) {
        if (i == inicioNFCe) r += Banner("ENDERECOS DA NFCe");
        r += "[" + secoes[i].nome + "]\r\n";
        for (const auto& kv : secoes[i].chaves) r += kv.first + "=" + kv.second + "\r\n";
        r += "\r\n";
    }
    return r;
}

std::vector<std::string> Linhas(const std::string& texto)
{
    std::vector<std::string> r;
    std::string l;
    for (char c : texto) {
        if (c == '\n') {
            r.push_back(l);
            l.clear();
        } else if (c != '\r') {
            l += c;
        }
    }
    if (!l.empty()) r.push_back(l);
    return r;
}

// Every NFC-e state resolves, itself or through "Usar", the services the
// issuer calls, in both environments; the national distribution is there.
void Conferir(const std::string& tabela)
{
    TZUZuDFe dfe;
    dfe.Configuracoes().WebServices().ResourceName = "ZUZuNFeServicos";
    dfe.Configuracoes().WebServices().SetParams(Linhas(tabela));
    struct TExigido {
        const char* modelo;
        const char* servico;
        double versao;
    };
    const TExigido nfce[] = {{"NFCe", "NfeAutorizacao", 4.00},       {"NFCe", "NfeRetAutorizacao", 4.00},
                             {"NFCe", "NfeConsultaProtocolo", 4.00}, {"NFCe", "RecepcaoEvento", 4.00},
                             {"NFCe", "NfeInutilizacao", 4.00},      {"NFCe", "URL-QRCode", 2.00},
                             {"NFCe", "URL-ConsultaNFCe", 2.00}};
    auto exigir = [&](const TExigido& e, const std::string& uf, TZUZuTipoAmbiente amb) {
        const std::string secao = std::string(e.modelo) + "_" + uf + "_" + (amb == taHomologacao ? "H" : "P");
        const std::string chave = std::string(e.servico) + "_" + dfe.VersaoSchemaDoubleToString(e.versao);
        std::string url;
        try {
            double v = e.versao;
            url = dfe.LerServicoDeParams(e.modelo, uf, amb, e.servico, v);
        } catch (const Exception& ex) {
            throw Exception("Sessão \"" + secao + "\": chave \"" + chave + "\" não resolvida (" + ex.Message() + ")");
        }
        if (url.empty()) throw Exception("Sessão \"" + secao + "\": chave \"" + chave + "\" vazia");
    };
    for (TZUZuTipoAmbiente amb : {taProducao, taHomologacao}) {
        for (const char* uf : kEstados)
            for (const TExigido& e : nfce) exigir(e, uf, amb);
        exigir({"NFe", "NFeDistribuicaoDFe", 1.01}, "AN", amb);
    }
}

}  // namespace

std::string GerarTabelaServicos(const std::string& APastaDados, const std::string& AArquivoSuplemento)
{
    const std::string pasta = IncludeTrailingPathDelimiter(APastaDados);
    const TServicos nfe = LerServicos(pasta + "wsnfe_4.00_mod55.xml");
    const TServicos nfce = LerServicos(pasta + "wsnfe_4.00_mod65.xml");
    const nlohmann::json autorizadores = nlohmann::json::parse(ReadFileBytes(pasta + "autorizadores.json"));
    const nlohmann::json consulta = nlohmann::json::parse(ReadFileBytes(pasta + "uri_consulta_nfce.json"));

    std::vector<TSecao> secoes;
    const char* const letras[] = {"P", "H"};

    std::vector<std::string> nfeSecoes(std::begin(kEstados), std::end(kEstados));
    for (const char* s : {"SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"}) nfeSecoes.push_back(s);
    for (const std::string& uf : nfeSecoes)
        for (const char* e : letras) {
            TSecao s{"NFe_" + uf + "_" + e, {}};
            const std::string chaveAut = AutorizadorDaSecao(uf);
            const std::string aut =
                autorizadores["55"].contains(chaveAut) ? autorizadores["55"][chaveAut].get<std::string>() : chaveAut;
            if (aut != chaveAut) s.Por("Usar", "NFe_" + SecaoDoAutorizador(aut) + "_" + e);
            if (auto it = nfe.find({chaveAut, e}); it != nfe.end() && aut == chaveAut) PorServicos(s, it->second);
            secoes.push_back(s);
        }

    const size_t inicioNFCe = secoes.size();
    std::vector<std::string> nfceSecoes(std::begin(kEstados), std::end(kEstados));
    nfceSecoes.push_back("SVAN");
    nfceSecoes.push_back("SVRS");
    for (const std::string& uf : nfceSecoes)
        for (const char* e : letras) {
            TSecao s{"NFCe_" + uf + "_" + e, {}};
            if (uf == "SVAN") {
                secoes.push_back(s);  // no state uses it for NFC-e
                continue;
            }
            const std::string aut = autorizadores["65"].contains(uf) ? autorizadores["65"][uf].get<std::string>() : uf;
            if (aut != uf) s.Por("Usar", "NFCe_" + aut + "_" + e);
            const auto it = nfce.find({uf, e});
            if (it != nfce.end() && aut == uf) PorServicos(s, it->second);
            if (uf != "SVRS") {
                // The QR-code and consultation keys are bare; MG's layout-2
                // addresses are versioned. The data's 200/300 name QR-code
                // layouts, not key versions.
                const std::string sufixo = uf == "MG" ? "_2.00" : "";
                std::string qr;
                if (it != nfce.end())
                    for (const TServico& sv : it->second)
                        if (sv.nome == "NfeConsultaQR") qr = sv.url;
                const std::string amb = std::string(e) == "P" ? "1" : "2";
                const std::string url =
                    consulta[amb].contains(uf) ? consulta[amb][uf].get<std::string>() : std::string();
                if (!qr.empty()) s.Por("URL-QRCode" + sufixo, qr);
                if (!url.empty()) s.Por("URL-ConsultaNFCe" + sufixo, url);
            }
            secoes.push_back(s);
        }

    // The supplement: keys of generated sections, then whole new sections.
    TIniParams suplemento;
    suplemento.SetStrings(Linhas(ReadFileBytes(AArquivoSuplemento)));
    for (const std::string& nome : suplemento.ReadSections()) {
        TSecao* alvo = nullptr;
        for (TSecao& s : secoes)
            if (SameText(s.nome, nome)) alvo = &s;
        if (!alvo) {
            secoes.push_back({nome, {}});
            alvo = &secoes.back();
        }
        for (const std::string& chave : suplemento.ReadSection(nome))
            alvo->Por(chave, suplemento.ReadString(nome, chave));
    }

    const std::string tabela = Escrever(secoes, inicioNFCe);
    Conferir(tabela);
    return tabela;
}

std::string TabelaComoFonte(const std::string& ATabela)
{
    std::string r = "// The built-in endpoint table of the NF-e services, made by\n"
                    "// tools/tabelaservicos from the tax authorities' public tables and the\n"
                    "// supplement beside the tool. Do not edit: run the tool again.\n\n"
                    "extern const char* const kTabelaZUZuNFeServicos;\n"
                    "const char* const kTabelaZUZuNFeServicos =\n";
    // One literal per line, with the CR LF of the table written out.
    for (const std::string& linha : Linhas(ATabela)) {
        std::string escapada;
        for (char c : linha) {
            if (c == '"' || c == '\\') escapada += '\\';
            escapada += c;
        }
        r += "    \"" + escapada + "\\r\\n\"\n";
    }
    r += "    ;\n";
    return r;
}
