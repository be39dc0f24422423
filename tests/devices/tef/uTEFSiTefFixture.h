#pragma once
// The selling terminal of the card-payment proxy with a real client as
// `TEF` (the SiTef client, or the PayGo one where Programa() says 3, its
// automation identity in a KIVOSat.ini of the test folder), its two digital
// wallets (20 with its TB028 row, 21 without one),
// the recording printer behind a printer proxy as the program's, and helpers
// that put a sale where an interrupted run may leave it.

#include "platform/uBase64Codec.h"

#include "sat/uBLLSatLog.h"

#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFClientSiTefDiscado.h"
#include "devices/tef/uTEF_NTK_PayGo_Discado.h"

#include "tests/devices/tef/uTEFProxyFixture.h"
#include "tests/support/core/uImpressoraGravadora.h"

#include <memory>
#include <string>

class TTEFSiTefTest : public TTEFProxyTest {
protected:
    std::shared_ptr<TTEFClientSiTefDiscado> sitef;
    std::shared_ptr<TTEF_NTK_PayGo_Discado> paygo;

    // The terminal's H4_V9_ID: 1 SiTef, 3 PayGo.
    virtual int Programa() const { return 1; }
    std::shared_ptr<TImpressoraGravadora> imp = std::make_shared<TImpressoraGravadora>();

    void SetUp() override
    {
        TTEFProxyTest::SetUp();
        TTestDatabases::Exec(db.BackOffice(), R"(
INSERT INTO TB028 (ZU_ID, ZU_CODIGO, ZU_NOME) VALUES (5, '0405', 'CARTEIRA PIX');
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_ACIONA_TEF, D6_ZU_ID) VALUES ('S', 20, 'CARTEIRA DIGITAL', 'C', 'N', '03', '17', 'S', 5);
INSERT INTO CADCAR (D6_DISPONIVEL_PDVSIST, CARCOD, CARTIPO, CARDEBCRE, ACEITATROCO, TPVENDA, D6_S9_CMP, D6_ACIONA_TEF, D6_ZU_ID) VALUES ('S', 21, 'OUTRA CARTEIRA', 'C', 'N', '03', '17', 'S', 9);
)");
        DMTBs = nullptr;
        tbs = std::make_unique<TDMTBs>(&db.BackOffice());
        tbs->DataModuleCreate();
        DMTBs = tbs.get();
        TImpressoraProxyPadrao::SetPausa([](int) {});
        impressora = imp;
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        imp->Chamadas.clear();
        caixaPDV->H4_V9_ID = Programa();
        if (Programa() == 3) {
            const std::string ini = pastas.Path() + "KIVOSat.ini";
            WriteFileBytes(ini, "[TEF_PAYGO]\nRAZAO_SOCIAL=KIVO SISTEMAS LTDA\nNOME_AUTOMACAO=KIVO PDV\n"
                                "REGISTRO_CERTIFICACAO=CERT-0042\n");
            paygo = std::make_shared<TTEF_NTK_PayGo_Discado>(&db.Local(), &db.BackOffice(), ini);
            TEF = paygo;
        } else {
            sitef = std::make_shared<TTEFClientSiTefDiscado>(&db.Local(), &db.BackOffice());
            TEF = sitef;
        }
    }
    void TearDown() override
    {
        impressoraProxy.reset();
        impressora.reset();
        TImpressoraProxyPadrao::SetPausa(nullptr);
        sitef.reset();
        paygo.reset();
        TTEFProxyTest::TearDown();
    }

    std::string Req() const { return TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_REQ); }
    std::string Resp() const { return TTEF_Helpers::PastaTEF(caixaPDV->H4_TEF_PASTA_RESP); }
    // An approval whose receipt prints "LINHA 01" to "LINHA 03" once, in
    // the wording of the terminal's program.
    TRoteiroTEF AprovadaTresLinhas() const
    {
        if (Programa() != 3) return RoteiroSiTef::Aprovada(3);
        RoteiroPayGo::TVias vias;
        vias.Cliente = {"LINHA 01", "LINHA 02", "LINHA 03"};
        vias.Quais = "1";
        return RoteiroPayGo::Aprovada(vias);
    }
    bool Guardada(int id) const { return FileExists(Resp() + "IntPos." + IntToStr(id)); }

    // The requests of that operation, in order.
    std::vector<TRequisicaoTEF> Pedidos(const std::string& operacao) const
    {
        std::vector<TRequisicaoTEF> r;
        for (const auto& q : sim->Requisicoes())
            if (q.Operacao == operacao) r.push_back(q);
        return r;
    }
    // The keys of a request, in order, joined by blanks.
    static std::string Chaves(const TRequisicaoTEF& r)
    {
        std::string s;
        for (const auto& [k, v] : r.Campos) s += (s.empty() ? "" : " ") + k;
        return s;
    }
    // The receipt lines and cuts the recording printer got, joined by "|".
    std::string Papel() const
    {
        std::string s;
        for (const std::string& c : imp->Chamadas) {
            if (c == "Status" || c == "Preparar" || c == "Liberar") continue;
            const std::string linha = c == "Corta" ? c : c.substr(0, c.rfind('|'));
            s += (s.empty() ? "" : "|") + linha;
        }
        return s;
    }

    // The journal of the sale's SAT send: answered with success, answered
    // with an empty reply, or never answered.
    enum class TEnvio { Sucesso, Vazia, SemResposta };
    void Jornal(const TVenda& v, TEnvio envio)
    {
        TBLLSatLog log(&db.Local(), &db.BackOffice());
        auto req = log.Requisita_EnviarDadosVenda(v, "123456789", 77, "<CFe/>");
        if (envio == TEnvio::Sucesso)
            log.Responde_EnviarDadosVenda(
                *req, "77|06000|0000|Emitido com sucesso|||" + EncodeBase64("<CFe><infCFe/></CFe>") + "|");
        if (envio == TEnvio::Vazia) log.Responde_EnviarDadosVenda(*req, "");
    }
    void Status(TVenda& v, int stcod) { bll->MudarStatus(&v, stcod); }
};
