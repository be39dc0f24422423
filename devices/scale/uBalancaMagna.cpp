/*
 * Weighs through the scale component, which the constructor sets up once with the terminal's port,
 * and rewraps any failure in one message.
 */
#include "devices/scale/uBalancaMagna.h"

#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "devices/scale/ZUZuBAL.h"

TBalancaMagna::TBalancaMagna() : FZUZUBal(std::make_unique<TZUZuBAL>())
{
    const std::string porta = caixaPDV ? caixaPDV->H4_PORTA_BALANCA : std::string();
    FZUZUBal->SetPorta(porta);
    FZUZUBal->SetModelo(balMagna);
    // A missing terminal row gives the same empty port as an unset one, so both end here.
    if (porta.empty()) throw Exception("Informe a porta de comunicação com a balança");
}

TBalancaMagna::~TBalancaMagna() = default;

double TBalancaMagna::GetPeso()
{
    try {
        return FZUZUBal->LePeso(3000);
    } catch (const std::exception& e) {
        throw Exception(std::string("Erro ao capturar peso da balança, verifique a conexao com o equipamento") + "\r" +
                        e.what());
    }
}
