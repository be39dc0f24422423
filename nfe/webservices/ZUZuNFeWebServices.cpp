#include "ZUZuNFeWebServices.h"

#include "ZUZuDFeException.h"
#include "ZUZuDFeUtil.h"
#include "ZUZuNFe.h"

TWebServices::TWebServices(TZUZuNFe& AOwner) : FZUZuNFe(AOwner)
{
    TNotasFiscais& notas = AOwner.NotasFiscais();
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, notas);
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, notas);
    FRecibo = std::make_unique<TNFeRecibo>(AOwner, notas);
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, notas);
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe());
    FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner);
    FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner);
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner);
}

TWebServices::~TWebServices()
{
    // Freed in the order they were made.
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FRecibo.reset();
    FConsulta.reset();
    FInutilizacao.reset();
    FConsultaCadastro.reset();
    FEnvEvento.reset();
    FAdministrarCSCNFCe.reset();
    FDistribuicaoDFe.reset();
    FEnvioWebService.reset();
}

void TWebServices::Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal)
{
    std::string digitos;
    for (char c : CNPJ)
        if (c >= '0' && c <= '9') digitos += c;
    if (!ValidarCNPJ(digitos) && !ValidarCPF(digitos)) throw EZUZuNFeException("CNPJ: " + digitos + ", inválido.");
    TNFeInutilizacao& s = *FInutilizacao;
    s.CNPJ = digitos;
    s.Modelo = Modelo;
    s.Serie = Serie;
    s.Ano = Ano;
    s.NumeroInicial = NumeroInicial;
    s.NumeroFinal = NumeroFinal;
    s.SetJustificativa(AJustificativa);
    if (!s.Executar()) FZUZuNFe.GerarException(s.Msg);
}
