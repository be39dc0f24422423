// The writer's frame (key, root, supplement, signature, protocol), the
// identification and the parties.

#include "platform/uFiles.h"

#include "nfe/xml/ZUZuDFeUtil.h"

#include "tests/nfe/xml/NFeXmlWriterFixture.h"
#include "tests/support/nfe/uNFeCorpus.h"
#include "tests/support/uTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The names of the children of an element, in order, "a,b,c".
std::string Filhos(TZUZuXmlNode no)
{
    // Joins the local names of the direct children, so a prefix would be dropped and a node
    // without children gives an empty string. The comma goes in front of every name but the first.
    std::string s;
    for (const TZUZuXmlNode& f : no.Childrens()) s += (s.empty() ? "" : ",") + f.LocalName();
    return s;
}

// Reads the root from the writer's current document at the time of the call, so call it after
// GerarXml and again after the next one. The root itself can change, from NFe to nfeProc.
TZUZuXmlNode Raiz(TNotaTeste& n) { return n.w->Document().DocumentElement(); }

// ------------------------------------------------------------------- frame

TEST(Frame, ASignedNFCeHoldsInfNFeSupplementAndSignatureAndAnAuthorisedOneIsWrapped)
{
    TTerminalSaoPaulo terminal;
    TNFe nfe;
    // The writer is made over an empty note and the scenario is filled in afterwards; generation
    // reads the note as it stands when it runs.
    auto w = CriarWriterNFCe(nfe);
    TCenarioNFCe cenario = CenarioCorpus("nfce-normal");
    GerarNFCeAssinada(nfe, *w, cenario);
    TZUZuXmlNode raiz = w->Document().DocumentElement();
    EXPECT_EQ(raiz.Name(), "NFe");
    EXPECT_EQ(Filhos(raiz), "infNFe,infNFeSupl,Signature");
    EXPECT_EQ(Filhos(raiz.Find("infNFe")), "ide,emit,dest,det,det,det,det,det,total,transp,pag,infAdic");
    // A same-document reference of XML signatures: "#" and then the Id attribute of infNFe.
    EXPECT_EQ(nfe.signature.URI, "#" + nfe.infNFe.ID);

    // A protocol number in the note is enough for the next generation to wrap NFe in nfeProc and
    // append protNFe. The root must be fetched again, as the earlier one was NFe.
    nfe.procNFe.nProt = "135250001234567";
    w->GerarXml();
    raiz = w->Document().DocumentElement();
    EXPECT_EQ(raiz.Name(), "nfeProc");
    EXPECT_EQ(raiz.GetAttribute("versao"), "4.00");
    EXPECT_EQ(raiz.NamespaceURI(), NAME_SPACE_NFE);
    EXPECT_EQ(Filhos(raiz), "NFe,protNFe");
    // rfind with position 0 can match only at the start, so this checks a prefix: no XML
    // declaration comes first, and both nfeProc and the inner NFe declare the namespace.
    EXPECT_EQ(w->Document().Xml().rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe ",
                                        0),
              0u);
}

TEST(Frame, TheKeyUpdatesTheTreeAndADrawnCodeStays)
{
    TNotaTeste n;
    // Zero means no code yet: generation draws one, writes it back to the note and builds the key
    // from it.
    n.nfe.Ide.cNF = 0;
    n.w->GerarXml();
    const std::string chave = n.w->FpChaveNFe;
    // Asserted, not merely expected, because chave[43] is read below and would be out of range in
    // a shorter key.
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(n.nfe.infNFe.ID, "NFe" + chave);
    EXPECT_NE(n.nfe.Ide.cNF, 0);
    EXPECT_EQ(n.nfe.Ide.cNF, ExtrairCodigoChaveAcesso(chave));
    EXPECT_EQ(n.nfe.Ide.cDV, chave[43] - '0');
    EXPECT_TRUE(ValidarChave(chave));
    const std::string texto = n.w->Document().Xml();
    // The second run finds the code already in the note and must reuse it. If it drew again, the
    // key, the Id and the whole text would change.
    n.w->GerarXml();
    EXPECT_EQ(n.w->FpChaveNFe, chave);
    EXPECT_EQ(n.w->Document().Xml(), texto);
    EXPECT_EQ(Raiz(n).Find("infNFe").GetAttribute("Id"), "NFe" + chave);
}

TEST(Frame, AnIssuingTaxOfficeGivesTheKeyItsCNPJ)
{
    TNotaTeste n(55);
    n.nfe.Avulsa.CNPJ = "11444777000161";
    n.w->GerarXml();
    // The CNPJ starts at offset 6 of the key, after two digits of state and four of year and
    // month. The fixture's issuer is 11222333000181, so a match proves that the Avulsa number
    // replaced it.
    EXPECT_EQ(n.w->FpChaveNFe.substr(6, 14), "11444777000161");
    // Twenty-two characters reach just into the first letter of "total": the note has no item, so
    // no det stands between dest and it.
    EXPECT_EQ(Filhos(Raiz(n).Find("infNFe")).substr(0, 22), "ide,emit,avulsa,dest,t");
}

TEST(Frame, DestinationOfAnNFCeOnlyForAnIdentifiedConsumer)
{
    TNotaTeste nfce;
    // A state of the country with no document or name does not identify the consumer, so dest is
    // left out; "EX" alone brings it back. Model 55 writes dest even when nothing in it is set.
    nfce.nfe.Dest.EnderDest.UF = "SP";
    nfce.w->GerarXml();
    EXPECT_FALSE(Raiz(nfce).Find("infNFe").Find("dest"));
    nfce.nfe.Dest.EnderDest.UF = "EX";
    nfce.w->GerarXml();
    EXPECT_TRUE(Raiz(nfce).Find("infNFe").Find("dest"));

    TNotaTeste nfe(55);
    nfe.w->GerarXml();
    EXPECT_TRUE(Raiz(nfe).Find("infNFe").Find("dest"));
}

TEST(Frame, QRCodeTextsAndSignatureOptions)
{
    TNotaTeste n;
    // This text separates its fields with "|" and comes out bare. The later one contains "&",
    // which XML does not allow raw in text, and comes out in a CDATA section.
    n.nfe.infNFeSupl.qrCode = "https://qr.sefaz/qrcode?p=3525|2|1|1|ABC" + std::string(40, 'F');
    n.nfe.infNFeSupl.urlChave = "https://www.sefaz.sp/consulta";
    n.nfe.signature.DigestValue = "ZGlnZXN0";
    n.w->GerarXml();
    TZUZuXmlNode supl = Raiz(n).Find("infNFeSupl");
    EXPECT_EQ(Xml(supl.Find("qrCode")), "<qrCode>" + n.nfe.infNFeSupl.qrCode + "</qrCode>");
    EXPECT_EQ(Filhos(Raiz(n)), "infNFe,infNFeSupl");  // a digest alone is no signature

    n.nfe.infNFeSupl.qrCode =
        "https://qr.sefaz/qrcode?chNFe=3525&nVersao=100&tpAmb=1&cHashQRCode=" + std::string(40, 'F');
    n.w->Opcoes().GerarTagAssinatura = taSempre;
    n.w->GerarXml();
    EXPECT_EQ(Xml(Raiz(n).Find("infNFeSupl").Find("qrCode")),
              "<qrCode><![CDATA[" + n.nfe.infNFeSupl.qrCode + "]]></qrCode>");
    EXPECT_EQ(Filhos(Raiz(n)), "infNFe,infNFeSupl,Signature");

    // The digest set at the top is still there. Under this option it counts as signed, so no
    // Signature is written, although under the default option it was not enough to bring one.
    // Clearing it makes the note unsigned and the element appears.
    n.w->Opcoes().GerarTagAssinatura = taSomenteParaNaoAssinada;
    n.w->GerarXml();
    EXPECT_EQ(Filhos(Raiz(n)), "infNFe,infNFeSupl");
    n.nfe.signature.DigestValue.clear();
    n.w->GerarXml();
    EXPECT_EQ(Filhos(Raiz(n)), "infNFe,infNFeSupl,Signature");
    n.w->Opcoes().GerarTagAssinatura = taNunca;
    n.w->GerarXml();
    EXPECT_EQ(Filhos(Raiz(n)), "infNFe,infNFeSupl");
}

TEST(Frame, EachGenerationStartsWithAnEmptyAlertList)
{
    TNotaTeste n;
    n.nfe.Ide.natOp = "";
    n.w->GerarXml();
    const int alertas = n.w->ListaDeAlertas.Count();
    // Keeps the comparison below from passing as 0 == 0. With a list that was not emptied, the
    // second run would give twice the count.
    EXPECT_GT(alertas, 0);
    n.w->GerarXml();
    EXPECT_EQ(n.w->ListaDeAlertas.Count(), alertas);
}

// ---------------------------------------------------------- identification

TEST(Ide, AnNFCeInNormalEmissionWritesTheseInOrder)
{
    TNotaTeste n;
    n.nfe.Ide.natOp = "VENDA";
    n.nfe.Ide.cMunFG = 3550308;
    n.nfe.Ide.verProc = "ZUZuNFe";
    // Set on purpose although the expected list has no child for it: a model 65 note leaves the
    // exit time out.
    n.nfe.Ide.dSaiEnt = n.nfe.Ide.dEmi;
    n.nfe.Ide.tpImp = tiNFCe;
    // Padded to the eight digits the code takes in the key, whereas serie 0 is written as a plain
    // "0" and not dropped as empty.
    n.nfe.Ide.cNF = 1234;
    n.nfe.Ide.serie = 0;
    EXPECT_EQ(Filhos(n.w->GerarIde()),
              "cUF,cNF,natOp,mod,serie,nNF,dhEmi,tpNF,idDest,cMunFG,tpImp,tpEmis,cDV,tpAmb,finNFe,indFinal,indPres,"
              "procEmi,verProc");
    TZUZuXmlNode ide = n.w->GerarIde();
    EXPECT_EQ(ide.Find("cNF").Content(), "00001234");
    EXPECT_EQ(ide.Find("serie").Content(), "0");
    n.nfe.Ide.indIntermed = iiOperacaoSemIntermediador;
    EXPECT_NE(Filhos(n.w->GerarIde()).find("indPres,indIntermed,procEmi"), std::string::npos);
}

TEST(Ide, ContingencyAddsItsTimeAndReason)
{
    TTerminalSaoPaulo terminal;
    TNotaTeste n;
    n.nfe.Ide.tpEmis = teOffLine;
    n.nfe.Ide.dhCont = EncodeDateTime(2025, 3, 14, 10, 5, 0, 0);
    TZUZuXmlNode ide = n.w->GerarIde();
    // Cuts the list from verProc on, to show that the contingency children come last. Should
    // verProc be missing, find gives npos and substr throws std::out_of_range instead of failing
    // the comparison.
    EXPECT_EQ(Filhos(ide).substr(Filhos(ide).find("verProc")), "verProc,dhCont,xJust");
    EXPECT_EQ(ide.Find("tpEmis").Content(), "9");
    EXPECT_EQ(ide.Find("dhCont").Content(), "2025-03-14T10:05:00-03:00");
    // The reason was not set: its element is still written, empty, and the lack is reported as an
    // alert.
    EXPECT_EQ(Xml(ide.Find("xJust")), "<xJust></xJust>");
    EXPECT_NE(n.Alertas().find("B29 xJust Nenhum valor informado"), std::string::npos);
}

TEST(Ide, MunicipalityOfTheReformAndReferences)
{
    TNotaTeste n;
    n.nfe.Ide.cMunFG = 3550308;
    EXPECT_EQ(n.w->GerarIde().Find("cMunFGIBS").IsNull(), true);
    // Zero leaves the element out; a nonzero code that fails its check is written all the same and
    // reported.
    n.nfe.Ide.cMunFGIBS = 1234567;
    n.w->ListaDeAlertas.Clear();
    EXPECT_EQ(n.w->GerarIde().Find("cMunFGIBS").Content(), "1234567");
    EXPECT_NE(n.Alertas().find("B12a cMunFGIBS Conteúdo inválido"), std::string::npos);

    TNFrefCollectionItem& ref = *n.nfe.Ide.NFref.New();
    // The blanks are stripped, leaving the 44 digits. One NFref entry can carry both kinds of
    // reference, and both are written.
    ref.refNFe = "3525 0311 2223 3300 0181 6500 1000 0047 2214 0011 1435";
    ref.RefNF.nNF = 12;
    ref.RefNF.cUF = 35;
    // Month 13 is the one fault here, so the alert text must hold that entry alone; the value is
    // still written.
    ref.RefNF.AAMM = "2513";
    ref.RefNF.CNPJ = "11222333000181";
    ref.RefNF.modelo = 1;
    n.w->ListaDeAlertas.Clear();
    EXPECT_EQ(Xml(n.w->GerarIdeNFref()),
              "<NFref><refNFe>35250311222333000181650010000047221400111435</refNFe><refNF><cUF>35</cUF>"
              "<AAMM>2513</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>0</serie><nNF>12</nNF></refNF></NFref>");
    EXPECT_EQ(n.Alertas(), "B16 AAMM Periodo inválido");
}

// ----------------------------------------------------------------- parties

TEST(Partes, AConsumerByCPFOnlyAndInHomologation)
{
    TNotaTeste n;
    n.nfe.Dest.CNPJCPF = "529.982.247-25";
    n.nfe.Dest.indIEDest = inNaoContribuinte;
    EXPECT_EQ(Xml(n.w->GerarDest()), "<dest><CPF>52998224725</CPF><indIEDest>9</indIEDest></dest>");
    // Must follow the production check: in homologation the fixed name is stored in the note as
    // well as written, and the first expected text has no xNome.
    n.nfe.Ide.tpAmb = taHomologacao;
    EXPECT_EQ(Xml(n.w->GerarDest()),
              "<dest><CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
              "<indIEDest>9</indIEDest></dest>");
    EXPECT_EQ(n.nfe.Dest.xNome, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
}

TEST(Partes, ARecipientAbroad)
{
    TNotaTeste n(55);
    TDest& d = n.nfe.Dest;
    d.xNome = "Importadora";
    // A foreign country with no document gives an empty idEstrangeiro, and the municipality and
    // state, which the test leaves unset, become 9999999, EXTERIOR and EX without an alert.
    d.EnderDest.cPais = 1600;
    d.EnderDest.xLgr = "Rua X";
    d.EnderDest.nro = "1";
    d.EnderDest.xBairro = "Centro";
    d.EnderDest.xPais = "CHINA";
    d.indIEDest = inNaoContribuinte;
    EXPECT_EQ(Xml(n.w->GerarDest()),
              "<dest><idEstrangeiro></idEstrangeiro><xNome>Importadora</xNome><enderDest><xLgr>Rua X</xLgr><nro>1</nro>"
              "<xBairro>Centro</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1600</cPais>"
              "<xPais>CHINA</xPais></enderDest><indIEDest>9</indIEDest></dest>");
    EXPECT_EQ(n.Alertas(), "");
}

TEST(Partes, IssuerRegistrationsPhoneAndActivity)
{
    TNotaTeste n;
    TEmit& e = n.nfe.Emit;
    e.IE = "ISENTO";
    // Held back on the first call, while IE is "ISENTO" and IM is empty; it is written once both
    // have been changed.
    e.CNAE = "4711302";
    e.EnderEmit.fone = "(11) 3333-4444";
    TZUZuXmlNode emit = n.w->GerarEmit();
    EXPECT_EQ(emit.Find("IE").Content(), "ISENTO");
    EXPECT_FALSE(emit.Find("CNAE"));
    EXPECT_EQ(emit.Find("enderEmit").Find("fone").Content(), "1133334444");
    e.IE = "110.042.490.114";
    e.IM = "123";
    // Stripped to 33444, five digits, which is reported as too short with the cleaned value in
    // brackets.
    e.EnderEmit.fone = "33-444";
    n.w->ListaDeAlertas.Clear();
    emit = n.w->GerarEmit();
    EXPECT_EQ(emit.Find("IE").Content(), "110042490114");
    EXPECT_EQ(emit.Find("CNAE").Content(), "4711302");
    EXPECT_NE(n.Alertas().find("C16 fone Tamanho menor que o mínimo permitido [33444]"), std::string::npos);
    EXPECT_EQ(Filhos(emit), "CNPJ,xNome,enderEmit,IE,IM,CNAE,CRT");
}

TEST(Partes, ChecksRegistrationsWhenAsked)
{
    TNotaTeste n;
    // Differs from the registration accepted above, 110042490114, in its last digit. The fault is
    // reported only once the option is on.
    n.nfe.Emit.IE = "110042490115";
    n.w->GerarEmit();
    EXPECT_EQ(n.Alertas().find("C17"), std::string::npos);
    n.w->Opcoes().ValidarInscricoes = true;
    n.w->GerarEmit();
    EXPECT_NE(n.Alertas().find("C17 IE Conteúdo inválido"), std::string::npos);
}

TEST(Partes, APickUpPlaceWithoutCountryIsAbroadAndReported)
{
    TNotaTeste n(55);
    // cPais stays 0, which is treated as abroad: the place gets 9999999, EXTERIOR and EX, cPais
    // itself is not written and one alert names it.
    TRetirada& r = n.nfe.Retirada;
    r.xLgr = "Rua Y";
    r.nro = "5";
    r.xBairro = "B";
    r.CNPJCPF = "11222333000181";
    EXPECT_EQ(
        Xml(n.w->GerarRetirada()),
        "<retirada><CNPJ>11222333000181</CNPJ><xLgr>Rua Y</xLgr><nro>5</nro><xBairro>B</xBairro><cMun>9999999</cMun>"
        "<xMun>EXTERIOR</xMun><UF>EX</UF></retirada>");
    EXPECT_EQ(n.Alertas(), "F11 cPais Conteúdo inválido");

    TEntrega& e = n.nfe.Entrega;
    e.xLgr = "Rua Z";
    e.nro = "9";
    e.xBairro = "C";
    e.cPais = 1058;
    // One less than São Paulo's 3550308, so the code fails its check; it is written as given and
    // reported.
    e.cMun = 3550307;
    e.xMun = "Sao Paulo";
    e.UF = "SP";
    e.CNPJCPF = "5299822472";  // not padded: a CPF of ten digits
    n.w->ListaDeAlertas.Clear();
    EXPECT_EQ(Xml(n.w->GerarEntrega()),
              "<entrega><CPF>5299822472</CPF><xLgr>Rua Z</xLgr><nro>9</nro><xBairro>C</xBairro><cMun>3550307</cMun>"
              "<xMun>Sao Paulo</xMun><UF>SP</UF><cPais>1058</cPais></entrega>");
    EXPECT_EQ(n.Alertas(),
              "G02a CPF Conteúdo inválido / G02-G02a CNPJ-CPF Conteúdo inválido / G07 cMun Conteúdo inválido");
}

TEST(Partes, MunicipalitiesCompletedFromTheTableWhenAsked)
{
    TTempFolder pasta;
    WriteFileBytes(pasta.File("ZUZuIBGE.txt"), "3550308;SP;São Paulo\n3509502;SP;Campinas\n");
    TNotaTeste n;
    n.w->Opcoes().PathArquivoMunicipios = pasta.Path();
    std::string uf, municipio;
    // Starts at -1 so that the 0 expected below must have been stored by the call: with the option
    // off, the given code is passed through.
    int codigo = -1;
    n.w->AjustarMunicipioUF(uf, municipio, codigo, 1058, "SP", "Campinas", 0);
    EXPECT_EQ(codigo, 0);  // off by default
    n.w->Opcoes().NormatizarMunicipios = true;
    n.w->AjustarMunicipioUF(uf, municipio, codigo, 1058, "SP", "Campinas", 0);
    EXPECT_EQ(codigo, 3509502);
    // The table works both ways: name and state gave the code above, and here the code gives name
    // and state. Country 0 then overrides the table with the values for abroad.
    n.w->AjustarMunicipioUF(uf, municipio, codigo, 1058, "", "", 3550308);
    EXPECT_EQ(municipio, "São Paulo");
    EXPECT_EQ(uf, "SP");
    n.w->AjustarMunicipioUF(uf, municipio, codigo, 0, "SP", "", 0);
    EXPECT_EQ(codigo, 9999999);
    EXPECT_EQ(municipio, "EXTERIOR");
    EXPECT_EQ(uf, "EX");
}

TEST(Partes, ElevenAuthorisedPartiesAndOneAlert)
{
    TNotaTeste n;
    // The limit of ten is reported but does not cut the list, and repeating the same CPF raises no
    // alert.
    for (int i = 0; i < 11; ++i) n.nfe.autXML.New()->CNPJCPF = "52998224725";
    EXPECT_EQ(n.w->GerarautXML().size(), 11u);
    EXPECT_EQ(n.Alertas(), "G50 autXML Número de ocorrências maior que o máximo permitido - Máximo 10");
}

}  // namespace
