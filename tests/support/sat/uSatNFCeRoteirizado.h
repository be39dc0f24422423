#pragma once
// An NFC-e issuer for tests whose tax authority follows a script, speaking
// the fiscal proxy's contract (ISatNFCe) the way the program's issuer does:
// it draws the note's number (a sale that has one keeps it), saves the sale
// at 35 with number, series and batch in a transaction of its own (so that a
// caller's rollback cannot undo the signed sale, and a caller holding a
// write on the sale's row makes that save fail after the number was drawn),
// then answers from the script:
// - authorised: "06000" with the note (emission type 1) and its protocol;
// - on a terminal in offline contingency (H4_NFCE_TPEMIS = 9) an authorised
//   step issues the note in contingency: "06000", emission type 9, nothing
//   sent;
// - "Erro Interno: 12002" / "12007" (the authority not reached; the key is
//   saved on the sale, as the issuer does before it consults the note),
//   "12030" / "12031" (connection lost after the request went): "06001" with
//   the transport error's text, the note at 35;
// - a rejection: "06001" with "Rejeição: ...", the note at 35 keeping its
//   number, no key;
// - a failure before the number ("E001: " raised, nothing saved) or after
//   the save at 35 ("E001: " raised).

#include "sat/uISatNFCe.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBLLVenda;
class TDBConnection;

class TSatNFCeRoteirizado : public ISatNFCe {
public:
    enum class TDesfecho {
        Autorizar,
        Sefaz12002,
        Sefaz12007,
        Sefaz12030,
        Sefaz12031,
        Rejeitar,
        FalharAntesDe35,
        FalharDepoisDe35,
    };

    // The sale's rows are saved through these connections (the local one
    // holds VEND).
    TSatNFCeRoteirizado(TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu);
    ~TSatNFCeRoteirizado() override;

    // ---- script
    // The outcomes of the next sends, in order; an empty script authorises.
    std::deque<TDesfecho> Roteiro;
    int ProximoNumero = 1001;
    int Serie = 1;
    int ProximoLote = 1;
    std::string CNPJ = "11222333000181";
    // The environment the authority answers from (tpAmb): 2 homologation,
    // whose notes are never posted to the back office; 1 production.
    int Ambiente = 2;

    // ---- what happened
    struct TEnvio {
        int NVenda = 0;
        int Numero = 0;  // 0: failed before the number
        int TpEmis = 0;  // emission type of the note
        TDesfecho Desfecho = TDesfecho::Autorizar;
        std::string Chave;  // 44 digits (empty before the number)
    };
    std::vector<TEnvio> Envios;
    // Notes issued in offline contingency, by key: the sale's number.
    std::map<std::string, int> EmContingencia;

    // The texts of the script's failures.
    static std::string TextoTransporte(int codigo);
    static constexpr const char* TextoRejeicao = "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso";
    static constexpr const char* TextoFalhaAntes = "E001: Falha ao gerar a NFC-e";
    static constexpr const char* TextoFalhaDepois = "E001: Falha ao ler o retorno da Sefaz";

    // The 44-digit key of a note of this issuer.
    std::string Chave(int numero, int tpEmis, int nvenda) const;
    // The note's XML (ANSI/ASCII) as the reply carries it.
    std::string XMLNota(const TVenda& venda, const std::string& chave, int numero, int tpEmis, bool autorizada) const;

    std::string EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao, const std::string& dadosVenda,
                                   TVenda& pVenda) override;

    std::string GetModelo() override { return "NFCe Sefaz"; }
    std::string GetVersaoLayoutEntrada() override { return "00.06"; }
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override { return ""; }
    std::string ConsultarStatusOperacional(int sessao, const std::string&) override;
    std::string CancelarUltimaVenda(int, const std::string&, const std::string&, const std::string&) override
    {
        return "";
    }
    std::string ConsultarSAT(int sessao) override;
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return ""; }
    std::string TesteFimAFim(int, const std::string&, const std::string&) override { return ""; }
    std::string ExtrairLogs(int, const std::string&) override { return ""; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return ""; }

private:
    std::unique_ptr<TBLLVenda> FBLLVenda;
};
