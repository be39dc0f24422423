/*
 * Maps a payment to the local VENTP table and works out its instalments. ClassInfo supplies the
 * column description, built once and shared. GetParcelas reads only VALOR and S6_QTD_PARCELAS from
 * the payment, first settles the amounts in whole cents and then gives each one a number and a due
 * date. It changes nothing in the payment, so the list has to be asked for again after either
 * value changes.
 */
#include "sale/uModelPagamento.h"

#include "shell/uFuncoesUteis.h"

#include <vector>

const TModelClass& TPagamento::ClassInfo()
{
    using T = TPagamento;
    // Most property names equal their columns, but S6_AceitaTroco is bound to S6_ACEITATROCO and
    // S6_Aciona_TEF to s6_aciona_tef, so code that looks up a property must not use the column's
    // spelling. TROCO and SAQUE go without Null_IF_Zero, unlike VALOR.
    static const TModelClass info = TModelClassBuilder<TPagamento>("TPagamento")
                                        .Table("VENTP", "Tipo de pagamento")
                                        .Prop("VenTP_ID", &T::VenTP_ID)
                                        .KeyField()
                                        .Field("VenTP_ID", "VenTP_ID", ftInteger, true, 0, 0, "", true)
                                        .Prop("NVENDA", &T::NVENDA)
                                        .Field("NVENDA", "NVENDA", ftInteger, true, 0, 0, "", true)
                                        .Prop("SEQ", &T::SEQ)
                                        .Field("SEQ", "SEQ", ftInteger, true, 0, 0, "", true)
                                        .Prop("NCAIXA", &T::NCAIXA)
                                        .Field("NCAIXA", "NCAIXA", ftInteger, true, 0, 0, "", true)
                                        .Prop("CTRLABERTURA", &T::CTRLABERTURA)
                                        .Field("CTRLABERTURA", "CTRLABERTURA", ftInteger, true, 0, 0, "", true)
                                        .Prop("SITREG", &T::SITREG)
                                        .Field("SITREG", "SITREG", ftString, false, 1, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("TPG_CODIGO", &T::TPG_CODIGO)
                                        .Field("TPG_CODIGO", "TPG_CODIGO", ftString, false, 5, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("DESCRICAO", &T::DESCRICAO)
                                        .Field("DESCRICAO", "DESCRICAO", ftString, true, 20, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("TPVENDA", &T::TPVENDA)
                                        .Field("TPVENDA", "TPVENDA", ftString, true, 2, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("VALOR", &T::VALOR)
                                        .Field("VALOR", "VALOR", ftFloat, true, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("TROCO", &T::TROCO)
                                        .Field("TROCO", "TROCO", ftFloat, true, 0, 0, "", true)
                                        .Prop("SAQUE", &T::SAQUE)
                                        .Field("SAQUE", "SAQUE", ftFloat, true, 0, 0, "", true)
                                        .Prop("CARCOD", &T::CARCOD)
                                        .Field("CARCOD", "CARCOD", ftInteger, true, 0, 0, "", true)
                                        .Prop("INDICEFISCAL", &T::INDICEFISCAL)
                                        .Field("INDICEFISCAL", "INDICEFISCAL", ftInteger, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("TRANSACAO_TEF", &T::TRANSACAO_TEF)
                                        .Field("TRANSACAO_TEF", "TRANSACAO_TEF", ftString, false, 30, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("S6_S9_CMP", &T::S6_S9_CMP)
                                        .Field("S6_S9_CMP", "S6_S9_CMP", ftString, false, 2, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("S6_T1_CODIGO", &T::S6_T1_CODIGO)
                                        .Field("S6_T1_CODIGO", "S6_T1_CODIGO", ftString, false, 3, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("NRDIASCOMP", &T::NRDIASCOMP)
                                        .Field("NRDIASCOMP", "Dias Contas a Receber", ftInteger, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("PERTXADM", &T::PERTXADM)
                                        .Field("PERTXADM", "TX Administração", ftFloat, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("S6_QTD_PARCELAS", &T::S6_QTD_PARCELAS)
                                        .Field("S6_QTD_PARCELAS", "QTD Parcelas", ftInteger, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("S6_AceitaTroco", &T::S6_AceitaTroco)
                                        .Field("S6_ACEITATROCO", "S6_ACEITATROCO", ftBoolean, false, 0, 0, "", true)
                                        .Null_IF_Zero()
                                        .Prop("S6_Aciona_TEF", &T::S6_Aciona_TEF)
                                        .Field("s6_aciona_tef", "s6_aciona_tef", ftBoolean, true, 0, 0, "", true)
                                        .Prop("S6_NSU", &T::S6_NSU)
                                        .Field("S6_NSU", "S6_NSU", ftString, false, 10, 0, "", true)
                                        .Null_IF_Zero()
                                        .Build();
    return info;
}

// Splits VALOR alone; TROCO and SAQUE play no part. The clock is read on each call, so two calls
// give the same amounts but may give different due dates.
TModelList<TParcela> TPagamento::GetParcelas() const
{
    // A payment always falls due at least once, even when the instalment
    // count was never filled in.
    const int n = S6_QTD_PARCELAS < 1 ? 1 : S6_QTD_PARCELAS;
    // Every instalment starts from the same share in cents. With n at least 1 the division is
    // defined and cotas[0] exists. For 100.00 in 3 instalments each share is 33.33, which adds up
    // to 99.99 and leaves one cent to place.
    std::vector<double> cotas(size_t(n), FM(VALOR / n, 2));
    // Tests the share in cents rather than comparing doubles. One share speaks for all, since they
    // are still equal at this point.
    if (Centavos(cotas[0]) != 0) {
        // Rateio brings the shares back to the full VALOR: 33.33 three times becomes 33.34, 33.33
        // and 33.33. Its result replaces the vector and must keep n entries, because the loop
        // below indexes it up to n - 1.
        cotas = Rateio(VALOR, cotas);
    } else {
        // Too little to split (nothing, or fewer cents than instalments):
        // the first instalment takes it all rather than the apportioning
        // failing on shares that add up to zero.
        cotas[0] = FM(VALOR, 2);
    }

    // The list gets exactly n entries, including those worth nothing: 0.01 in 3 instalments yields
    // 0.01, 0 and 0, and a payment of zero still yields its instalments.
    TModelList<TParcela> parcelas;
    // Read once, so that all due dates count from the same moment. Each is reckoned from this date
    // and not from the instalment before it, so a date pulled back by a short month does not shift
    // the later ones. With 3 instalments the offsets are 0, 1 and 2 months, while Numero runs from
    // 1 to 3.
    const TDateTime agora = Now();
    for (int i = 0; i < n; ++i) {
        TParcela* p = parcelas.Add();
        p->Numero = i + 1;
        p->Vencimento = IncMonth(agora, i);
        p->Valor = cotas[size_t(i)];
    }
    return parcelas;
}
