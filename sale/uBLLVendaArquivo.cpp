#include "uBLLVendaArquivo.h"

#include <cstdio>
#include "uDBCommand.h"
#include "uDMConexao.h"
#include "uFiles.h"
#include "uFuncoesUteis.h"
#include "uModelCaixaPDV.h"
#include "uModelVenda.h"
#include "uVariaveisGlobais.h"

namespace {

// Environment of the NFC-e issuer on the terminal row.
constexpr int kAmbienteProducao = 1;
constexpr int kAmbienteHomologacao = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE VEND_ARQUIVOS (    ID        INTEGER NOT NULL,    TIPCOD    INTEGER NOT NULL,"
    "    DATA      DATE NOT NULL,    HORA      TIME NOT NULL,"
    "    ARQUIVO   BLOB SUB_TYPE 0 SEGMENT SIZE 80 NOT NULL,    NVENDA    INTEGER,    NCAIXA    INTEGER,"
    "    FILENAME  VARCHAR(500) CHARACTER SET NONE);";
constexpr const char* kCreateKey = "ALTER TABLE VEND_ARQUIVOS ADD CONSTRAINT PK_VEND_ARQUIVOS PRIMARY KEY (ID);";

std::string TextoDoErro(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
    return e.what();
}

// Every kind but the hand-added file is also written to its folder.
bool GravaEmPasta(TTipoArquivo pTipo)
{
    return pTipo != AdicionadoManual;
}

// An access key is the 44 digits of the document; anything else would put
// foreign text (or a path) into a file name.
bool ChaveDeAcessoValida(const std::string& pChave)
{
    if (pChave.size() != 44) return false;
    for (char c : pChave)
        if (c < '0' || c > '9') return false;
    return true;
}

std::shared_ptr<TDBConnectionParameter> ParametrosArquivoMensal(TDateTime pDataVenda)
{
    std::string servidor, arquivo;
    TBLLVendaArquivo::LocalArquivoMensal(pDataVenda, servidor, arquivo);
    std::shared_ptr<TDBConnectionParameter> conta = TDMConexao::ReadParameters("DBARQUIVOS");
    auto par = std::make_shared<TDBConnectionParameter>();
    par->SetTypeBase(tbFirebird);
    par->SetUser(conta->User());
    par->SetPassword(conta->Password());
    par->SetHost(servidor);
    par->SetDataBase(arquivo);
    return par;
}

}  // namespace

TBLLVendaArquivo::TBLLVendaArquivo(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda)
    : TBaseBLL(&TModelVendaArquivo::ClassInfo(), AConnLocal, ""), FConnLocal(AConnLocal),
      FConnRetaguarda(AConnRetaguarda)
{
}

std::string TBLLVendaArquivo::PastaArquivo(const TVenda& pVenda, TTipoArquivo pTipo)
{
    std::string pasta;
    switch (pTipo) {
    case XML_Cfe_Normal: pasta = "XMLs/CFEs/"; break;
    case PDF_CFe_Normal: pasta = "PDFs/CFEs/"; break;
    case XML_CFe_Cancelado: pasta = "XMLs/Canc/"; break;
    case PDF_CFe_Cancelado: pasta = "PDFs/Canc/"; break;
    case AdicionadoManual: return "";
    }
    pasta = ProgramFolder() + pasta;
    if (SatEhNFCe() && caixaPDV) {
        if (caixaPDV->H4_NFCE_AMBIENTE == kAmbienteProducao) pasta += "produção/";
        else if (caixaPDV->H4_NFCE_AMBIENTE == kAmbienteHomologacao) pasta += "homologação/";
    }
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(pVenda.DTVENDA, ano, mes, dia);
    char data[32];
    std::snprintf(data, sizeof data, "%04d/%02d/%02d/", ano, mes, dia);
    return pasta + data;
}

std::string TBLLVendaArquivo::NomeArquivo(const TVenda& pVenda, TTipoArquivo pTipo, const std::string& pFileName)
{
    switch (pTipo) {
    case XML_Cfe_Normal: return "AD" + pVenda.CHAVE_ACESSO + ".xml";
    case PDF_CFe_Normal: return "AD" + pVenda.CHAVE_ACESSO + ".pdf";
    case XML_CFe_Cancelado: return "ADC" + pVenda.CHAVE_ACESSO + ".xml";
    case PDF_CFe_Cancelado: return "ADC" + pVenda.CHAVE_ACESSO + ".pdf";
    case AdicionadoManual: break;
    }
    return pFileName;
}

void TBLLVendaArquivo::GuardarArquivo(const TVenda& pVenda, const std::string& pArquivo, TTipoArquivo pTipo,
                                      const std::string& pFileName)
{
    const TDateTime agora = Now();
    TModelVendaArquivo arquivo;
    arquivo.NVENDA = pVenda.NVENDA;
    arquivo.NCAIXA = pVenda.NCAIXA;
    arquivo.ARQUIVO = pArquivo;
    arquivo.TIPCOD = TipoArquivoToTIPCOD(pTipo);
    arquivo.FILENAME = NomeArquivo(pVenda, pTipo, pFileName);
    arquivo.DATA = DateOf(agora);
    arquivo.HORA = TimeOf(agora);
    // Part of the caller's transaction (the emission or the cancellation).
    SaveNoTransaction(&arquivo);

    if (!GravaEmPasta(pTipo)) return;
    const std::string pasta = PastaArquivo(pVenda, pTipo);
    const std::string caminho = pasta + arquivo.FILENAME;
    try {
        if (!ChaveDeAcessoValida(pVenda.CHAVE_ACESSO))
            throw Exception("Chave de acesso inválida: \"" + pVenda.CHAVE_ACESSO + "\" não tem 44 dígitos");
        if (!ForceDirectories(pasta)) throw EInOutError("Não foi possível criar a pasta " + pasta);
        WriteFileBytes(caminho, pArquivo);
    } catch (const std::exception& e) {
        // The database row is what counts; the folder copy is a convenience.
        GravaLogTXT("Erro ao salvar arquivo [" + caminho + "] referente a venda " + IntToStr(pVenda.NVENDA) +
                    " -> " + TextoDoErro(e));
    }
}

std::string TBLLVendaArquivo::LerArquivo(int pNVenda, TTipoArquivo pTipo)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText(
        "SELECT FIRST 1 ARQUIVO FROM VEND_ARQUIVOS WHERE TIPCOD = :TIPCOD AND NVENDA = :NVENDA ORDER BY ID");
    cmd->Params().ParamByName("TIPCOD").SetAsInteger(TipoArquivoToTIPCOD(pTipo));
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pNVenda);
    OleVariant dados = cmd->ExecuteReader();
    if (dados.Rows.empty() || dados.Rows.front()[0].IsNull())
        throw Exception("A venda " + IntToStr(pNVenda) + " está sem arquivo xml");
    return dados.Rows.front()[0].AsString();
}

std::string TBLLVendaArquivo::GetXML(int pNVenda)
{
    return LerArquivo(pNVenda, XML_Cfe_Normal);
}

namespace {
std::shared_ptr<ILeitorArquivoFiscal>& LeitorInstalado()
{
    static std::shared_ptr<ILeitorArquivoFiscal> leitor;
    return leitor;
}

}  // namespace

void SetLeitorArquivoFiscal(std::shared_ptr<ILeitorArquivoFiscal> pLeitor) { LeitorInstalado() = std::move(pLeitor); }

ILeitorArquivoFiscal& LeitorArquivoFiscal()
{
    ILeitorArquivoFiscal* leitor = LeitorInstalado().get();
    if (!leitor) throw Exception("Leitura de documentos fiscais não disponível");
    return *leitor;
}

std::string TBLLVendaArquivo::GetXMLCancelamento(int pNVenda) { return LerArquivo(pNVenda, XML_CFe_Cancelado); }

void TBLLVendaArquivo::LocalArquivoMensal(TDateTime pDataVenda, std::string& pServidor, std::string& pArquivo)
{
    std::shared_ptr<TDBConnectionParameter> retaguarda = TDMConexao::ReadParameters("ZIRADODU");
    pServidor = retaguarda->Host();
    const std::string base = retaguarda->DataBase();
    // The path is the server's: a Windows server's path keeps its backslashes.
    const size_t corte = base.find_last_of("/\\");
    const std::string pasta = corte == std::string::npos ? std::string() : base.substr(0, corte + 1);
    const char sep = corte != std::string::npos ? base[corte] : PathDelim;
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(pDataVenda, ano, mes, dia);
    char mesAno[16];
    std::snprintf(mesAno, sizeof mesAno, "%04d%02d", ano, mes);
    pArquivo = pasta + "DBArquivos" + sep + "DB" + mesAno + ".FDB";
}

std::unique_ptr<TDBConnection> TBLLVendaArquivo::GetConnectionArquivos(TDateTime pDataVenda)
{
    // The account is read every time, so a changed setting applies at once.
    std::shared_ptr<TDBConnectionParameter> par = ParametrosArquivoMensal(pDataVenda);
    try {
        return std::make_unique<TDBConnection>(DbExpress, par);
    } catch (const std::exception&) {
        // Missing (first sale of the month) or unreachable: creating tells.
    }

    bool criou = false;
    // The embedded engine opens the file on this machine; a server makes its
    // own folders known to its administrator.
    if (par->Host().empty()) ForceDirectories(ExtractFilePath(par->DataBase()));
    try {
        TSQLConnectionSettings s;
        s.Database = par->Host() + ":" + par->DataBase();
        // The account travels as creation parameters, never inside a statement.
        s.UserName = par->User();
        s.Password = par->Password();
        s.SQLDialect = 3;
        TSQLConnection::CreateDatabase(s, 4096, "NONE");
        criou = true;
    } catch (const std::exception& e) {
        // Another terminal made it in the meantime. The engine words this
        // "database or file exists" on Windows and "File exists" here.
        const std::string erro = TextoDoErro(e);
        if (!ContainsText(erro, "file exists")) throw Exception(erro);
    }

    auto conn = std::make_unique<TDBConnection>(DbExpress, par);
    if (criou) {
        try {
            for (const char* ddl : {kCreateTable, kCreateKey}) {
                ICommandPtr cmd = conn->CreateCommand();
                cmd->SetCommandText(ddl);
                cmd->ExecuteCommand();
            }
        } catch (const std::exception& e) {
            // A database without its table would be opened as it is next
            // time; drop it so that the next posting creates it again.
            const std::string erro = TextoDoErro(e);
            try { conn->getConnection()->DropDatabase(); } catch (...) {}
            throw Exception(erro);
        }
    }
    return conn;
}
