#pragma once
// The terminal row: one CAIXAPDV row of the back office per checkout, keyed
// by the terminal number. It says which devices the terminal drives, how it
// issues NFC-e and how its cash works. Screens that show the emission state
// observe it.

#include "platform/uDateUtils.h"

#include "persistence/uBaseData.h"

#include <string>
#include <vector>

class IObserverCaixaPDV {
public:
    virtual ~IObserverCaixaPDV() = default;
    virtual void UpdateCaixaPDV() = 0;
};

class IObservableCaixaPDV {
public:
    virtual ~IObservableCaixaPDV() = default;
    virtual void RegisterObserver(IObserverCaixaPDV* observer) = 0;
    virtual void RemoveObserver(IObserverCaixaPDV* observer) = 0;
    virtual void notityObserves() = 0;
};

class TCaixaPDV : public TBaseData, public IObservableCaixaPDV {
    DECLARE_MODEL(TCaixaPDV, TBaseData)
public:
    TCaixaPDV() = default;

    // Observers are borrowed: a screen registers when it opens and removes
    // itself when it closes. The same observer may be registered twice.
    void RegisterObserver(IObserverCaixaPDV* observer) override;
    // Removes the first registration of the observer only.
    void RemoveObserver(IObserverCaixaPDV* observer) override;
    void notityObserves() override;
    int ObserverCount() const { return int(FObservers.size()); }

    int NrCaixa = 0;
    std::string Identificacao;
    bool CONTROLAFTROCO = false;
    double FTROCOVALFIXO = 0;
    int Impressora = 0;

    const std::string& PORTACOM() const { return FPORTACOM; }
    // Ports typed in the back office often carry blanks around them.
    void SetPORTACOM(const std::string& Value);

    std::string CODIGO_ATIVACAO_SAT;
    int MODELO_SAT = 0;
    std::string CNPJ_SOFTWAREHOUSE;
    std::string ASSINATURA_SAT;
    bool TRANSMITIR_VENDA = false;
    std::string H4_PATH_XML_TESTE;
    std::string SITREG;
    TDateTime DTHORAMOVIM = 0;
    int NRPERADORCX = 0;
    std::string H4_CAMPO_PESQUISA_PRODUTO;
    std::string H4_PORTA_BALANCA;
    int H4_V4_ID = 0;
    bool H4_IMPRIME_NO_FIM = false;
    int H4_V9_ID = 0;
    std::string H4_TEF_PASTA_REQ;
    std::string H4_TEF_PASTA_RESP;
    bool H4_TEF_CONFIRMA_IMPRESSAO = false;
    bool H4_GAVETA = false;
    std::string H4_TEXTO_FIM_NAOFISCAL;
    std::string H4_TEXTO_INICIO_NAOFISCAL;
    std::string H4_COR_FONTE;
    std::string H4_COR_FUNDO;
    double H4_VALOR_PROXIMO = 0;
    bool H4_CACHE_PESQUISA = false;
    int H4_NFCE_AMBIENTE = 0;
    int H4_NFCE_NNF = 0;
    int H4_NFCE_SERIE = 0;
    std::string H4_NFCE_CERTIFICADO_PATH;
    std::string H4_NFCE_CERTIFICADO_SENHA;
    std::string H4_NFCE_CERTIFICADO_SERIE;
    std::string H4_NOME_IMPRESSORA;

    int H4_NFCE_TPEMIS() const { return FH4_NFCE_TPEMIS; }
    // The emission type is what the contingency notices show, so every set
    // tells the observers, even when the value does not change.
    void SetH4_NFCE_TPEMIS(int Value);

    TDateTime H4_NFCE_DH_CONTINGENCIA = 0;
    int H4_TABELA_PADRAO = 0;
    std::string H4_NOME_IMPRESSORA_ETIQUETA;
    bool H4_IMPRIMIR_ETIQUETA = false;
    int H4_ETIQUETA_MARGEM = 0;
    int H4_ETIQUETA_LARGURA = 0;
    int H4_ETIQUETA_ALTURA = 0;

private:
    std::string FPORTACOM;
    int FH4_NFCE_TPEMIS = 0;
    std::vector<IObserverCaixaPDV*> FObservers;
};
