#pragma once
// Tax-authority web-service simulator on loopback HTTPS (SOAP 1.2): the
// authorisation (NFeAutorizacao4), batch result (NFeRetAutorizacao4),
// protocol consultation (NFeConsultaProtocolo4), event reception
// (NFeRecepcaoEvento4: cancellations, also by substitution) and number
// voiding (NFeInutilizacao4) services of NF-e and NFC-e, and the national
// document distribution (NFeDistribuicaoDFe) of what it authorised and
// registered, for tests and for trying the program without a tax authority.
//
// It listens on 127.0.0.1 with a server certificate of its own test
// authority (made on the first run and kept in the data folder), requires a
// client certificate issued by one of the authorities of
// ArquivoCAClientes, validates every message against the schemas of
// PastaSchemas (when they are there), checks each note's signature and
// answers with the authorities' codes and texts. What it authorises, the batches it received and the
// events registered, the voided ranges and each party's distribution stay in
// the data folder across runs: estado.json holds the state as the last start
// found it, and each change after it is appended as one JSON line to
// estado-alteracoes.jsonl before its reply goes out, so that a change costs
// the same however much the simulator holds, and a simulator killed at any
// moment starts again with every change it answered. At the start the
// changes are applied to the state, which is written anew, and the journal
// is emptied.
//
// Addresses: https://127.0.0.1:<port>/<homologacao|producao>/ws/<service>.asmx;
// the environment of the path must be the message's (else 252).
//
// Distribution: each party of a note gets its documents numbered 1, 2, ...
// (its NSUs) in the order they arose: the issuer and the parties of autXML
// the authorised note (procNFe), the recipient its summary (resNFe), and all
// of them every event registered for it (procEventoNFe).

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <thread>
#include <vector>

enum class TFalhaSefaz {
    Nenhuma,
    SegurarResposta,  // processes the request, then holds the reply for EsperaMs before sending it
    RecusarConexao,   // stops listening: connections are refused
    Http500,          // answers every request with a SOAP fault and status 500, processing nothing
    ResultadoVazio,   // processes the request and answers an empty result element
    DigValErrado,     // processes the request; the protocols carry a digest that is not the note's
    OutraChave,       // processes the request; a consultation's reply names another key
};

struct TOpcoesSimuladorSefaz {
    std::string PastaDados;            // state and the simulator's own authority
    std::string PastaSchemas;          // the schemas of the layout (PL_010_V1.30); empty or
                                       // without them: messages are only checked for being well formed
    std::string ArquivoCAClientes;     // PEM: authorities whose client certificates are accepted
    int Porta = 0;                     // 0: any free port
    int ConsultasEmProcessamento = 2;  // batch queries answered 105 before the 104
    std::string VerAplic = "SP_NFE_SIM_1.00";
};

class TSimuladorSefaz {
public:
    explicit TSimuladorSefaz(TOpcoesSimuladorSefaz AOpcoes);
    ~TSimuladorSefaz();
    TSimuladorSefaz(const TSimuladorSefaz&) = delete;
    TSimuladorSefaz& operator=(const TSimuladorSefaz&) = delete;

    void Iniciar();
    void Parar();
    int Porta() const { return FPorta; }
    // The simulator's authority (PEM file), for the client's CA bundle.
    std::string ArquivoCA() const;
    std::string URLBase() const;
    // Whether messages are validated against the official schemas (found
    // in PastaSchemas) or only checked for being well formed.
    bool ValidaSchemas() const { return FValidaSchemas; }
    // The endpoint table that points every state and environment of both
    // models at this simulator, and that table written to a file.
    std::string TabelaServicos() const;
    void GravarTabelaServicos(const std::string& AArquivo) const;

    void DefinirFalha(TFalhaSefaz AFalha, int AEsperaMs = 0);
    void DefinirConsultasEmProcessamento(int n);
    // The UTC offset, in minutes east, of the times it answers with
    // (receipts, registrations); Brasília time (-180) until changed.
    void DefinirFuso(int AMinutos) { FFuso = AMinutos; }

    // What the simulator knows.
    bool Autorizada(const std::string& AChave) const;
    // The keys of the notes it authorised that no cancellation (by itself or
    // by substitution) has withdrawn, in key order.
    std::vector<std::string> NotasValidas() const;
    std::string ProtocoloDe(const std::string& AChave) const;
    std::string DigValDe(const std::string& AChave) const;
    int Requisicoes() const { return FRequisicoes.load(); }
    // The last request received: its request line, headers and body.
    std::string UltimaRequisicao() const;
    std::string UltimoCorpo() const;
    // Registers an event (a procEventoNFe text) for a key it authorised.
    void RegistrarEvento(const std::string& AChave, const std::string& AProcEvento);
    // Registers a cancellation of an authorised key and answers the event's
    // protocol. AId replaces the event's Id (for tests of odd Ids).
    std::string RegistrarCancelamento(const std::string& AChave, const std::string& AId = {});

private:
    struct TNota {
        std::string nProt, dhRecbto, digVal, tpAmb, cStat, xMotivo;
        std::vector<std::string> eventos;
        std::string xml;  // the signed NFe element as received
    };
    struct TDocDist {
        std::string schema, chave, xml;
    };
    struct TLote {
        std::string tpAmb, cUF;
        int consultas = 0;
        std::vector<std::string> protocolos;  // protNFe texts
        int cStat = 104;
    };
    struct TResposta {
        int status = 200;
        std::string corpo;
        bool segurar = false;
    };

    // Reads estado.json and applies the journal after it; when the journal
    // held anything, writes the state anew and empties the journal.
    void CarregarEstado();
    void GravarInstantaneo() const;
    // Appends a change to the journal and applies it (holding FTrava). The
    // change is on disk (handed to the system) when this returns.
    void Alterar(nlohmann::json AAlteracao);
    void Aplicar(const nlohmann::json& AAlteracao);
    static TNota NotaDe(const nlohmann::json& AJson);
    static nlohmann::json JsonDe(const TNota& ANota);
    static TLote LoteDe(const nlohmann::json& AJson);
    static nlohmann::json JsonDe(const TLote& ALote);
    std::string ArquivoDiario() const;
    void PrepararCertificados();
    void Escutar();
    void FecharEscuta();
    void LoopAceitar();
    void Atender(int fd);
    TResposta Processar(const std::string& caminho, const std::string& tipo, const std::string& corpo,
                        const std::string& cnpjCliente);
    std::string Autorizacao(const std::string& msg, const std::string& amb, const std::string& cnpjCliente);
    std::string RetAutorizacao(const std::string& msg, const std::string& amb);
    std::string Consulta(const std::string& msg, const std::string& amb);
    std::string RecepcaoEvento(const std::string& msg, const std::string& amb);
    std::string Inutilizacao(const std::string& msg, const std::string& amb);
    std::string Distribuicao(const std::string& msg, const std::string& amb, const std::string& cnpjCliente);
    std::string ProtNFe(const std::string& chave, const TNota& n) const;
    std::string Motivo(int cStat) const;
    bool ValidarSchema(const std::string& xml, const std::string& xsd, std::string& erro);
    std::string Agora() const;
    std::string NovoProtocolo(const std::string& cUF);
    std::string ProximoProtocolo(const std::string& cUF);  // holding FTrava

    TOpcoesSimuladorSefaz FOpcoes;
    std::map<int, std::string> FMotivos;
    bool FValidaSchemas = false;
    mutable std::mutex FTrava;
    std::map<std::string, TNota> FNotas;
    std::map<std::string, TLote> FLotes;
    std::vector<std::string> FInutilizacoes;                     // "cUF|ano|doc|mod|serie|ini|fin" of the voided ranges
    std::map<std::string, std::vector<TDocDist>> FDistribuicao;  // by CNPJ/CPF; NSU = position + 1
    long long FSequencia = 0;
    long long FAlteracoes = 0;  // number of the last change applied
    int FDiario = -1;           // the journal, open for appending
    std::string FUltimaRequisicao, FUltimoCorpo;

    void* FCtx = nullptr;  // SSL_CTX
    std::atomic<int> FEscuta{-1};
    int FPorta = 0;
    std::atomic<bool> FParar{false};
    std::atomic<int> FRequisicoes{0};
    std::atomic<int> FFuso{-180};
    std::thread FAceitar;
    std::mutex FTravaConexoes;
    std::vector<std::thread> FConexoes;
    std::condition_variable FCvParar;
    std::mutex FTravaFalha;
    TFalhaSefaz FFalha = TFalhaSefaz::Nenhuma;
    int FEsperaMs = 0;
    std::map<std::string, void*> FSchemas;  // xmlSchemaPtr by file
    std::mutex FTravaSchemas;
};
