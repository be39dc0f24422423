#pragma once
// The process-wide NFC-e business object: the terminal's next note number,
// the company's batch counter, the terminal's offline-contingency switch and
// the local send log (VEND_NFCE) with the numbers drawn for a note that no
// sale keeps (NFCE_NUMERO_PULADO), and the maintenance of the notes kept in
// offline contingency: the later send, the rebuild, the re-issue under a new
// number with the old one voided, and the voiding of ranges of numbers
// (NFCE_INUTILIZACAO in the back office).
//
// Counters and the switch work on the back-office connection (CAIXAPDV,
// CADEMP_CONTADOR), the log on the local one. The in-memory terminal row
// (caixaPDV) is kept in step with the back-office row.

#include "sale/uModelVendaArquivo.h"

#include "sat/uIContingenciaNFCe.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDBConnection;
class TVenda;
class TBLLVenda;
class TBLLVendaArquivo;
class TZUZuNFe;
class NotaFiscal;
class TCFe;
class TNFe;

class TBLLNFCe : public IContingenciaNFCe {
public:
    // The singleton, made on the first call with the back-office connection
    // first and the local connection second; later calls ignore their
    // arguments.
    static TBLLNFCe& GetInstance(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat);
    // Frees the singleton (the program's end, and tests between databases).
    static void LiberarInstancia();
    // Whether the singleton exists.
    static bool Existe();

    TBLLNFCe(const TBLLNFCe&) = delete;
    TBLLNFCe& operator=(const TBLLNFCe&) = delete;
    ~TBLLNFCe() override;

    // The terminal's next note number, written to CAIXAPDV.H4_NFCE_NNF, for
    // the note of sale pNVenda. The number is first reserved locally
    // (NFCE_NUMERO_RESERVADO, its own commit), and stays reserved until the
    // send-log row of that number is written (EnviouComSucesso,
    // EnviouEmContingenica, ErroAoEnviar): what a stop leaves reserved,
    // ConferirNumerosReservados accounts for at the next start.
    int ProximoNumero(int pNVenda = 0);
    // The company's next batch number (CADEMP_CONTADOR.NFCE_LOTE).
    int ProximoLote();

    void LigarContingencia() override;
    void RetirarPrimeiraDaCopia(int pNVendaCopia) noexcept override { ConsultarPrimeiraDaCopia(pNVendaCopia); }
    void DesligarContingencia() override;
    // Stamps the contingency start now (and writes emission type 9 to the
    // back office; the in-memory emission type stays).
    void AtualizarDataHoraContingencia();
    // Environment, last number and series again from the back office.
    void AtualizarParametrosNFCe_CaixaPDV();

    // The send log's row and the sale's key (when it has one) in one local
    // commit: the key of the note that stands is in the row as soon as the
    // send is recorded.
    void EnviouComSucesso(const TVenda& pVenda, int lote, int numero, int serie);
    void EnviouEmContingenica(const TVenda& pVenda, int lote, int numero, int serie);
    // Logs the failure; a number that no local sale holds is recorded as
    // skipped.
    void ErroAoEnviar(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem);
    // Batch of the newest successful send of the sale; 0 when there is none.
    int GetLoteEnvioComSucesso(int nvenda, int ncaixa);

    // ---- maintenance of the notes kept in offline contingency. The batch
    // operations (EnviarContingencia, NovoXMLEnviar) never raise: each
    // failure is one "ERRO" row of the send log, which the contingency
    // screen shows.

    // Sends the sale's stored note as it is. A send that fails is followed
    // by the consultation of its key: a note the authority holds (its reply
    // was lost) counts as sent. A sent note's stored XML and PDF become the
    // authorised note (nfeProc) with its protocol.
    void EnviarContingencia(int nvenda);
    // Rebuilds and stores the note of an untransmitted contingency sale
    // (taxes and totals again, same number, same key); raises for any
    // other sale and for every failure.
    void RefazerXML(int nvenda);
    // Issues an untransmitted contingency sale again under a new number and
    // normal emission; only once the new note is authorised is the old
    // number voided. An unknown outcome leaves the sale at status 35 under
    // the new number for the pending consultation; any other failure puts
    // the sale back on the contingency list as it was.
    void NovoXMLEnviar(int nvenda);
    // Voids the range at the tax authority in one request (its refusal
    // raises before anything is recorded), then records each number in
    // NFCE_INUTILIZACAO, forgets it as skipped and marks the local sales of
    // that number and series voided (STCOD 55, transmitted 'I').
    void InutilizarNumero(int serie, int numeroInicial, int numeroFinal, const std::string& justificativa);

    // Status code of the note under the key at the tax authority (100 =
    // authorised). The key of a pending sale without one raises "Chave "..."
    // inválida." before anything is sent; a consultation without an answer
    // raises and changes nothing. A pending sale holding the key is settled
    // by the answer: an authorised note is recorded for the sale recovery,
    // a contingency copy's first row authorised is withdrawn once the copy
    // holds its own authorised note.
    int Consultar(const std::string& chave);
    // Requests the note by key from the national distribution service; the
    // reply is not stored and the sale number is not used.
    void BaixarXML(int nvenda, const std::string& chave);

    // ---- the start-up's settlement of the numbers a stop left drawn and
    // of the notes it left between "signed" and "finished".

    // What became of each sale is told to pRegistrar with the sale's
    // number; pAvisar when the cashier must know.
    using TRegistroAcerto = std::function<void(int nvenda, const std::string& texto, bool avisar)>;

    // The start-up's settlement holds one while it runs (the NFC-e road, for
    // the whole settlement; AcertarPendentes on its own). While one is held,
    // once a request finds the tax authority out of reach, the later steps
    // that need the authority (consultations, voidings, cancellations still
    // to register) wait for the next start instead of each waiting for its
    // own time-out; they stay owed and say so (TextoSefazAguardada).
    class TAcertoDoInicio {
    public:
        explicit TAcertoDoInicio(TBLLNFCe& pNFCe);
        ~TAcertoDoInicio();
        TAcertoDoInicio(const TAcertoDoInicio&) = delete;
        TAcertoDoInicio& operator=(const TAcertoDoInicio&) = delete;

    private:
        TBLLNFCe& FNFCe;
    };
    // Whether the steps that need the authority wait (found out of reach in
    // the settlement being held).
    bool SefazAguardada() const { return FAcertos > 0 && !FSefazFora.empty(); }
    // The one text of every step that waits, so that the cashier reads it
    // once.
    static std::string TextoSefazAguardada();
    // A request to the tax authority: refused at once with
    // TextoSefazAguardada when the steps wait; its failure, when it shows
    // the authority out of reach during a settlement, makes the later ones
    // wait. What the request raises is raised again as it was.
    void PedirASefaz(const std::function<void()>& pPedido);
    // The authority could not be reached at all (time-out, unknown name,
    // refused or lost connection).
    static bool SefazForaDoAlcance(const std::string& erro);

    // Every number still reserved (ProximoNumero) is accounted for: held by
    // a local sale, or already listed as skipped, it is simply released;
    // otherwise the back office's counter of its terminal tells: a number it
    // reached (or a series it no longer counts) was drawn for a note no sale
    // holds and is listed in NFCE_NUMERO_PULADO for the voiding screen (the
    // cashier is told); one it never reached is still free. A counter that
    // cannot be read keeps the number reserved, with its reason, for the
    // next start. Never raises.
    void ConferirNumerosReservados(const TRegistroAcerto& pRegistrar);

    // Every sale left at status 35, oldest first: a note kept in offline
    // contingency is recorded as issued (it is the sale's valid note); any
    // other is consulted by its stored key (Consultar): authorised, it is
    // recorded as issued; not at the authority, the sale goes back to the
    // payment under its number, to be sent again as the same note would
    // (a pending re-issue goes back to the contingency list); a contingency
    // copy's first row is withdrawn once the copy stands. A consultation
    // without an answer leaves the sale as it is, with its reason, and the
    // rest are not consulted at this start (TAcertoDoInicio). Never raises.
    void AcertarPendentes(const TRegistroAcerto& pRegistrar);

    // The object's own NF-e component (made on first use, configured as the
    // issuer's).
    TZUZuNFe& ZUZuNFe();

    // The failures to store an authorised note's files met by the later
    // sends and re-issues since the last call, as the operator reads them
    // (the files stay owed and the next start stores them again).
    std::vector<std::string> TomarFalhasArquivos();
    // The old numbers of re-issued sales still to be voided (the voiding
    // owed since the new note stood), voided now; what became of each is
    // told to pRegistrar. While the authority is out of reach for the
    // settlement held, they wait. Never raises.
    void InutilizarAntigosDevidos(const TRegistroAcerto& pRegistrar);

    TDBConnection* ConexaoRetaguarda() const { return FConnectionZIRADodu; }
    TDBConnection* ConexaoLocal() const { return FConnectionLocalSat; }

    // A contingency copy's first row whose note an event withdrew: the
    // event's reply stored as kind 3 and the row at 60, "*", in one local
    // transaction (it holds no payments or movements: nothing is reversed).
    void RegistrarPrimeiraLinhaCancelada(const TVenda& pPrimeira, const std::string& xmlEvento);

private:
    TBLLNFCe(TDBConnection* pConnectionZIRADodu, TDBConnection* pConnectionLocalSat);
    void GravarLog(const TVenda& pVenda, int lote, int numero, int serie, const std::string& status,
                   const std::string& mensagem);
    // The reservation of that number ends (inside the caller's transaction).
    void LiberarReserva(int numero, int serie);
    // The sale's key into its row (nothing for a sale without one), inside
    // the caller's transaction.
    void GravarChave(const TVenda& pVenda);
    // ErroAoEnviar inside the transaction the caller holds open on the local
    // connection.
    void RegistrarErro(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem);
    // ErroAoEnviar that never raises (the batch operations); a failure to
    // log goes to the program log.
    void RegistrarFalha(const TVenda& pVenda, int lote, int numero, int serie, const std::string& mensagem) noexcept;
    static int NumeroDoCaixa();

    // The newest send-log row of the sale's note of that number and series:
    // its status, a blank and its message ("" when there is none).
    std::string UltimoEnvio(int nvenda, int numero, int serie);

    TBLLVenda& BLLVenda();
    TBLLVendaArquivo& BLLVendaArquivo();
    std::unique_ptr<TVenda> CarregarVenda(int nvenda);
    // Whether the authority holds the note in the list under its key
    // (status 100); the protocol then joins the note (nfeProc). Raises when
    // the consultation gets no answer.
    bool AutorizadaNaSefaz(NotaFiscal& nota);
    // The sale's note counts as sent: the authorised note journalled, then
    // batch and transmitted flag with a "SUCESSO" row and the files owed
    // again in one local commit, then the files of the authorised note.
    void RegistrarEnviada(TVenda& pVenda, NotaFiscal& nota, int lote);
    // Inside the caller's local transaction: the sale's XML and PDF go and
    // are owed again (EtapaConclusao::Arquivos), to be stored from the
    // authorised note: never an unauthorised note beside the one that
    // stands.
    void TrocarArquivosPelaNotaAutorizada(const TVenda& pVenda);
    // The owed files stored from the authorised note (and the month's
    // archive copy of a posted sale replaced); a failure keeps them owed for
    // the next start and is kept for TomarFalhasArquivos.
    void ArquivarNotaAutorizada(const TVenda& pVenda, const std::string& xmlUtf8, const TCFe& pCFe);
    // The note's tree as the printers and the PDF take it.
    static std::unique_ptr<TCFe> CFeDaNota(const TNFe& pNFe);
    // The consultation of a copy's first row still pending; never raises
    // (a failure is an "ERRO" row of the first row).
    void ConsultarPrimeiraDaCopia(int nvendaCopia) noexcept;
    // Voids one number of the old note of a re-issued sale and records it,
    // the sale's owed voiding done in the same local commit; a failure is an
    // "ERRO" row of the send log (the voiding stays owed). True when voided.
    bool InutilizarAntigo(const TVenda& pVenda, int numero, int serie);
    // Inside the caller's local transaction: the number recorded as voided
    // (the send log's rows of that number, NFCE_INUTILIZACAO).
    void RegistrarInutilizado(int nvenda, int serie, int numero, const std::string& justificativa,
                              const std::string& protocolo);
    // The voiding at the tax authority; answers the protocol.
    std::string Inutilizar(int serie, int numeroInicial, int numeroFinal, const std::string& justificativa);
    // One number voided, for a sale's note; a number the authority has
    // voided already counts as voided (its answer 563).
    std::string InutilizarUm(int serie, int numero, const std::string& justificativa);
    void InserirInutilizacao(int nvenda, int serie, int numero, const std::string& justificativa,
                             const std::string& protocolo);

    // One sale of AcertarPendentes.
    void AcertarPendente(int nvenda, const TRegistroAcerto& pRegistrar);
    // A pending sale whose note the authority never received: back to the
    // payment (status 20) under its number and key, an "ERRO" row of the
    // send log with the message, in one local transaction.
    void DevolverAoPagamento(const TVenda& pVenda, const std::string& mensagem);

    // A pending sale (status 35, no contingency copy's first row) holding
    // the key, found authorised: journalled, stored and set to 40 "P" (a
    // re-issue, finished long ago, keeps its record state and has its old
    // number voided).
    void RegistrarPendenteAutorizada(const std::string& chave);
    // The pending sale's note, the component's one note, as the issuer
    // would have left it: the reply "06000" journalled (unless a reply with
    // this note is there already), then the note stored and the sale at 40
    // with its emission type and transmitted flag and the send log's row,
    // in one local transaction. autorizada: the note carries the authority's
    // protocol; else it is a note kept in offline contingency.
    void RegistrarNotaDaPendente(TVenda& pVenda, const std::string& xmlUtf8, bool autorizada);
    // Whether the journal holds a successful sale reply of the sale whose
    // note is the one of the key (autorizada: with the authority's protocol).
    bool NotaNoDiario(const TVenda& pVenda, const std::string& chave, bool autorizada);
    // The sale's note n (xmlUtf8 its text) as a successful sale reply of the
    // journal, as the issuer answers it (the key in field 9 when
    // autorizada), unless the journal holds it already: what the terminal
    // keeps of what the authority holds, whatever becomes of the steps after.
    void JornalizarNota(const TVenda& pVenda, const std::string& xmlUtf8, const TNFe& n, int lote, bool autorizada);
    // The sale's signed note under the key: the issuer's file of the last
    // notes, else the note of a journalled sale reply.
    std::string NotaAssinadaPendente(const TVenda& pVenda, const std::string& chave);
    // The signed note of the pending sale with the authority's protocol
    // joined (the list's one note), as the nfeProc text.
    std::string NotaAutorizadaPendente(const TVenda& pVenda, const std::string& chave);
    // The kept signed note of the key as the one note of the issuer's list,
    // its key and its signature checked; raises when it is missing,
    // unreadable, of another key or changed since it was signed.
    NotaFiscal& CarregarNotaAssinadaPendente(const TVenda& pVenda, const std::string& chave);
    // The sale's stored kind-1 note as the component's one note (raises
    // when the file holds none).
    NotaFiscal& CarregarNotaGuardada(int nvenda);
    // Deletes the sale's file of the kind and stores the text (inside the
    // caller's local transaction).
    void GuardarXml(const TVenda& pVenda, const std::string& xmlUtf8, TTipoArquivo tipo);
    // A contingency copy's first row found authorised: its note stored, and,
    // once the copy holds an authorised note, withdrawn by a cancellation by
    // substitution (status 60, "*", the event as kind 3). Raises a refusal.
    void RetirarPrimeiraLinha(TVenda& pPrimeira, int nvendaCopia, const std::string& chave);
    // A contingency copy's first row (status 35) whose note the authority
    // holds cancelled (an event registered before a stop): the event
    // recorded as the withdrawal.
    void RegistrarPrimeiraJaCancelada(const std::string& chave, const std::string& retorno);
    // A contingency copy's first row (status 35) whose note the authority
    // never received: once the copy stands, its number is voided and the
    // row set to 55, "*", transmitted 'I' (recorded as voided in
    // NFCE_INUTILIZACAO and the send log).
    void InutilizarPrimeiraNaoAutorizada(const std::string& chave);
    // A pending re-issue (status 35, old number kept) whose new note the
    // authority does not hold: back on the contingency list as it was.
    void DevolverReemissaoPendente(const std::string& chave);
    // The put-back itself, for the pending re-issue `nvenda` (nothing when
    // the sale is no pending re-issue): the stored contingency note gives
    // back number, series, key, date and time; the new number gets an
    // "ERRO" row with the message (and is recorded as skipped unless it is
    // voided). Inside its own local transaction.
    void DevolverReemissao(int nvenda, const std::string& mensagem);
    // Series of the sale's contingency note of that number (its send-log
    // row), else the sale's.
    int SerieDaContingencia(const TVenda& pVenda, int numero);

    TDBConnection* FConnectionZIRADodu;
    TDBConnection* FConnectionLocalSat;
    std::unique_ptr<TZUZuNFe> FZUZuNFe;
    std::unique_ptr<TBLLVenda> FBLLVenda;
    std::unique_ptr<TBLLVendaArquivo> FBLLVendaArquivo;
    std::vector<std::string> FFalhasArquivos;
    // The settlements held (TAcertoDoInicio) and, once the authority was
    // found out of reach in them, the failure that showed it.
    int FAcertos = 0;
    std::string FSefazFora;
};

// The owed step (VEND_CONCLUSAO) of a re-issued sale whose old number is
// still to be voided.
inline constexpr const char* kEtapaInutilizacao = "INUTILIZACAO";
