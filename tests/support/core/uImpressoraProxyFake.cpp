/*
 * Stands in for the printer proxy by storing one TChamada per call, with the operation's name and
 * the few values a test may want to compare. Methods with data fill the record themselves or
 * through a helper, and all of them end in Registrar, which stores it and raises when a failure is
 * set. Values are copied out, so the records stay valid after the sale or movement is gone.
 */
#include "tests/support/core/uImpressoraProxyFake.h"

#include "platform/uSysUtils.h"

#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaMovimento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

// The record is stored before the raise, so a test sees the attempt even when it fails. While
// Falha holds a text, every call raises with it; emptying it lets calls succeed again.
void TImpressoraProxyFake::Registrar(TChamada c)
{
    Chamadas.push_back(std::move(c));
    if (!Falha.empty()) throw Exception(Falha);
}

void TImpressoraProxyFake::Registrar(const char* operacao)
{
    TChamada c;
    c.Operacao = operacao;
    Registrar(std::move(c));
}

// Only the sale's number is kept, which is enough to tell which sale was printed.
void TImpressoraProxyFake::RegistrarVenda(const char* operacao, const TVenda& pVenda)
{
    TChamada c;
    c.Operacao = operacao;
    c.NVenda = pVenda.NVENDA;
    Registrar(std::move(c));
}

void TImpressoraProxyFake::AbrirGaveta() { Registrar("AbrirGaveta"); }

bool TImpressoraProxyFake::StatusDaGaveta()
{
    // Recorded first, so a failure set in Falha raises before the fixed answer is given.
    Registrar("StatusDaGaveta");
    return true;
}

void TImpressoraProxyFake::CortaPapel() { Registrar("CortaPapel"); }

// The three fiscal prints keep only the operation's name; the document itself is not recorded.
void TImpressoraProxyFake::ImprimirExtratoSAT(const TCFe&) { Registrar("ImprimirExtratoSAT"); }
void TImpressoraProxyFake::ImprimirExtratoSATResumido(const TCFe&) { Registrar("ImprimirExtratoSATResumido"); }
void TImpressoraProxyFake::ImprimirCancelamento(const TCFeCanc&) { Registrar("ImprimirCancelamento"); }

void TImpressoraProxyFake::ImprimirNFCe(const std::string& xml)
{
    TChamada c;
    c.Operacao = "ImprimirNFCe";
    // Texto holds the whole XML here, while MarcaQueJaImprimiu uses the same field for the key, so
    // read it together with Operacao.
    c.Texto = xml;
    Registrar(std::move(c));
}

void TImpressoraProxyFake::ImprimirExtratoNaoFiscal(const TVenda& v) { RegistrarVenda("ImprimirExtratoNaoFiscal", v); }
void TImpressoraProxyFake::ImprimirCupomVinculado(const TVenda& v) { RegistrarVenda("ImprimirCupomVinculado", v); }
void TImpressoraProxyFake::ImprimirEtiqueta(const TVenda& v) { RegistrarVenda("ImprimirEtiqueta", v); }
void TImpressoraProxyFake::ImprimirSeparacao(const TVenda& v) { RegistrarVenda("ImprimirSeparacao", v); }
void TImpressoraProxyFake::ImprimirVendaExcluida(const TVenda& v) { RegistrarVenda("ImprimirVendaExcluida", v); }

void TImpressoraProxyFake::ImprimirAbertura(double pFundoDeTroco)
{
    TChamada c;
    c.Operacao = "ImprimirAbertura";
    c.Valor = pFundoDeTroco;
    Registrar(std::move(c));
}

void TImpressoraProxyFake::ImprimirFechamento(TUsuario& pUsuario, const TModelList<TCaixaFechamento>& pLista)
{
    TChamada c;
    c.Operacao = "ImprimirFechamento";
    c.Usuario = pUsuario.USUOPID;
    // Carteiras and Digitados grow together: the same index in both belongs to one closing line,
    // in the order of the list.
    for (TCaixaFechamento* l : pLista) {
        c.Carteiras.push_back(l->S4_CARCOD);
        c.Digitados.push_back(l->S4_VALOR_DIGITADO);
    }
    Registrar(std::move(c));
}

namespace {
// Cash supply and withdrawal share this one mapping, so their records differ only in Operacao and
// can be compared field by field.
TImpressoraProxyFake::TChamada DoMovimento(const char* op, const TCaixaMovimento& m)
{
    TImpressoraProxyFake::TChamada c;
    c.Operacao = op;
    c.Valor = m.S2_VALOR;
    c.Usuario = m.S2_USUOPID;
    c.Sessao = m.S2_S1_ID;
    c.Carteira = m.S2_CARCOD;
    c.TipoOperacao = m.S2_TIPO_OPERACAO;
    return c;
}
}  // namespace

void TImpressoraProxyFake::Suprimento(TCaixaMovimento& pMovimento) { Registrar(DoMovimento("Suprimento", pMovimento)); }

void TImpressoraProxyFake::Sangria(TCaixaMovimento& pMovimento) { Registrar(DoMovimento("Sangria", pMovimento)); }

void TImpressoraProxyFake::MarcaQueJaImprimiu(const std::string& pChave)
{
    TChamada c;
    c.Operacao = "MarcaQueJaImprimiu";
    c.Texto = pChave;
    Registrar(std::move(c));
}

// The non-fiscal mark is known by the sale's number, so it goes into NVenda and Texto is not set.
void TImpressoraProxyFake::MarcaQueJaImprimiuNaoFiscal(int pNVenda)
{
    TChamada c;
    c.Operacao = "MarcaQueJaImprimiuNaoFiscal";
    c.NVenda = pNVenda;
    Registrar(std::move(c));
}
