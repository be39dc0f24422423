#pragma once
// A selling terminal for the fiscal proxy: fresh local, back-office and
// destination databases on the embedded engine, the connection module on
// them (the proxy journals through it), the back office of the sale tests
// with its caches, terminal 3 with operator ANA, the issuing company and
// the terminal's SAT settings; a scripted operator and, for tests that need
// one, a scripted fiscal device.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaControle.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelVenda.h"

#include "sat/uISat.h"
#include "sat/uSatProxy.h"

#include "tests/sale/uBLLVendaTestTerminal.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/core/uTestDatabases.h"
#include "tests/support/uTestSupport.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline const char* const kCodigoAtivacaoTeste = "12345678";

// Records what the proxy asks and tells, in order, and answers the failure
// box from a script (Cancel once the script is used up).
class TOperadorRoteiro : public ISatProxyOperador {
public:
    std::deque<bool> Respostas;
    std::vector<std::string> Eventos;
    std::vector<std::string> Textos;
    // Called while the failure box is up (to mend the device, for example).
    std::function<void()> AoPerguntar;

    bool TentarNovamente(const std::string& texto) override
    {
        Eventos.push_back("pergunta");
        Textos.push_back(texto);
        if (AoPerguntar) AoPerguntar();
        if (Respostas.empty()) return false;
        bool r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
    void Atencao(const std::string& texto) override
    {
        Eventos.push_back("atencao");
        Textos.push_back(texto);
    }
    void LiberarTeclado() override { Eventos.push_back("libera"); }
    void BloquearTeclado() override { Eventos.push_back("bloqueia"); }
    void Aguardar(int ms) override { Eventos.push_back("aguarda " + IntToStr(ms)); }
};

// A fiscal device that answers from a script: a reply per function (the
// null device's when none is set), every call recorded with its arguments.
class TSatRoteiro : public ISat {
public:
    struct TChamada {
        std::string funcao;
        int sessao;
        std::string codigo;
        std::string dados;
        std::string chave;
    };
    // Replies by function; a queue is used up first, then the fixed reply.
    std::map<std::string, std::deque<std::string>> Fila;
    std::map<std::string, std::string> Fixa;
    // Functions that raise this text.
    std::map<std::string, std::string> Falha;
    std::vector<TChamada> Chamadas;
    std::string Modelo = "Sat de teste";

    std::string GetModelo() override { return Modelo; }
    std::string GetVersaoLayoutEntrada() override { return "0.06"; }
    std::string EnviarDadosVenda(const std::string& codigo, int sessao, const std::string& dados) override
    {
        return Responde({"EnviarDadosVenda", sessao, codigo, dados, ""});
    }
    std::string ConsultarStatusOperacional(int sessao, const std::string& codigo) override
    {
        return Responde({"ConsultarStatusOperacional", sessao, codigo, "", ""});
    }
    std::string CancelarUltimaVenda(int sessao, const std::string& codigo, const std::string& chave,
                                    const std::string& dados) override
    {
        return Responde({"CancelarUltimaVenda", sessao, codigo, dados, chave});
    }
    std::string ConsultarSAT(int sessao) override { return Responde({"ConsultarSAT", sessao, "", "", ""}); }
    std::string ConsultarNumeroSessao(int sessao, const std::string& codigo, int cNumero) override
    {
        return Responde({"ConsultarNumeroSessao", sessao, codigo, IntToStr(cNumero), ""});
    }
    std::string TesteFimAFim(int sessao, const std::string& codigo, const std::string& dados) override
    {
        return Responde({"TesteFimAFim", sessao, codigo, dados, ""});
    }
    std::string ExtrairLogs(int sessao, const std::string& codigo) override
    {
        return Responde({"ExtrairLogs", sessao, codigo, "", ""});
    }
    std::string AtualizarSoftwareSAT(const std::string& codigo) override
    {
        return Responde({"AtualizarSoftwareSAT", -1, codigo, "", ""});
    }

    int Quantas(const std::string& funcao) const
    {
        int n = 0;
        for (const TChamada& c : Chamadas) n += c.funcao == funcao;
        return n;
    }

    // The status line of the null device with field 20 replaced.
    static std::string Status(const std::string& layout = "0.06", const std::string& codigo = "10000")
    {
        std::string s = "1|" + codigo +
                        "|Resposta com Sucesso.|||900004019|DHCP|10.0.0.2|00:1A:2B:3C:4D:5E|255.255.255.0"
                        "|10.0.0.1|10.0.0.1|10.0.0.1|CONECTADO|ALTO|1000.00|10.00|20261215100000|01.00.00|" +
                        layout + "||||20261215100000|20261215100000|20250101|20300101|0";
        return s;
    }

private:
    std::string Responde(const TChamada& c)
    {
        Chamadas.push_back(c);
        auto f = Falha.find(c.funcao);
        if (f != Falha.end()) throw Exception(f->second);
        auto q = Fila.find(c.funcao);
        if (q != Fila.end() && !q->second.empty()) {
            std::string r = q->second.front();
            q->second.pop_front();
            return r;
        }
        auto x = Fixa.find(c.funcao);
        if (x != Fixa.end()) return x->second;
        if (c.funcao == "ConsultarStatusOperacional") return Status();
        if (c.funcao == "ConsultarSAT") return IntToStr(c.sessao) + "|08000|SAT-CFe em operação.||";
        return "";
    }
};

class TSatProxyTerminal : public ::testing::Test {
protected:
    static constexpr int kCaixa = 3;

    TTestDatabases db{true};
    TDMConexaoFixture dm;
    TGlobaisFixture globais;
    std::unique_ptr<TDMTBs> tbs;
    std::unique_ptr<TBLLVenda> bll;
    TOperadorRoteiro operador;

    void SetUp() override
    {
        dm.WriteIniFor(db, true);
        CreateDMConexao(false);
        tbs = SemearRetaguardaDeVenda(db);
        PrepararTerminalDeVenda();
        emitente->EMPCGC = "61099008000141";
        emitente->EMPIE = "111111111111";
        emitente->EMPNOME = "EMPRESA DE TESTE LTDA";
        caixaPDV->CODIGO_ATIVACAO_SAT = kCodigoAtivacaoTeste;
        caixaPDV->CNPJ_SOFTWAREHOUSE = "16716114000172";
        caixaPDV->ASSINATURA_SAT = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
        MenssagensDoSistema = std::make_shared<TStringList>();
        bll = std::make_unique<TBLLVenda>(Local(), BackOffice());
    }
    void TearDown() override
    {
        bll.reset();
        DMTBs = nullptr;
        tbs.reset();
    }

    // The connections of the connection module, which the proxy's journal
    // uses as well.
    TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
    TDBConnection* BackOffice() { return DMConexao->GetZIRADoduConnection(); }

    // An open cash session as the configuration loads it (the row itself is
    // written by the cash tests and by the end-to-end test).
    void AbrirSessao(int id = 1) { AbrirSessaoCaixaTeste(id, kCaixa, Date()); }

    // A saved sale of two rice packs paid in cash, finished at status 30.
    std::unique_ptr<TVenda> VendaPaga(double pago = 60)
    {
        std::unique_ptr<TVenda> v = bll->NovaVenda(1);
        std::unique_ptr<TProduto> p = bll->BLLProduto().LoadProduto(1);
        bll->AdicionaItem(p, 2, 0, v.get(), 25.90, "");
        bll->Save(v.get());
        bll->AdicionaPagamento(v.get(), 1, pago);
        v->STCOD = 25;  // paid: the payment screen's step
        bll->Save(v.get());
        const int t = Local()->StarTransaction();
        bll->FinalizarVenda(v.get());
        Local()->Commit(t);
        return v;
    }

    // Sends inside a local transaction of the caller, as the payment screen
    // does, and commits it.
    // (Defined apart: the CF-e headers cannot follow Qt's, whose "emit"
    // macro they would meet.)
    std::unique_ptr<TCFe> Emitir(TSatProxy& proxy, TVenda& v, std::string& xml);

    // Every row of a query as "a;b;|c;d;|", nulls written "null", read on a
    // connection of its own so that only committed work shows.
    std::string Linhas(const std::string& sql, TTestDatabases::TKind which = TTestDatabases::dbLocal)
    {
        std::unique_ptr<TDBConnection> conn = db.NewConnection(which);
        return TTestDatabases::Linhas(*conn, sql);
    }
    int Conta(const std::string& sql)
    {
        const std::string l = Linhas(sql);
        return StrToInt(l.substr(0, l.find(';')));
    }
};
