#pragma once
// The fiscal-device journal (local SATLOG). Every call the fiscal proxy makes
// to the device leaves a row: requested before the call, answered after it.
// Each save runs in a transaction of its own on the local connection, so the
// row is in the database before the device is called and stays there
// whatever becomes of the caller's own transaction.
//
// The journal is also the terminal's memory of what the device has already
// signed: a sale with a successful sale reply here is not sent again, and a
// sale interrupted after the device answered is finished from the reply
// kept here.
//
// Texts are stored as UTF-8. Requests and replies may come in either the
// ANSI code page or UTF-8 (the proxy converts device replies to ANSI before
// they get here); anything that is not valid UTF-8 is taken as ANSI.
// Replies handed back (sResposta) are in the ANSI code page, as the proxy
// reads them.

#include "persistence/uBLL.h"
#include "persistence/uDBConnection.h"

#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uModelSatLog.h"

#include <memory>
#include <string>

class TVenda;

class TBLLSatLog : public TBaseBLL {
public:
    TBLLSatLog(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu);

    // Request rows, saved before the device is called; the caller owns them
    // and hands them back to the reply operation. The activation codes are
    // never written.
    std::unique_ptr<TSatLog> Requisita_EnviarDadosVenda(const TVenda& pVenda, const std::string& codigoDeAtivacao,
                                                        int numeroSessao, const std::string& dadosVenda);
    std::unique_ptr<TSatLog> Requisita_CancelarUltimaVenda(int numeroSessao, const TVenda& pVenda,
                                                           const std::string& codigoDeAtivacao,
                                                           const std::string& chave,
                                                           const std::string& dadosCancelamento);
    std::unique_ptr<TSatLog> Requisita_ConsultarStatusOperacional(int numeroSessao);
    std::unique_ptr<TSatLog> Requisita_ConsultaSat(int numeroSessao);
    std::unique_ptr<TSatLog> Requisita_ConsultaSessao(int numeroSessao, int cNumeroDeSessao);
    // The NFC-e issuer asked what the tax authority holds of the sale's note.
    std::unique_ptr<TSatLog> Requisita_ConsultarNFCe(int numeroSessao, const TVenda& pVenda);
    std::unique_ptr<TSatLog> Requisita_TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                                                    const std::string& dadosVenda);
    std::unique_ptr<TSatLog> Requisita_ExtrairLogs(int numeroSessao, const std::string& codigoDeAtivacao);
    std::unique_ptr<TSatLog> Requisita_AtualizarSoftwareSAT();

    // Complete the request row with the device's reply and save it again.
    void Responde_EnviarDadosVenda(TSatLog& pSatLog, const std::string& pResposta);
    void Resposta(TSatLog& pSatLog, const std::string& pResposta);

    // Whether the journal holds a successful sale reply ("06000") for the
    // sale; sResposta receives the newest such reply (empty when none). Its
    // document is not read, so an NFC-e reply counts as well: this is the
    // guard against sending a sale twice and against abandoning a sale the
    // device has signed.
    bool ExisteVendaTransmitida(int pNVenda, int pNCaixa, std::string& sResposta);
    // The CF-e of the newest successful sale reply of the sale (nullptr when
    // there is none, or when that reply carries no CF-e document). A field 7
    // that is not Base64 or not XML raises the decoder's or the reader's
    // error.
    std::unique_ptr<TCFe> GetCFe(int pNVenda, int pNCaixa, std::string& sResposta);
    // Whether the journal holds a successful cancellation reply ("07000")
    // for the sale whose document reads as XML (a damaged one is left to
    // the device's session, as RequisicoesSemResposta says); sResposta
    // receives the newest such reply (empty when none). The document's kind
    // is not checked, so the NFC-e issuer's event reply counts as well: the
    // proxy applies it instead of cancelling again.
    bool ExisteCancelamentoTransmitido(int pNVenda, int pNCaixa, std::string& sResposta);
    // The cancellation document of the first successful cancellation reply
    // of the sale (oldest first); nullptr when none. sResposta receives each
    // reply walked.
    std::unique_ptr<TCFeCanc> GetCFeCanc(int pNVenda, int pNCaixa, std::string& sResposta);
    // The sale's or cancellation's request rows of a sale whose reply cannot
    // be read (none, empty, no result code, or a success whose document is
    // not readable XML), newest first, up to the newest row answered with a readable
    // success (those are the journal's to answer). pCancelamento picks
    // "CancelarUltimaVenda" rows instead of "EnviarDadosVenda".
    TModelList<TSatLog> RequisicoesSemResposta(int pNVenda, int pNCaixa, bool pCancelamento);
    // Whether the sale's send (pCancelamento: its cancellation) has such a
    // request: what became of it is not known until the device's session
    // consultation settles it. Both questions read the journal by one rule.
    bool ExisteRequisicaoSemResposta(int pNVenda, int pNCaixa, bool pCancelamento);
    // Date and time of the reply of the newest sale or cancellation row
    // answered with success ("06000", "07000"); false when there is none.
    bool UltimaTransmissao(TDateTime& pDataHora);

    // Imports a CF-e XML file chosen by the operator as if the device had
    // returned it for the sale. Every item of the file must match an item of
    // the sale (code, quantity and unit price); nothing is written otherwise.
    void GerarSatLog_Com_XML(const std::string& pFileName, const TVenda& pVenda);

private:
    std::unique_ptr<TSatLog> NovaRequisicao(const std::string& funcao, int numeroSessao, bool comCaixa);
    void Grava(TSatLog& pSatLog);
    void Responder(TSatLog& pSatLog, const std::string& pResposta);
    // Replies (UTF-8) of one sale and function, by key.
    std::vector<std::string> Respostas(int pNVenda, int pNCaixa, const std::string& funcao, bool maisNovaPrimeiro);

    TDBConnection* FConnectionLocalSat;
    TDBConnection* FConnectionZIRADodu;
};
