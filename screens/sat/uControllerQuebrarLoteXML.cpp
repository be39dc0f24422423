/*
 * Splits a batch file of fiscal coupons into one XML file per coupon. The screen supplies the
 * source file and the target folder, and hands its progress bar and status label to Executar,
 * which does the work in one pass: check the inputs, parse the batch, collect and check all names,
 * then write. Each coupon is copied into a document of its own, serialised in memory and written
 * under its Id. Errors are raised as exceptions, and small guard objects free the XML documents
 * and hide the progress display on every way out.
 */
#include "screens/sat/uControllerQuebrarLoteXML.h"

#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <vector>

namespace {

// Looks at direct children only and returns the first match. A null parent gives null, so lookups
// can be chained without a check in between.
xmlNodePtr FilhoElemento(xmlNodePtr pai, const char* nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
    return nullptr;
}

// A null node and a missing attribute both give an empty text, which NomeArquivoValido later
// refuses. libxml2 returns an allocated copy that has to be released with xmlFree.
std::string Atributo(xmlNodePtr no, const char* nome)
{
    if (!no) return {};
    xmlChar* v = xmlGetProp(no, BAD_CAST nome);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Owns the document and frees it on scope exit. It must not be copied, or two owners would free
// the same document.
struct TDocumentoLote {
    xmlDocPtr doc = nullptr;
    ~TDocumentoLote()
    {
        if (doc) xmlFreeDoc(doc);
    }
};

// One CF-e of the batch as a document of its own, without XML declaration,
// in UTF-8; an existing file of that name is replaced.
void SalvarDocumento(xmlNodePtr cfe, const std::string& caminho)
{
    TDocumentoLote novo;
    novo.doc = xmlNewDoc(BAD_CAST "1.0");
    // The 1 asks for a deep copy with attributes and all descendants. The batch document itself
    // stays unchanged.
    xmlNodePtr copia = xmlDocCopyNode(cfe, novo.doc, 1);
    if (!copia) throw Exception("Não foi possível copiar o CF-e do lote");
    xmlDocSetRootElement(novo.doc, copia);
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) throw Exception("Não foi possível gravar o arquivo " + caminho);
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
    if (!ctx) {
        xmlBufferFree(buffer);
        throw Exception("Não foi possível gravar o arquivo " + caminho);
    }
    const long escrito = xmlSaveDoc(ctx, novo.doc);
    // Closing the context flushes what is still pending, so it has to come before the buffer is
    // read. The result is checked only after the buffer has been freed, so that it is released on
    // failure too.
    const bool fechou = xmlSaveClose(ctx) >= 0;
    const std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (!fechou || escrito < 0) throw Exception("Não foi possível gravar o arquivo " + caminho);
    // Each file whole or not at all.
    try {
        WriteFileBytes(caminho, texto);
    } catch (const std::exception&) {
        throw Exception("Não foi possível gravar o arquivo " + caminho);
    }
}

}  // namespace

TControllerQuebrarLoteXML::TControllerQuebrarLoteXML(const TCriadorViewQuebrarLoteXML& criarView)
{
    FView = criarView(*this);
    FView->MostrarForm();
}

TControllerQuebrarLoteXML::~TControllerQuebrarLoteXML() = default;

void TControllerQuebrarLoteXML::SetFileNameLote(const std::string& fileName) { FFileNameLote = fileName; }

// Accepts 1 to 200 ASCII letters, digits, hyphens and underscores. With no dots or slashes
// allowed, the Id cannot lead out of the target folder: "../x" fails at its first character.
// Accented letters fail as well.
bool TControllerQuebrarLoteXML::NomeArquivoValido(const std::string& id)
{
    if (id.empty() || id.size() > 200) return false;
    for (unsigned char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'))
            return false;
    return true;
}

void TControllerQuebrarLoteXML::Executar(IBarraProgressoLote& PB, IRotuloStatusLote& LabelStatus)
{
    const std::string arquivo = FView->GetFileNameLoteXML();
    if (arquivo.empty() || !FileExists(arquivo)) throw Exception("Arquivo não localizado");
    // Without a folder the files would land in the root of the disk.
    const std::string pasta = FView->GetPastaDestino();
    if (pasta.empty() || !DirectoryExists(pasta)) throw Exception("Pasta de destino não localizada");

    // Hides label and bar on return and on any exception, even one raised before they were shown.
    struct TOcultar {
        IBarraProgressoLote& pb;
        IRotuloStatusLote& rotulo;
        ~TOcultar()
        {
            rotulo.SetVisivel(false);
            pb.SetVisivel(false);
        }
    } ocultar{PB, LabelStatus};

    // The batch is outside input: no network access and no entity
    // substitution while it is read.
    TDocumentoLote lote;
    lote.doc = xmlReadFile(arquivo.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!lote.doc) throw Exception("O arquivo " + ExtractFileName(arquivo) + " não é um XML válido");

    int gravados = 0;
    xmlNodePtr raiz = xmlDocGetRootElement(lote.doc);
    // A different root element or a missing LoteCFe leaves this null and ends in the "Nenhum CF-e"
    // error below.
    xmlNodePtr loteCFe = raiz && xmlStrEqual(raiz->name, BAD_CAST "envCFe") ? FilhoElemento(raiz, "LoteCFe") : nullptr;
    if (loteCFe) {
        // The node pointers belong to the batch document and are valid only while `lote` lives.
        // Every child element counts as a coupon whatever its name; one without infCFe gets an
        // empty Id and so stops the whole batch.
        std::vector<std::pair<xmlNodePtr, std::string>> cfes;
        for (xmlNodePtr n = loteCFe->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE) cfes.emplace_back(n, Atributo(FilhoElemento(n, "infCFe"), "Id"));
        // Every name is checked before the first file is written, so that a
        // batch with a forged Id leaves the folder as it was.
        for (const auto& [no, id] : cfes)
            if (!NomeArquivoValido(id))
                throw Exception("Identificação de CF-e inválida no lote: \"" + id + "\"; nenhum arquivo foi gravado");

        const int n = static_cast<int>(cfes.size());
        FView->SetQuantidadeDeCupons(n);
        LabelStatus.SetTexto("0/" + IntToStr(n));
        LabelStatus.SetVisivel(true);
        PB.SetMaximo(n);
        PB.SetPosicao(0);
        PB.SetVisivel(true);
        const std::string destino = IncludeTrailingPathDelimiter(pasta);
        for (const auto& [no, id] : cfes) {
            SalvarDocumento(no, destino + id + ".xml");
            ++gravados;
            // Advances only once the file is written, so with three coupons the label runs from
            // "0/3" to "3/3". If the third write fails, the first two files stay in the folder.
            PB.SetPosicao(PB.GetPosicao() + 1);
            LabelStatus.SetTexto(IntToStr(PB.GetPosicao()) + "/" + IntToStr(n));
            // Repainted explicitly because the loop does not go back to the event loop between
            // files.
            LabelStatus.Repintar();
        }
    }
    if (gravados == 0) throw Exception("Nenhum CF-e encontrado no arquivo de lote; nenhum arquivo foi gravado");
    // Shown while bar and label are still visible; they are hidden when the function returns.
    ShowMessageBox("Processo concluído com sucesso!", "ATENÇÃO", mtInformation, mbOK, mbOK);
}

void AbrirQuebrarLoteXML() { TControllerQuebrarLoteXML controller; }
