/*
 * Resolves which address, namespaces and layout version serve a service, and supplies the
 * settings, file writing and error handling around that. Inicializar builds the settings first and
 * feeds the SSL facade from them. A lookup through LerServicoDeParams loads the endpoint table on
 * first use, follows its redirections from section to section, and then lets the XSD files present
 * adjust the version. The parsed table and the list of schema files are kept between calls, and
 * versions travel as in/out parameters that come back changed. Failures are thrown, some after a
 * log handler has had the chance to absorb them.
 */
#include "nfe/webservices/ZUZuDFe.h"

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <algorithm>
#include <cstdio>

// The built-in endpoint table (ZUZuNFeServicos.Tabela.cpp, made by the
// table tool).
extern const char* const kTabelaZUZuNFeServicos;

std::string LerRecursoRCDATA(const std::string& ANome)
{
    if (SameText(ANome, "ZUZuNFeServicos")) return kTabelaZUZuNFeServicos;
    return {};
}

// -------------------------------------------------------------- the table

void TIniParams::SetStrings(const std::vector<std::string>& linhas)
{
    // Replaces whatever an earlier call parsed, so pointers obtained from Achar before this are
    // invalid.
    FSecoes.clear();
    TSecao* atual = nullptr;
    for (const std::string& bruta : linhas) {
        const std::string linha = Trim(bruta);
        if (linha.empty() || linha[0] == ';') continue;
        if (linha.front() == '[' && linha.back() == ']') {
            const std::string nome = Trim(linha.substr(1, linha.size() - 2));
            atual = nullptr;
            // A header that appears twice reopens the first section, so its keys are merged. The
            // pointer into the vector is taken again after push_back because growth may move the
            // sections.
            for (TSecao& s : FSecoes)
                if (SameText(s.nome, nome)) atual = &s;
            if (!atual) {
                FSecoes.push_back({nome, {}});
                atual = &FSecoes.back();
            }
            continue;
        }
        // Keys ahead of the first header belong to no section and are dropped.
        if (!atual) continue;
        const size_t igual = linha.find('=');
        if (igual == std::string::npos) continue;
        const std::string chave = Trim(linha.substr(0, igual));
        const std::string valor = Trim(linha.substr(igual + 1));
        // A repeated key takes the last value but keeps its first position in file order.
        bool trocou = false;
        for (auto& kv : atual->chaves)
            if (SameText(kv.first, chave)) {
                kv.second = valor;
                trocou = true;
            }
        if (!trocou) atual->chaves.emplace_back(chave, valor);
    }
}

// The pointer returned stays good until the next SetStrings; null means there is no such section.
const TIniParams::TSecao* TIniParams::Achar(const std::string& secao) const
{
    for (const TSecao& s : FSecoes)
        if (SameText(s.nome, secao)) return &s;
    return nullptr;
}

bool TIniParams::SectionExists(const std::string& secao) const { return Achar(secao) != nullptr; }

std::string TIniParams::ReadString(const std::string& secao, const std::string& chave, const std::string& def) const
{
    // The default covers an absent section or key; a key present with an empty value returns the
    // empty text, not the default.
    if (const TSecao* s = Achar(secao))
        for (const auto& kv : s->chaves)
            if (SameText(kv.first, chave)) return kv.second;
    return def;
}

std::vector<std::string> TIniParams::ReadSection(const std::string& secao) const
{
    std::vector<std::string> r;
    if (const TSecao* s = Achar(secao))
        for (const auto& kv : s->chaves) r.push_back(kv.first);
    return r;
}

std::vector<std::string> TIniParams::ReadSections() const
{
    std::vector<std::string> r;
    for (const TSecao& s : FSecoes) r.push_back(s.nome);
    return r;
}

// ---------------------------------------------------------- construction

TZUZuDFe::TZUZuDFe(bool AInicializar)
{
    // Virtual calls made during this constructor reach the versions of this class, not a
    // descendant's. A descendant overriding CreateConfiguracoes or GetNameSpaceURI therefore
    // passes false and calls Inicializar itself; until then the settings and the SSL facade are
    // null and their accessors must not be used.
    if (AInicializar) Inicializar();
}

TZUZuDFe::~TZUZuDFe()
{
    // Released in the reverse of the order in which Inicializar creates them.
    FSSL.reset();
    FConfiguracoes.reset();
}

std::unique_ptr<TConfiguracoes> TZUZuDFe::CreateConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

void TZUZuDFe::Inicializar()
{
    SeparadorVersaoSchema = "_v";
    // The settings must exist before the block below, which copies their values into the SSL
    // facade.
    FConfiguracoes = CreateConfiguracoes();
    FSSL = std::make_unique<TDFeSSL>();
    FListaDeSchemas.clear();
    FPathSchemas.clear();

    TCertificadosConf& cert = FConfiguracoes->Certificados();
    TWebServicesConf& ws = FConfiguracoes->WebServices();
    TGeralConf& geral = FConfiguracoes->Geral();
    FSSL->SetURLPFX(cert.URLPFX());
    FSSL->SetArquivoPFX(cert.ArquivoPFX());
    FSSL->SetDadosPFX(cert.DadosPFX());
    FSSL->NameSpaceURI = GetNameSpaceURI();
    FSSL->SetNumeroSerie(cert.NumeroSerie());
    FSSL->SetSenha(cert.Senha());
    FSSL->ProxyHost = ws.ProxyHost();
    FSSL->ProxyPass = ws.ProxyPass();
    FSSL->ProxyPort = ws.ProxyPort();
    FSSL->ProxyUser = ws.ProxyUser();
    FSSL->TimeOut = ws.TimeOut();
    FSSL->TimeOutPorThread = ws.TimeOutPorThread();
    FSSL->SetSSLCryptLib(geral.SSLCryptLib());
    FSSL->SetSSLHttpLib(geral.SSLHttpLib());
    FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());

    // Handlers assigned to these events before Inicializar runs are lost, so they have to be set
    // afterwards.
    OnGerarLog = nullptr;
    OnTransmit = nullptr;
    OnTransmitError = nullptr;
    OnTransmitted = nullptr;
    // Makes the next lookup parse the table again from the new settings.
    FIniParamsCarregado = false;
}

// ---------------------------------------------------------------- errors

bool TZUZuDFe::FazerLog(const std::string& Msg)
{
    // Stays false when there is no handler or the message is empty, which callers take as "not
    // handled" and raise.
    bool tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, tratado);
    return tratado;
}

void TZUZuDFe::GerarException(const std::string& Msg, const std::exception* E)
{
    // Context and cause are joined on two lines, as in "Erro ao salvar." followed by the text of
    // E; with an empty Msg the cause stands alone.
    std::string mensagem = Msg;
    if (E) {
        const std::string deE = E->what();
        mensagem = Msg.empty() ? deE : Msg + "\r\n" + deE;
    }
    const bool tratado = FazerLog("ERRO: " + mensagem);
    // Returns normally when the handler marked the failure as handled, so a caller needs a result
    // of its own to give back after this call.
    if (!tratado) throw EZUZuDFeException(mensagem);
}

// ----------------------------------------------------------------- files

bool TZUZuDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8)
{
    // False comes back just when the log handler absorbed the failure; otherwise an exception
    // leaves the method. An EZUZuDFeException is rethrown as it is, while other standard
    // exceptions are wrapped by GerarException under "Erro ao salvar.".
    try {
        const std::string nome = ExtractFileName(NomeArquivo);
        if (Trim(nome).empty()) throw EZUZuDFeException("Nome de arquivo não informado");
        // The folder comes from the file name itself, then from aPath, then from the configured
        // PathSalvar; the first that is not empty wins.
        std::string pasta = ExtractFilePath(NomeArquivo);
        if (pasta.empty()) pasta = aPath;
        if (pasta.empty()) pasta = FConfiguracoes->Arquivos().PathSalvar();
        pasta = IncludeTrailingPathDelimiter(pasta);

        std::string conteudo = StringReplace(ConteudoXML, "<-><->", "");
        // The declaration is looked for in the first 50 characters, ignoring case, and "utf-8" has
        // to come after "encoding", so the same word further into the document does not count.
        const std::string inicio = LowerCase(conteudo.substr(0, 50));
        const size_t enc = inicio.find("encoding");
        const bool declaraUTF8 = enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
        if (!declaraUTF8) {
            if (!ConteudoEhUTF8) {
                // Texts are UTF-8 in memory: only the declaration changes.
                const size_t a = conteudo.find("<?");
                // With no "<?" the npos is carried into b and nothing is cut. Otherwise `<?xml
                // version="1.0" encoding="ISO-8859-1"?><a/>` is reduced to `<a/>` before the new
                // declaration goes in front.
                const size_t b = a == std::string::npos ? a : conteudo.find("?>", a);
                if (b != std::string::npos) conteudo = conteudo.substr(0, a) + conteudo.substr(b + 2);
            }
            conteudo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo;
        }
        if (!ForceDirectories(pasta)) throw Exception("Não foi possível criar a pasta " + pasta);
        WriteFileBytes(pasta + nome, conteudo);
        return true;
    } catch (const EZUZuDFeException& e) {
        if (FazerLog("ERRO: " + e.Message())) return false;
        throw;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

// ----------------------------------------------------------- table lookup

void TZUZuDFe::LerParamsIni(bool ApenasSeNaoLido)
{
    // With true, a table already parsed is kept. With false it is parsed again, but from the lines
    // the settings already hold; LerParams runs just when those are empty.
    if (ApenasSeNaoLido && FIniParamsCarregado) return;
    TWebServicesConf& ws = FConfiguracoes->WebServices();
    if (ws.Params().empty()) ws.LerParams();
    FIniParams.SetStrings(ws.Params());
    FIniParamsCarregado = true;
}

// Versao goes in as the highest version wanted and comes out as the version of the key used, or 0
// when the lookup fell back to the bare service name. An empty result means this section has no
// address for the service.
std::string TZUZuDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                              double& Versao)
{
    LerParamsIni(true);
    // Versao is left untouched on this path, unlike a failed search inside an existing section,
    // which sets it to 0.
    if (!FIniParams.SectionExists(NomeSessao)) return {};
    const std::string base = UpperCase(NomeServico + "_");
    const std::string exata = base + VersaoSchemaDoubleToString(Versao);
    double achada = 0;
    std::string chaveAchada;
    if (Versao > 0 && !FIniParams.ReadString(NomeSessao, exata).empty()) {
        achada = Versao;
        chaveAchada = exata;
    } else {
        // Takes the highest version not above the one wanted: asked for 4.00 with keys for 2.00
        // and 3.10, it settles on 3.10. The small tolerance absorbs rounding in the parsed
        // numbers, and a suffix without a readable version gives 0 and is passed over.
        for (const std::string& chave : FIniParams.ReadSection(NomeSessao)) {
            const std::string u = UpperCase(chave);
            if (u.compare(0, base.size(), base) != 0) continue;
            const double v = VersaoSchemaStringToDouble(u.substr(base.size()));
            if (v > achada && v <= Versao + 1e-9) {
                achada = v;
                chaveAchada = chave;
            }
        }
    }
    Versao = achada;
    if (achada > 0) return FIniParams.ReadString(NomeSessao, chaveAchada);
    return FIniParams.ReadString(NomeSessao, NomeServico);
}

std::string TZUZuDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao)
{
    return LerServicoChaveDeParams(NomeSessao, NomeServico, Versao);
}

std::string TZUZuDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                         TZUZuTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                                         std::string& Servico, std::string& SoapAction)
{
    if (ModeloDFe.empty()) throw EZUZuDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty()) throw EZUZuDFeException("UF não pode ser vazia");
    const std::string tabela = FConfiguracoes->WebServices().ResourceName;
    std::string sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taHomologacao ? "H" : "P");

    double versaoTrabalho = Versao;
    std::string url;
    auto procurar = [&] {
        // Each attempt starts again from the caller's version, because a failed lookup has
        // overwritten the working copy with 0.
        versaoTrabalho = Versao;
        url = LerServicoChaveDeParams(sessao, NomeServico, versaoTrabalho);
        // The namespace lookups get a copy, so they are asked for the version that matched the
        // address without altering it.
        double v = versaoTrabalho;
        const std::string wsdl = FIniParams.ReadString(sessao, "WSDL");
        Servico = wsdl.empty() ? std::string() : LerDeParams(wsdl, NomeServico, v);
        v = versaoTrabalho;
        const std::string soap = FIniParams.ReadString(sessao, "SoapAction");
        SoapAction = soap.empty() ? std::string() : LerDeParams(soap, NomeServico, v);
    };
    procurar();
    std::string visitadas;
    // Each section lacking the address hands over to the one named in "Usar". Visited names
    // accumulate, so a chain A, B, A ends in an exception instead of looping for ever.
    while (url.empty()) {
        if (visitadas.find(sessao) != std::string::npos)
            throw EZUZuDFeException("Redirecionamento circular detectado: Sessão \"" + sessao + "\" no arquivo \"" +
                                    tabela + "\"");
        visitadas += ";" + sessao;
        if (!FIniParams.SectionExists(sessao))
            throw EZUZuDFeException("Sessão \"" + sessao + "\", não encontrada no arquivo \"" + tabela + "\"");
        const std::string usar = FIniParams.ReadString(sessao, "Usar");
        if (usar.empty())
            throw EZUZuDFeException("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" + sessao +
                                    "\" no arquivo \"" + tabela + "\"");
        sessao = usar;
        procurar();
    }

    // The schema search starts from the version the caller asked for, not from the table's. Asked
    // for 4.00, with a table key for 3.10 and a 4.00 schema present, Versao ends as 4.00. It is
    // unchanged if neither source gives a version.
    const std::string schema = NomeServicoToNomeSchema(NomeServico);
    if (!schema.empty()) {
        double v = Versao;
        AchaArquivoSchema(schema, v);
        if (v > 0) versaoTrabalho = v;
    }
    if (versaoTrabalho > 0) Versao = versaoTrabalho;
    return url;
}

std::string TZUZuDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                         TZUZuTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao)
{
    std::string servico, soap;
    return LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, servico, soap);
}

double TZUZuDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF, double VersaoBase,
                                   const std::string& NomeServico, TZUZuTipoAmbiente TipoAmbiente)
{
    // The address is discarded here, but the lookup still has to succeed: a missing section or
    // service raises.
    double v = VersaoBase;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v);
    return v;
}

std::string TZUZuDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF, double VersaoBase,
                                     const std::string& NomeServico, TZUZuTipoAmbiente TipoAmbiente)
{
    // The adjusted version is dropped; a caller that needs it uses LerVersaoDeParams with the same
    // arguments.
    double v = VersaoBase;
    return LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v);
}

// --------------------------------------------------------------- schemas

std::string TZUZuDFe::ExtrairVersaoNomeArquivoSchema(const std::string& NomeArquivo)
{
    // "nfe_v4.00.xsd" gives "4.00"; a name without the separator gives an empty text, which later
    // reads as version 0.
    const std::string nome = ExtractFileName(NomeArquivo);
    const size_t p = nome.find(SeparadorVersaoSchema);
    if (p == std::string::npos) return {};
    const size_t ini = p + SeparadorVersaoSchema.size();
    const size_t fim = LowerCase(nome).find(".xsd", ini);
    return nome.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

std::string TZUZuDFe::VersaoSchemaDoubleToString(double AVersao)
{
    if (AVersao <= 0) return {};
    char t[32];
    // Two decimals are fixed because the text is matched against table keys and file names: 3.1
    // must become "3.10".
    std::snprintf(t, sizeof t, "%.2f", AVersao);
    return t;
}

double TZUZuDFe::VersaoSchemaStringToDouble(const std::string& AVersao)
{
    // Characters other than digits and separators are dropped and a comma counts as a point, so
    // "v4,00" reads as 4. Text without digits gives 0.
    std::string n;
    for (char c : AVersao)
        if ((c >= '0' && c <= '9') || c == '.' || c == ',') n += c == ',' ? '.' : c;
    if (n.empty()) return 0;
    char* fim = nullptr;
    const double v = std::strtod(n.c_str(), &fim);
    return fim == n.c_str() ? 0 : v;
}

// Versao goes in as the version wanted and comes out as that of the file found. An exact match
// leaves it alone, and 0 with an empty result means no suitable file.
std::string TZUZuDFe::AchaArquivoSchema(const std::string& NomeSchema, double& Versao)
{
    if (NomeSchema.empty()) return {};
    const std::string pasta = FConfiguracoes->Arquivos().PathSchemas();
    // The list is kept per folder: files added to the same folder after the first listing are not
    // seen until the configured path changes.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.empty()) {
        for (const TFileEntry& e : ListFolder(pasta, "*.xsd"))
            if (!e.isDirectory) FListaDeSchemas.push_back(e.name);
        // An empty listing raises and is not remembered as done, so the next call reads the folder
        // again.
        if (FListaDeSchemas.empty())
            throw EZUZuDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end(),
                  [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    }
    const std::string exato = Versao <= 0
                                  ? NomeSchema + ".xsd"
                                  : NomeSchema + SeparadorVersaoSchema + VersaoSchemaDoubleToString(Versao) + ".xsd";
    for (const std::string& n : FListaDeSchemas)
        if (SameText(n, exato)) return pasta + n;
    // Without a version just the plain "name.xsd" is acceptable, so there is nothing further to
    // search.
    if (Versao <= 0) return {};
    const std::string prefixo = NomeSchema + SeparadorVersaoSchema;
    double melhor = 0;
    std::string achado;
    // Falls back to the nearest lower version: wanting 4.00 with files for 2.00 and 3.10 gives the
    // 3.10 file and sets Versao to 3.10.
    for (const std::string& n : FListaDeSchemas) {
        if (n.compare(0, prefixo.size(), prefixo) != 0) continue;
        const double v = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(n));
        if (v > melhor && v <= Versao + 1e-9) {
            melhor = v;
            achado = n;
        }
    }
    Versao = melhor;
    return achado.empty() ? std::string() : pasta + achado;
}

// This base version raises whatever the arguments, so sending mail requires a descendant that
// overrides it.
void TZUZuDFe::EnviarEmail(const std::string&, const std::string&, const std::vector<std::string>&, const std::string&)
{
    throw EZUZuDFeException("Componente ZUZuMail não associado");
}
