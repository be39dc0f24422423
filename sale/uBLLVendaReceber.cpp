// Receivables of a posted sale: every payment on credit (sale type "AP")
// becomes one DUPREC row per instalment in the back office, written on the
// destination connection inside the posting's transaction.

#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uDMZiraDodu.h"
#include "sale/uModelCaixaPDV.h"

#include <memory>

namespace {

// The instalment character of the back office's title numbers: 1 to 9 as
// the digit, from 10 on a letter (10 is "A").
std::string CaracterParcela(int pNumero)
{
    if (pNumero >= 1 && pNumero <= 9) return std::string(1, char('0' + pNumero));
    // The offset 55 puts 10 on "A" (65 in ASCII), 11 on "B" and so on, with "Z" at 35.
    return std::string(1, char(55 + pNumero));
}

// Gives the first column of the first row; a query without rows gives an empty Variant, which the
// callers below convert to a number.
Variant PrimeiroValor(TDBConnection* pConn, const std::string& pSQL)
{
    ICommandPtr cmd = pConn->CreateCommand();
    cmd->SetCommandText(pSQL);
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0].empty()) return Variant();
    return rows.Rows[0][0];
}

}  // namespace

// Writes the titles one at a time: each number must be free, and its row is applied before the
// next instalment starts. An exception stops the run at that title, so undoing the titles already
// applied is left to the caller's transaction.
void TBLLVenda::prcGeraFinanceiro(TVenda* pVenda)
{
    if (pVenda->SITREG == "*") return;

    // Parameter 320 is read once, at the first payment on credit: a sale
    // without one never needs it.
    bool modoLido = false;
    int modoTaxa = 0;
    // Counts across the whole sale, not per payment, because it ends the title number: two
    // payments of 2 instalments end in 1, 2, 3 and 4. Restarting at 1 would make the duplicate
    // check refuse the second payment.
    int parcelaDaVenda = 0;
    // Register 1 gives "A" and register 2 "B", which keeps equal sale numbers of different
    // registers apart.
    const std::string letraCaixa(1, char(64 + pVenda->NCAIXA));

    for (TPagamento* pag : pVenda->Pagamentos) {
        if (pag->SITREG == "*" || pag->TPVENDA != "AP") continue;
        if (!modoLido) {
            modoTaxa = parametros ? parametros->GetInteger(320) : 0;
            modoLido = true;
        }
        // Parameter 320 decides where the payment's fee goes: 1 takes it off the titles, 2 records
        // it as other expenses, 3 does both, and 0 leaves it out of the titles.
        const bool subtraiTaxa = modoTaxa == 1 || modoTaxa == 3;
        const bool despesaTaxa = modoTaxa == 2 || modoTaxa == 3;

        const int n = pag->S6_QTD_PARCELAS < 1 ? 1 : pag->S6_QTD_PARCELAS;
        // Change handed back is not owed, so it comes off before the split; the fee below is still
        // worked out on the full VALOR.
        double valorPagamento = pag->VALOR - pag->TROCO;
        double taxa = 0;
        double taxaPorParcela = 0;
        if (pag->PERTXADM > 0) {
            taxa = FM(pag->VALOR * pag->PERTXADM / 100, 2);
            taxaPorParcela = FM(taxa / n, 2);
        }
        // Fixed before the loop, so fees taken off later do not alter it. A payment of 100.00 in 3
        // gives 33.33 here and leaves 33.34 for the last title.
        const double valorPorParcela = FM(valorPagamento / n, 2);
        double taxaTomada = 0;
        double somaParcelas = 0;

        for (int i = 1; i <= n; ++i) {
            ++parcelaDaVenda;
            // The last instalment takes what is left, so the fees add up to
            // the payment's fee exactly.
            const double taxaDaParcela = i == n ? FM(taxa - taxaTomada, 2) : taxaPorParcela;
            taxaTomada = FM(taxaTomada + taxaDaParcela, 2);
            double outrasDespesas = 0;
            // This lowers the amount left to cover, not the even share, so the last title carries
            // the whole deduction: 100.00 in 2 with a fee of 3.00 gives 50.00 and 47.00.
            if (subtraiTaxa) valorPagamento = FM(valorPagamento - taxaDaParcela, 2);
            if (despesaTaxa) outrasDespesas = taxaDaParcela;

            std::string titulo, tituloExibicao, referencia;
            try {
                const std::string parcela = CaracterParcela(parcelaDaVenda);
                titulo = letraCaixa + PDVToStr(pVenda->NVENDA) + parcela;
                // The sale number is padded to eight digits: register 1, sale 1234, instalment 2
                // reads "A000012342".
                tituloExibicao = letraCaixa + FormatFloat("00000000", pVenda->NVENDA) + parcela;
                referencia = parcela + CaracterParcela(n);
            } catch (const std::exception& e) {
                throw Exception(std::string("wChaveDupRec - ") + e.what());
            }

            TDMZiraDodu dm(FConnectionZIRADoduDestino);
            try {
                // The query serves two ends: a row means the title is taken, and an empty result
                // leaves an open dataset with the table's columns, ready for Append.
                dm.cdsZiraDodu->SetCommandText("select * from DUPREC where DUPRNUM = :DUPRNUM");
                dm.cdsZiraDodu->Params().ParamByName("DUPRNUM").SetAsString(titulo);
                dm.Abrir();
            } catch (const std::exception& e) {
                throw Exception("DMRECEBVD.CDSDUPREC.Open <ChaveDupRec>: " + titulo + " -> " + e.what());
            }
            TClientDataSet& cds = *dm.cdsZiraDodu;
            if (!cds.IsEmpty()) throw Exception("Título [" + titulo + "] já existe no contas a receber.");

            // Firebird generators stand outside transactions, so a posting rolled back after this
            // point leaves a gap in DUPRID.
            const int64_t duprId =
                PrimeiroValor(FConnectionZIRADoduDestino, "select gen_id(GEN_DUPREC_ID, 1) from rdb$database")
                    .AsInt64();

            // The sale's own seller wins, then the customer's seller in CadCli; with neither, the
            // title is refused.
            int vendedor = pVenda->VENDEDOR;
            if (vendedor <= 0)
                vendedor = PrimeiroValor(FConnectionZIRADoduDestino,
                                         "select VenCod from CadCli where CliCod = " + std::to_string(pVenda->CODCLIE))
                               .AsInteger();
            if (vendedor < 1)
                throw Exception("Vendedor não definido para a venda do cliente [" + std::to_string(pVenda->CODCLIE) +
                                "]");

            double valorParcela = valorPorParcela;
            if (i < n) somaParcelas = FM(somaParcelas + valorPorParcela, 2);
            else
                valorParcela = FM(valorPagamento - somaParcelas, 2);

            try {
                cds.Append();
            } catch (const std::exception& e) {
                throw Exception(std::string("DMRECEBVD.CDSDUPREC.Append - ") + e.what());
            }
            try {
                // Dates count in days: with NRDIASCOMP at 30, three instalments fall due 30, 60
                // and 90 days after the sale.
                const TDateTime vencimento = pVenda->DTVENDA + double(pag->NRDIASCOMP) * i;
                cds.FieldByName("DUPRID").SetAsLargeInt(duprId);
                cds.FieldByName("DUPRNUM").SetAsString(titulo);
                cds.FieldByName("DUPRNUM_DISPLAY").SetAsString(tituloExibicao);
                cds.FieldByName("DUPRREF").SetAsString(referencia);
                cds.FieldByName("NVENDA").SetAsInteger(pVenda->NVENDA);
                cds.FieldByName("DUPREMI").SetAsDateTime(pVenda->DTVENDA);
                cds.FieldByName("DUPRVCORI").SetAsDateTime(vencimento);
                cds.FieldByName("DUPRVENC").SetAsDateTime(vencimento);
                cds.FieldByName("CLICOD").SetAsInteger(pVenda->CODCLIE);
                cds.FieldByName("VENCOD").SetAsInteger(vendedor);
                cds.FieldByName("VAL_BRUTO").SetAsFloat(valorParcela);
                cds.FieldByName("DUPRVAL").SetAsFloat(valorParcela);
                cds.FieldByName("CARCOD").SetAsInteger(pag->CARCOD);
                cds.FieldByName("E9_NSU").SetAsString(pag->S6_NSU);
                if (outrasDespesas > 0) {
                    cds.FieldByName("E9_OUTRAS_DESPESAS").SetAsFloat(outrasDespesas);
                    cds.FieldByName("E9_PERTXADM_REFERENCIA").SetAsFloat(pag->PERTXADM);
                }
                cds.FieldByName("E9_NR_CAIXA").SetAsInteger(pVenda->NCAIXA);
                if (pVenda->NRCUPFISCAL >= 1) cds.FieldByName("E9_NR_CUPOM").SetAsInteger(pVenda->NRCUPFISCAL);

                // CADCAR is read on FConnectionZIRADodu, not on the destination that receives the
                // title. A missing row or a blank column falls back to the fixed values below.
                ICommandPtr carteira = FConnectionZIRADodu->CreateCommand();
                carteira->SetCommandText("select D6_BANCOD, D6_CONAPELIDO from CADCAR where CARCOD = " +
                                         std::to_string(pag->CARCOD));
                TDataPacket rows = carteira->ExecuteReader();
                std::string banco, apelido;
                if (!rows.Rows.empty()) {
                    banco = Trim(rows.Rows[0][0].AsString());
                    apelido = Trim(rows.Rows[0][1].AsString());
                }
                cds.FieldByName("BANCOD").SetAsString(banco.empty() ? "999" : banco);
                cds.FieldByName("CONAPELIDO").SetAsString(apelido.empty() ? "DUPREC" : apelido);
                cds.FieldByName("PROTESTO").SetAsString("N");
            } catch (const std::exception& e) {
                throw Exception(std::string("DMRECEBVD.CDSDUPREC.Fields - ") + e.what());
            }
            try {
                // Post only places the row in the dataset; ApplyUpdates is what sends it to the
                // database.
                cds.Post();
                dm.ApplyUpdates();
            } catch (const std::exception& e) {
                throw Exception(std::string("DMRECEBVD.CDSDUPREC.Post - ") + e.what());
            }
        }
    }
}

// Removes the titles of a sale at the current register. The check for paid titles must come before
// the delete and covers the whole sale: a single row with DUPRPAG filled refuses the removal, so
// the unpaid titles stay as well.
void TBLLVenda::Apagar_DupRec_Da_Venda(int pNVenda)
{
    const std::string chave = " where NVENDA = " + std::to_string(pNVenda) +
                              " and e9_nr_caixa = " + std::to_string(caixaPDV ? caixaPDV->NrCaixa : 0);
    ICommandPtr cmd = FConnectionZIRADoduDestino->CreateCommand();
    cmd->SetCommandText("select first 1 DUPRID from DupRec" + chave + " and duprpag is not null");
    if (!cmd->ExecuteReader().Rows.empty())
        throw Exception("A venda [" + std::to_string(pNVenda) + "] tem titúlos no financeiro já quitados");
    cmd->SetCommandText("delete from DupRec" + chave);
    cmd->ExecuteCommand();
}
