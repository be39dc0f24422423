#pragma once
// Settings of the NF-e component: the generic DF-e settings with the NF-e
// kinds of the general part (model, layout version, consumer security code,
// QR-code version, writer switches) and of the file part (folders of notes,
// voidings and events, save switches). The endpoint table is
// "ZUZuNFeServicos"; the INI section would be "NFe".

#include "nfe/model/pcnConversaoNFe.h"
#include "nfe/webservices/ZUZuDFeConfiguracoes.h"

class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;
    void Assign(const TGeralConf& Source) override;

    TpcnModeloDF ModeloDF() const { return FModeloDF; }
    void SetModeloDF(TpcnModeloDF v);
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    TpcnVersaoDF VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TpcnVersaoDF v) { FVersaoDF = v; }
    bool AtualizarXMLCancelado = false;
    const std::string& IdCSC() const { return FIdCSC; }
    void SetIdCSC(const std::string& v);
    const std::string& CSC() const { return FCSC; }
    void SetCSC(const std::string& v);
    TpcnVersaoQrCode VersaoQRCode = veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;

private:
    TpcnModeloDF FModeloDF = moNFe;
    int FModeloDFCodigo = 55;
    TpcnVersaoDF FVersaoDF = ve400;
    std::string FIdCSC, FCSC;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConf& Source) override;

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    std::string PathArquivoMunicipios;

    std::string GetPathNFe(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {},
                           int Modelo = 0);
    std::string GetPathInu(const std::string& CNPJ = {}, const std::string& IE = {},
                           const std::string& ModeloDescr = {});
    std::string GetPathEvento(TZUZuTipoEvento tipoEvento, const std::string& CNPJ = {}, const std::string& IE = {},
                              TDateTime Data = 0);
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TZUZuDFe* AOwner);

    TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
