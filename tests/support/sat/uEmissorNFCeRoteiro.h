#pragma once
// An NFC-e issuer for tests, speaking the fiscal proxy's contract (ISatNFCe)
// the way the real issuer does towards the tax authority: it keeps the
// cancellation events the authority registered, per access key, refuses a
// second event of a note as a duplicate, answers the note consultation from
// what is registered, and can lose the reply of a cancellation on the way
// back (the event registered, the terminal told nothing).
//
// Sales are not issued here: tests put their NFC-e sales in the database as
// issued (model "65", key, number, status 40).

#include "sat/uISatNFCe.h"

#include <map>
#include <string>

class TEmissorNFCeRoteiro : public ISatNFCe {
public:
    // ---- script
    // The next cancellation is registered but its reply is lost (empty).
    bool PerderRespostaCancelamento = false;
    // The note consultation raises this text (empty: it answers).
    std::string FalhaConsulta;
    // Protocol numbers of the events, counting up from this one.
    long long ProximoProtocolo = 135260000000001;

    // ---- what happened
    // The events registered by the authority, by access key (44 digits):
    // their protocols.
    std::map<std::string, std::string> Eventos;
    int Cancelamentos = 0;  // cancellation requests received
    int Duplicidades = 0;   // refused as a second event of a note
    int Consultas = 0;

    // The event reply as the issuer hands it back (ANSI/ASCII XML).
    static std::string XMLEvento(const std::string& chave, const std::string& protocolo);
    // The reply line of a registered cancellation.
    static std::string RespostaCancelamento(int sessao, const std::string& chave, const std::string& protocolo);

    std::string EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao, const std::string& dadosVenda,
                                   TVenda& pVenda) override;
    std::string ConsultarNFCe(int numeroSessao, TVenda& pVenda) override;

    std::string GetModelo() override { return "NFCe Sefaz"; }
    std::string GetVersaoLayoutEntrada() override { return "00.06"; }
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override { return ""; }
    std::string ConsultarStatusOperacional(int sessao, const std::string&) override;
    std::string CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao, const std::string& chave,
                                    const std::string& dadosCancelamento) override;
    std::string ConsultarSAT(int sessao) override;
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return ""; }
    std::string TesteFimAFim(int, const std::string&, const std::string&) override { return ""; }
    std::string ExtrairLogs(int, const std::string&) override { return ""; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return ""; }
};
