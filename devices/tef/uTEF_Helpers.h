#pragma once
// The file exchange with the card program (IntPos): the terminal writes each
// request into the request folder, the card program acknowledges it with
// "IntPos.Sts" and answers with "IntPos.001" in the reply folder. Files are
// lines "NNN-NNN = value" in the ANSI code page with CR LF line ends; a
// request ends with "999-999 = 0".
//
// The steps come in two flavours: the shared one, used by the PayGo client,
// and the SiTef client's, whose acknowledgement wait also removes the
// request, whose reply wait discards a reply of another identification and
// goes on waiting, and whose operator message is traced to the program log.
//
// Every wait runs on the user-interface thread. Its pauses go through a
// settable clock (tests drive the card-program simulator with it) and, in
// between, through a hook the views install so that the screen keeps
// painting. The reply is awaited without a time-out: giving up could leave an
// approved charge without its record.

#include "platform/uClasses.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A loaded IntPos file: field key ("001-000") to its value.
using TArquivoIntPos = std::map<std::string, std::string>;

enum class TVarianteIntPos { Padrao, SiTef };

class TImpressoraProxy;

class TTEF_Helpers {
public:
    TTEF_Helpers() = delete;

    static constexpr const char* ArquivoTemporario = "IntPos.tmp";
    // The request in the request folder and the reply in the reply folder.
    static constexpr const char* ArquivoIntPos001 = "IntPos.001";
    static constexpr const char* ArquivoStatus = "IntPos.Sts";
    static constexpr const char* MensagemTEFInativo = "TEF Não está ativo";

    // "IntPos." and the identification: the reply kept after it was read.
    static std::string NomeRespostaGuardada(const std::string& pIdentificacao);
    // The folder with its trailing separator ("\" or "/" accepted as one);
    // an empty folder stays empty.
    static std::string PastaTEF(const std::string& pPasta);

    // Loads and parses a file; a file that cannot be read or that holds a
    // key twice raises.
    static TArquivoIntPos CarregaArquivo(const std::string& pFileName);
    // Every reply ("IntPos.*") left in the folder and its sub-folders, in
    // name order: what an interrupted run left for the start-up to settle.
    static std::vector<std::string> RespostasDeixadas(const std::string& pPastaResp);
    // A date or time the card program wrote; one that does not parse stays
    // empty (0).
    static double DataOuVazia(const std::string& pValor, const char* pFormato);
    // A receipt line as printed: the card program's double quotes removed.
    static std::string SemAspas(std::string pLinha);
    // The printer proxy handed in, else the program's; none raises
    // "Impressora não configurada".
    static TImpressoraProxy* ProxyDeImpressao(TImpressoraProxy* pImpressoraProxy);
    // Key = characters 1 to 7 of each line, value = characters 11 onwards,
    // trimmed. Empty lines carry no field and are passed over.
    static TArquivoIntPos TStringList_to_TDictionary(const TStringList& pLinhas);
    // The value of the key; empty when the file lacks it.
    static std::string LeCampo(const std::string& sCampo, const TArquivoIntPos& sArquivo);
    // "NNN-NNN = value".
    static std::string Linha(const std::string& pCampo, const std::string& pValor);

    // Writes the request ("999-999 = 0" is added) to "IntPos.tmp" and moves
    // it to "IntPos.001" in the request folder. A request still standing
    // there (the card program never took it) is removed first, so that a
    // later card program never acts on it; a move that fails raises
    // "TEF Não está ativo".
    static void EnviaRequisicao(const std::vector<std::string>& pLinhas, const std::string& pPastaReq);

    // Up to 7 attempts one second apart for an "IntPos.Sts" whose 001-000 is
    // the identification; it is deleted when found (the SiTef flavour also
    // deletes the request). One of another identification stays where it
    // is. Without a match the request is removed and "TEF Não está ativo"
    // raised.
    static void AguardaIntPosSTS(const std::string& pIdentificacao, const std::string& pPastaResp,
                                 const std::string& pPastaReq, TVarianteIntPos pVariante = TVarianteIntPos::Padrao);
    // Waits, without a time-out, for the reply "IntPos.001"; once it is there
    // waits 500 ms more for the card program to finish writing, loads it and
    // keeps it as "IntPos." + identification. A reply of another
    // identification is deleted and raises "Inconsistência no campo 001-000
    // do arquivo <name> gerado pelo TEFe" (the SiTef flavour goes on
    // waiting). A reply that cannot be loaded stays in place and raises.
    static TArquivoIntPos AguardaIntPos001(int pIdentificacao, const std::string& pPastaResp,
                                           TVarianteIntPos pVariante = TVarianteIntPos::Padrao);
    // The card program's message (030-000, trimmed) in a notice captioned
    // "ATENÇÃO" that closes by itself after 5 seconds; nothing when empty.
    static void MensagemIntPos(const TArquivoIntPos& pArquivoIntPos,
                               TVarianteIntPos pVariante = TVarianteIntPos::Padrao);

    // The file of the folder named so, without regard to case (the card
    // program may write "INTPOS.STS"); "" when there is none.
    static std::string LocalizaArquivo(const std::string& pPasta, const std::string& pNome);
    // Deletes every file of the folder named so, without regard to case.
    static void ApagaArquivo(const std::string& pPasta, const std::string& pNome);

    // A random identification from 0 to 999998, for the requests that belong
    // to no payment (cancellations, administrative functions).
    static int IdentificacaoAleatoria();

    // The clock of every pause (milliseconds); nullptr puts back the real
    // sleep.
    using TPausa = std::function<void(int)>;
    static void SetPausa(TPausa pPausa);
    static void Pausa(int pMilissegundos);
    // Lets the screen repaint during a wait; installed by the views (nothing
    // until then).
    static void SetProcessaMensagens(std::function<void()> pProcessa);
    static void ProcessaMensagens();

    // Pace of the looks for a reply that is not there yet.
    static constexpr int IntervaloResposta = 100;
};
