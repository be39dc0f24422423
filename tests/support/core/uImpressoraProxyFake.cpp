#include "uImpressoraProxyFake.h"

#include "uSysUtils.h"

void TImpressoraProxyFake::Registrar(TChamada c)
{
    Chamadas.push_back(std::move(c));
    if (!Falha.empty()) throw Exception(Falha);
}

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
    for (TCaixaFechamento* l : pLista) {
        c.Carteiras.push_back(l->S4_CARCOD);
        c.Digitados.push_back(l->S4_VALOR_DIGITADO);
    }
    Registrar(std::move(c));
}

namespace {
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

void TImpressoraProxyFake::Suprimento(TCaixaMovimento& pMovimento)
{
    Registrar(DoMovimento("Suprimento", pMovimento));
}

void TImpressoraProxyFake::Sangria(TCaixaMovimento& pMovimento)
{
    Registrar(DoMovimento("Sangria", pMovimento));
}
