#pragma once
// The fiscal files of a sale (CF-e or NFC-e XML and PDF, and those of the
// cancellation): kept as rows of the local VEND_ARQUIVOS, as files in dated
// folders under the program's folder, and, when the sale is posted, in the
// monthly archive database beside the back-office database. The stored XML
// is read back to reprint a coupon or to rebuild the document tree.
//
// Folders under the program's folder, by kind:
//   XML  XMLs/CFEs/  "AD<key>.xml"      cancellation XML  XMLs/Canc/  "ADC<key>.xml"
//   PDF  PDFs/CFEs/  "AD<key>.pdf"      cancellation PDF  PDFs/Canc/  "ADC<key>.pdf"
// then, on an NFC-e terminal, "produção/" or "homologação/" by the terminal
// row's environment, then the sale date as "YYYY/MM/DD/". A file added by
// hand is kept only in the database.
//
// Monthly archive database: server SERVIDOR of [ZIRADODU] in KIVOSat.ini,
// file "<folder of that section's DATABASE>DBArquivos<sep>DB<YYYYMM>.FDB".
// Its administrator account is read from [DBARQUIVOS] USUARIO / SENHA
// (scrambled like the other sections) every time a connection is made; when
// the keys are missing the connection module's default account is used
// ("SYSDBA" / "plumtrees" unless the site changed it).

#include "platform/uDateUtils.h"

#include "persistence/uBLL.h"

#include "sale/uModelVendaArquivo.h"

#include <memory>
#include <string>
#include <vector>

class TVenda;
class TCFe;
class TCFeCanc;
class TBLLVendaArquivo;

// Reads a stored fiscal XML back into its document tree. The trees and the
// NF-e component live in the fiscal library above this one, which installs
// its reader at start-up; the archive itself only stores and hands out text.
class ILeitorArquivoFiscal {
public:
    virtual ~ILeitorArquivoFiscal() = default;
    // The sale's CF-e (or, for an NFC-e, a CF-e filled from the note) and
    // its cancellation CF-e, from the texts the archive holds for the sale
    // (GetXML, GetXMLCancelamento); each raises when the text holds no such
    // document.
    virtual std::unique_ptr<TCFe> LerCFe(TBLLVendaArquivo& pArquivo, const TVenda& pVenda) = 0;
    virtual std::unique_ptr<TCFeCanc> LerCFeCanc(TBLLVendaArquivo& pArquivo, const TVenda& pVenda) = 0;
};
// nullptr removes it.
void SetLeitorArquivoFiscal(std::shared_ptr<ILeitorArquivoFiscal> pLeitor);
// The installed reader; raises "Leitura de documentos fiscais não
// disponível" when none is.
ILeitorArquivoFiscal& LeitorArquivoFiscal();

class TBLLVendaArquivo : public TBaseBLL {
public:
    TBLLVendaArquivo(TDBConnection* AConnLocal, TDBConnection* AConnRetaguarda);

    // Stores one file of the sale: a new local row (in the caller's
    // transaction when there is one) and, except for AdicionadoManual, the
    // file in its folder. A file that cannot be written, or whose name would
    // be built from an access key that is not 44 digits, is only logged; the
    // row stays. pFileName names the file of AdicionadoManual.
    void GuardarArquivo(const TVenda& pVenda, const std::string& pArquivo, TTipoArquivo pTipo,
                        const std::string& pFileName = "");

    // The stored XML of the sale (first row of kind XML_Cfe_Normal); raises
    // "A venda <n> está sem arquivo xml" when there is none.
    std::string GetXML(int pNVenda);
    // The stored cancellation XML of the sale (first row of its kind); the
    // same message when there is none.
    std::string GetXMLCancelamento(int pNVenda);

    // The document trees read from the stored XML through the installed
    // reader; the caller owns them. Without a reader they raise
    // "Leitura de documentos fiscais não disponível". (Templates only so
    // that they are compiled where the callers use the trees: this library
    // never sees the trees' classes, which it could not destroy.)
    template <class TDocumento = TCFe>
    std::unique_ptr<TDocumento> GetCFeNormal(const TVenda& pVenda)
    {
        return LeitorArquivoFiscal().LerCFe(*this, pVenda);
    }
    template <class TDocumento = TCFeCanc>
    std::unique_ptr<TDocumento> GetCFeCanc(const TVenda& pVenda)
    {
        return LeitorArquivoFiscal().LerCFeCanc(*this, pVenda);
    }

    // An open connection to the archive database of the month of
    // pDataVenda, created (with its table) when missing; the caller closes
    // and frees it. Unreachable servers and creation errors other than an
    // existing file raise.
    static std::unique_ptr<TDBConnection> GetConnectionArquivos(TDateTime pDataVenda);
    // The same connection, opened at the first use for a month and kept by
    // this object while it lives: attaching an archive database costs many
    // times the copy of a sale's files, and a terminal posts its sales one
    // by one all month. A sale of another month, or a changed archive
    // setting (server, file, account), opens the right one in its place.
    TDBConnection& ConexaoArquivosDoMes(TDateTime pDataVenda);
    // Closes the kept connection; the next use opens it again (after a
    // failure on it, which may have broken it).
    void FecharConexaoArquivos() noexcept;
    // The same for the back office and the archive account given, not read
    // from "KIVOSat.ini" (the terminal set-up tries them before it writes
    // them there).
    static std::unique_ptr<TDBConnection> GetConnectionArquivos(TDateTime pDataVenda,
                                                                const IConnectionParameter& pRetaguarda,
                                                                const IConnectionParameter& pConta);

    // Folder (under the program's folder, with a trailing separator) and
    // file name a kind of file of the sale is written to.
    static std::string PastaArquivo(const TVenda& pVenda, TTipoArquivo pTipo);
    static std::string NomeArquivo(const TVenda& pVenda, TTipoArquivo pTipo, const std::string& pFileName);
    // The scraps a program stopped while making a month's archive on this
    // machine left beside the archives ("DB<yyyymm>.FDB.<pid>-<n>.criando")
    // removed, except those of a program still running; the names removed.
    static std::vector<std::string> RemoverArquivosProvisorios();
    // The temporary files a program stopped in the middle of writing a
    // file (WriteFileBytes) left in the folders of the fiscal files and
    // receipts: the program's folder itself (the receipts' PDFs are made
    // there), the trees of XMLs/ and PDFs/, and Ultima_NFCe/ of the NFC-e
    // notes. Removed, except those of a program still running; the paths
    // removed, under the program's folder.
    static std::vector<std::string> RemoverTemporariosDeGravacao();
    // Server and database file of the archive of the month of pDataVenda.
    static void LocalArquivoMensal(TDateTime pDataVenda, std::string& pServidor, std::string& pArquivo);
    // The archive file of that month beside the back-office file given.
    static std::string ArquivoMensalDe(TDateTime pDataVenda, const std::string& pBancoRetaguarda);

private:
    // Bytes of the first stored row of the kind for the sale; raises the
    // missing-file message when there is none.
    std::string LerArquivo(int pNVenda, TTipoArquivo pTipo);

    TDBConnection* FConnLocal;
    TDBConnection* FConnRetaguarda;
    std::unique_ptr<TDBConnection> FConnArquivos;
};
