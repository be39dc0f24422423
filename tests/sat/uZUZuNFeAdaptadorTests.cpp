// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators share their names with the terminal configuration's stock kinds. Stored NFC-e read back through the real
// NF-e component, as the program installs it at start-up: an archived (signed, unsent) note and an authorised one,
// through the archive's GetCFeNormal on embedded databases.

#include "sale/uModelVenda.h"

#include "sat/uBLLVendaArquivoCFe.h"
#include "sat/uCFe.h"
#include "sat/uIZUZuNFe.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfe/model/pcnNFe.h"
#include "nfe/webservices/ZUZuNFe.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/nfe/uPKITeste.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class ZUZuNFeAdaptadorTest : public ::testing::Test {
protected:
    ZUZuNFeAdaptadorTest()
    {
        dm.WriteIniFor(db);
        venda.NVENDA = 21;
        venda.NCAIXA = 3;
        venda.DTVENDA = EncodeDate(2025, 3, 14);
        venda.MODELO_DOC = "65";
        InstalarZUZuNFe();
        SetLeitorArquivoFiscal(std::make_shared<TLeitorArquivoFiscalCFe>());
    }
    ~ZUZuNFeAdaptadorTest() override
    {
        SetLeitorArquivoFiscal(nullptr);
        SetZUZuNFeFactory(nullptr);
    }

    // A note signed with the company certificate, as the issuer keeps it
    // in offline contingency.
    std::string NFCeAssinada(TNFe& copia)
    {
        TZUZuNFe nfe;
        const TCertificadoTeste& c = TPKITeste::Instancia().Empresa();
        nfe.Configuracoes().Geral().SetSSLCryptLib(cryWinCrypt);
        nfe.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
        nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
        nfe.Configuracoes().Certificados().SetDadosPFX(c.Pfx);
        nfe.Configuracoes().Certificados().SetSenha(c.Senha);
        nfe.Configuracoes().Arquivos().Salvar = false;
        NotaFiscal& nota = nfe.NotasFiscais().Add();
        PreencherNFCe(nota.NFe(), CenarioCorpus("nfce-contingencia-pix"));
        nota.Assinar();
        copia.Assign(nota.NFe());
        return nota.XMLAssinado();
    }

    TTerminalSaoPaulo terminal;
    TTestDatabases db;
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    TVenda venda;
    TBLLVendaArquivo bll{&db.Local(), &db.BackOffice()};
};

TEST_F(ZUZuNFeAdaptadorTest, ArchivedAndAuthorisedNFCeAreReadIntoACFe)
{
    TNFe assinada;
    TNFe autorizada;
    auto writer = CriarWriterNFCe(autorizada);
    struct TCaso {
        const char* nome;
        std::string xml;
        const TNFe* nfe;
    };
    const TCaso casos[] = {
        {"archived, signed", NFCeAssinada(assinada), &assinada},
        {"authorised", GerarNFCeAssinada(autorizada, *writer, CenarioCorpus("nfce-autorizada")), &autorizada},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTestDatabases::Exec(db.Local(), "DELETE FROM VEND_ARQUIVOS");
        bll.GuardarArquivo(venda, c.xml, XML_Cfe_Normal);
        std::unique_ptr<TCFe> cfe = bll.GetCFeNormal(venda);
        ASSERT_TRUE(cfe);
        EXPECT_EQ(cfe->infCFe->Id, c.nfe->infNFe.ID);
        EXPECT_EQ(cfe->infCFe->ide->nCFe, c.nfe->Ide.nNF);
        EXPECT_EQ(cfe->infCFe->emit->CNPJ, "11222333000181");
        EXPECT_EQ(cfe->infCFe->det.Count(), c.nfe->Det.Count());
        EXPECT_EQ(cfe->xml, c.xml);
    }
}

TEST_F(ZUZuNFeAdaptadorTest, TheComponentRaisesTheReadersErrorAndCountsFromZero)
{
    std::unique_ptr<IZUZuNFe> nfe = CreateZUZuNFe();
    EXPECT_FALSE(nfe->NotasFiscais().LoadFromString("<nfeProc/>", false));
    EXPECT_EQ(MessageOf([&] { nfe->NotasFiscais().Items(0); }), "List index out of bounds (0)");
    EXPECT_FALSE(MessageOf([&] { nfe->NotasFiscais().LoadFromString("<NFe><infNFe></NFe>", false); }).empty());
    EXPECT_EQ(nfe->NotasFiscais().Count(), 1);
    nfe->NotasFiscais().Clear();
    EXPECT_EQ(nfe->NotasFiscais().Count(), 0);
    nfe->SetPathSalvar("/tmp/kivo-nfe/");
    EXPECT_EQ(static_cast<TZUZuNFeAdaptador&>(*nfe).Componente().Configuracoes().Arquivos().PathSalvar(),
              "/tmp/kivo-nfe/");
}

}  // namespace
