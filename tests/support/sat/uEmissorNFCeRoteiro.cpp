/*
 * Plays the NFC-e issuer from memory, answering with pipe-separated replies that start with the
 * session number. Cancellations store a protocol per access key in Eventos, and later
 * cancellations and queries are answered from that map. Counters and failure switches let a test
 * provoke lost replies and failed queries and see how often each call was made.
 */
#include "tests/support/sat/uEmissorNFCeRoteiro.h"

#include "platform/uBase64Codec.h"
#include "platform/uSysUtils.h"

#include "sale/uModelVenda.h"

std::string TEmissorNFCeRoteiro::XMLEvento(const std::string& chave, const std::string& protocolo)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
           "<tpAmb>2</tpAmb><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
           "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat>"
           "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           chave + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><nProt>" + protocolo +
           "</nProt></infEvento></retEvento></retEnvEvento>";
}

std::string TEmissorNFCeRoteiro::RespostaCancelamento(int sessao, const std::string& chave,
                                                      const std::string& protocolo)
{
    // The event XML travels as Base64 in the seventh field; cancellation and query share this
    // reply, so both report a cancelled note alike.
    return IntToStr(sessao) + "|07000|0000|Evento registrado e vinculado a NF-e|||" +
           EncodeBase64(XMLEvento(chave, protocolo)) + "|||";
}

std::string TEmissorNFCeRoteiro::EnviarDadosVendaV2(const std::string&, int, const std::string&, TVenda&)
{
    // A sale can't be issued here: the call throws, so a test that reaches it by mistake doesn't
    // go on.
    throw Exception("E001: emissão não prevista neste roteiro");
}

std::string TEmissorNFCeRoteiro::ConsultarStatusOperacional(int sessao, const std::string&)
{
    return IntToStr(sessao) + "|10000|Resposta com Sucesso.|||9999||||||||||||||0.06||||||||";
}

std::string TEmissorNFCeRoteiro::ConsultarSAT(int sessao) { return IntToStr(sessao) + "|08000|NFC-e em operação.||"; }

std::string TEmissorNFCeRoteiro::CancelarUltimaVenda(int numeroSessao, const std::string&, const std::string& chave,
                                                     const std::string&)
{
    ++Cancelamentos;
    // The proxy names the note as the CF-e key is named ("CFe" + key).
    const std::string nota = chave.size() > 44 ? chave.substr(chave.size() - 44) : chave;
    if (Eventos.count(nota)) {
        ++Duplicidades;
        return IntToStr(numeroSessao) + "|07001|573|Rejeição: Duplicidade de evento|||";
    }
    const std::string protocolo = std::to_string(ProximoProtocolo++);
    // The event is recorded before the reply can be lost. The caller then gets an empty answer
    // once, while a second cancellation meets rejection 573 and a query finds the stored protocol.
    Eventos[nota] = protocolo;
    if (PerderRespostaCancelamento) {
        PerderRespostaCancelamento = false;
        return "";
    }
    return RespostaCancelamento(numeroSessao, nota, protocolo);
}

std::string TEmissorNFCeRoteiro::ConsultarNFCe(int numeroSessao, TVenda& pVenda)
{
    ++Consultas;
    // The query is counted even when it fails, and it keeps failing while FalhaConsulta holds a
    // text.
    if (!FalhaConsulta.empty()) throw Exception(FalhaConsulta);
    // The key is looked up as it stands, with no prefix cut, so it must be the bare one stored by
    // CancelarUltimaVenda.
    const auto e = Eventos.find(pVenda.CHAVE_ACESSO);
    if (e == Eventos.end()) return IntToStr(numeroSessao) + "|07100|100|Autorizado o uso da NF-e|||";
    return RespostaCancelamento(numeroSessao, e->first, e->second);
}
