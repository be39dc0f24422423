#pragma once
// What every sale of an installation must show once the program started
// again after a stop and the cashier took the pending sales up: the fiscal
// device's counter matches the journal's successes, each one once per sale;
// every sale the device issued is finished, posted and archived with its
// documents, its store credit debited once (and given back once when it was
// cancelled), its card payments confirmed charges (cancelled with the card
// program when it was cancelled); a sale the device did
// not issue has nothing of it written anywhere; no card charge stands
// without its issued sale; nothing is left owed.

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

#include "tools/tefsim/uSimuladorTEF.h"

#include "tests/crash/uBancoDeTeste.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

// The credit customer and wallet of the crash roads, and its balance at the
// start.
inline constexpr int kConferenciaCliente = 2;
inline constexpr int kConferenciaCarteiraCredito = 4;
inline constexpr double kConferenciaCreditoInicial = 100.0;

// pLivro: the card program's ledger (nullptr on a road without cards);
// pCreditoInicial: the credit customer's balance before the first sale.
inline void ConferirVendas(const std::string& pasta, const TLivroTEF* pLivro,
                           double pCreditoInicial = kConferenciaCreditoInicial)
{
    TBanco local(pasta + "LOCAL.FDB");
    TBanco ret(pasta + "ZIRADODU.FDB");

    std::map<int, int> emissoes, cancelamentos;
    long long sucessos = 0;
    for (const auto& l : local
                             .Linhas("select NVENDA, FUNCAO, RESPOSTA from SATLOG where FUNCAO in"
                                     " ('EnviarDadosVenda', 'CancelarUltimaVenda') and RESPOSTA is not null")
                             .Rows) {
        const std::string codigo = CampoDaResposta(l[2].AsString(), 2);
        if (codigo == "06000") ++emissoes[l[0].AsInteger()];
        else if (codigo == "07000")
            ++cancelamentos[l[0].AsInteger()];
        else
            continue;
        ++sucessos;
    }
    for (const auto& [n, q] : emissoes) EXPECT_EQ(q, 1) << "venda " << n << " emitida " << q << " vezes";
    for (const auto& [n, q] : cancelamentos) EXPECT_EQ(q, 1) << "venda " << n << " cancelada " << q << " vezes";
    EXPECT_EQ(CuponsDoSimulador(pasta), sucessos) << "cupons do equipamento x sucessos no diário";

    EXPECT_EQ(local.Numero("select count(*) from VEND_CONCLUSAO"), 0) << "etapas devidas";
    EXPECT_EQ(local.Numero("select count(*) from VEND_ESTORNO"), 0) << "estornos devidos";

    double creditoEsperado = pCreditoInicial;
    std::set<std::string> cartoesDeVendasEmitidas, cartoesDeVendasCanceladas;
    const std::string mes = [&] {
        TDataPacket p = local.Linhas("select first 1 DTVENDA from VEND where STCOD >= 40");
        return p.Rows.empty() ? std::string() : FormatDateTime("yyyymm", p.Rows[0][0].AsDateTime());
    }();
    for (const auto& v :
         local.Linhas("select NVENDA, NCAIXA, STCOD, SITREG, coalesce(STATUS_ENVIADO, 0) from VEND").Rows) {
        const int n = v[0].AsInteger(), caixa = v[1].AsInteger(), stcod = v[2].AsInteger();
        const std::string sitreg = v[3].IsNull() ? "" : Trim(v[3].AsString());
        const std::string sn = std::to_string(n);
        SCOPED_TRACE("venda " + sn);
        const bool emitida = emissoes.count(n) > 0, cancelada = cancelamentos.count(n) > 0;
        const double pagamentos = local.Numero("select count(*) from VENTP where NVENDA = " + sn);
        const double comCredito = local.Numero("select count(*) from VENTP where NVENDA = " + sn +
                                               " and CARCOD = " + std::to_string(kConferenciaCarteiraCredito));
        const double entradas =
            local.Numero("select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO = 'VENDA NÚMERO " + sn + "'");
        const double saidas = local.Numero(
            "select count(*) from CAIXA_MOVIMENTO where S2_DESCRICAO = 'CANCELAMENTO DA VENDA NÚMERO " + sn + "'");
        const double debitos = ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'D' and"
                                          " DV_DESCRICAO = 'Venda " +
                                          sn + " cx " + std::to_string(caixa) + "'");
        const double devolucoes = ret.Numero("select count(*) from CLI_CREDITO_MOVIM where DV_TIPO = 'C' and"
                                             " DV_DESCRICAO = 'Cancelamento da venda " +
                                             sn + " do Caixa " + std::to_string(caixa) + "'");
        const double naRetaguarda = ret.Numero("select count(*) from VEND where NVENDA = " + sn);
        if (!emitida) {
            EXPECT_FALSE(cancelada);
            EXPECT_LT(stcod, 40) << "finalizada sem emissão";
            EXPECT_EQ(entradas, 0);
            EXPECT_EQ(debitos, 0);
            EXPECT_EQ(naRetaguarda, 0);
            continue;
        }
        EXPECT_GE(stcod, 90) << "emitida e não enviada";
        EXPECT_EQ(v[4].AsInteger(), 1);
        EXPECT_EQ(sitreg, cancelada ? "*" : "V");
        EXPECT_EQ(naRetaguarda, 1);
        if (naRetaguarda == 1) {
            EXPECT_EQ(Trim(ret.Linhas("select SITREG from VEND where NVENDA = " + sn).Rows[0][0].AsString()), sitreg);
        }
        EXPECT_EQ(entradas, pagamentos) << "uma finalização";
        EXPECT_EQ(saidas, cancelada ? pagamentos : 0) << "um estorno por pagamento do cancelamento";
        EXPECT_EQ(debitos, comCredito > 0 ? 1 : 0) << "um débito do crédito";
        EXPECT_EQ(devolucoes, cancelada && comCredito > 0 ? 1 : 0) << "uma devolução do crédito";
        if (comCredito > 0 && !cancelada)
            creditoEsperado -= local.Numero("select sum(VALOR) from VENTP where NVENDA = " + sn +
                                            " and CARCOD = " + std::to_string(kConferenciaCarteiraCredito));
        const double arquivos = local.Numero("select count(*) from VEND_ARQUIVOS where NVENDA = " + sn);
        EXPECT_EQ(arquivos, cancelada ? 4 : 2) << "os documentos da venda";
        if (!mes.empty()) {
            TBanco arquivo(pasta + "DBArquivos/DB" + mes + ".FDB");
            EXPECT_EQ(arquivo.Numero("select count(*) from VEND_ARQUIVOS where NVENDA = " + sn), arquivos)
                << "o arquivo mensal";
        }
        // Every card payment of an issued sale is a confirmed charge, and
        // cancelled with the card program when the sale was cancelled.
        for (const auto& t : local
                                 .Linhas("select p.VENTP_ID, t.W1_AI_ID, t.W1_CONFIRMADO, t.W1_CANCELADO from VENTP p"
                                         " left join VENTEF t on t.W1_VENTP_ID = p.VENTP_ID where p.S6_ACIONA_TEF = 'S'"
                                         " and p.NVENDA = " +
                                         sn)
                                 .Rows) {
            EXPECT_FALSE(t[1].IsNull()) << "pagamento TEF " << t[0].AsString() << " sem transação";
            if (t[1].IsNull()) continue;
            const int estado = t[1].AsInteger();
            EXPECT_EQ(Trim(t[2].AsString()), "S") << "pagamento TEF " << t[0].AsString() << " não confirmado";
            if (cancelada) {
                EXPECT_EQ(estado, 90) << "pagamento TEF " << t[0].AsString() << " da venda cancelada";
                EXPECT_EQ(t[3].IsNull() ? "" : Trim(t[3].AsString()), "S")
                    << "pagamento TEF " << t[0].AsString() << " da venda cancelada continua cobrado";
                cartoesDeVendasCanceladas.insert(Trim(t[0].AsString()));
            } else {
                // Confirmed: at 60, or at 30 when its receipts were printed
                // after the confirmation (the SiTef client's order).
                EXPECT_TRUE(estado == 60 || estado == 30) << "pagamento TEF " << t[0].AsString() << " em " << estado;
            }
            cartoesDeVendasEmitidas.insert(Trim(t[0].AsString()));
        }
    }
    EXPECT_NEAR(ret.Numero("select CLICREDITO from CADCLI where CLICOD = " + std::to_string(kConferenciaCliente)),
                creditoEsperado, 1e-6);

    if (!pLivro) return;
    EXPECT_EQ(pLivro->Falhas, std::vector<std::string>{});
    // The card program names a sale's charge by its payment's id.
    for (const TTransacaoSimulada& t : pLivro->Transacoes) {
        if (t.Operacao != "CRT") continue;
        SCOPED_TRACE("transação do pagamento " + t.Identificacao);
        EXPECT_NE(t.Estado, TTransacaoSimulada::tsPendente) << "ficou pendente no programa TEF";
        if (t.Estado == TTransacaoSimulada::tsConfirmada) {
            EXPECT_EQ(cartoesDeVendasEmitidas.count(Trim(t.Identificacao)), 1u) << "cobrança sem a sua venda emitida";
        }
        EXPECT_EQ(t.Cancelada, cartoesDeVendasCanceladas.count(Trim(t.Identificacao)) == 1)
            << (t.Cancelada ? "cobrança cancelada de venda válida" : "cobrança de venda cancelada não cancelada");
    }
    for (const std::string& ventp : cartoesDeVendasEmitidas) {
        bool cobrada = false;
        for (const TTransacaoSimulada& t : pLivro->Transacoes)
            cobrada = cobrada || (t.Operacao == "CRT" && Trim(t.Identificacao) == ventp &&
                                  t.Estado == TTransacaoSimulada::tsConfirmada);
        EXPECT_TRUE(cobrada) << "pagamento TEF " << ventp << " sem a sua cobrança";
    }
}
