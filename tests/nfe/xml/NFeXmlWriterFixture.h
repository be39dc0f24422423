#pragma once
// A small note and its writer for the group-writer tests: layout 4.00, São
// Paulo, one item added on demand; alerts formatted "ID TAG MSG".

#include "platform/uDateUtils.h"

#include "nfe/xml/ZUZuNFe.XmlWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

struct TNotaTeste {
    TNFe nfe;
    std::unique_ptr<TNFeXmlWriter> w;

    explicit TNotaTeste(int modelo = 65)
    {
        nfe.infNFe.Versao = 4.0;
        nfe.Ide.cUF = 35;
        nfe.Ide.modelo = modelo;
        nfe.Ide.serie = 1;
        nfe.Ide.nNF = 10;
        nfe.Ide.cNF = 40011143;
        nfe.Ide.dEmi = EncodeDateTime(2025, 3, 14, 10, 30, 15, 0);
        nfe.Ide.tpAmb = taProducao;
        nfe.Emit.CNPJCPF = "11222333000181";
        nfe.Emit.CRT = crtRegimeNormal;
        w = std::make_unique<TNFeXmlWriter>(nfe);
        w->Opcoes().FormatoAlerta = "%ID% %TAG% %MSG%";
        w->FpUsar_tcDe4 = true;
        w->FormatoValor4ou2 = tcDe4;
        w->FormatoValor10ou4 = tcDe10;
    }

    // Sets the version-derived kinds as a generation does.
    void Versao(double v)
    {
        nfe.infNFe.Versao = v;
        w->FpUsar_tcDe4 = v >= 3.1 - 1e-9;
        w->FormatoValor4ou2 = w->FpUsar_tcDe4 ? tcDe4 : tcDe2;
        w->FormatoValor10ou4 = v >= 2.0 ? tcDe10 : tcDe4;
    }

    TDetCollectionItem& Item()
    {
        if (nfe.Det.Count() == 0) {
            TDetCollectionItem& det = *nfe.Det.New();
            det.Prod.nItem = 1;
        }
        return *nfe.Det.Items(0);
    }

    std::string Alertas() const
    {
        std::string s;
        for (const std::string& a : w->ListaDeAlertas) s += (s.empty() ? "" : " / ") + a;
        return s;
    }
};

inline std::string Xml(TZUZuXmlNode no) { return no ? no.OuterXml() : std::string("(nada)"); }

inline std::string Xml(const std::vector<TZUZuXmlNode>& nos)
{
    std::string s;
    for (const TZUZuXmlNode& n : nos) s += n.OuterXml();
    return s.empty() ? std::string("(nada)") : s;
}

// One case of a group table: what to set, the group's text, the alerts.
struct TCasoGrupo {
    const char* nome;
    std::function<void(TNotaTeste&)> preparar;
    const char* xml;
    const char* alertas = "";
};

inline std::string NomeDoCaso(const ::testing::TestParamInfo<TCasoGrupo>& i) { return i.param.nome; }
