#pragma once
// The fiscal driver of a terminal without a working SAT device. Sales,
// cancellations, the device query and the status are answered at once with
// replies the fiscal proxy takes as successes, so that the shop can keep
// selling; the coupon it returns is the sale's own input XML with its totals
// worked out and the serial number "0", which the screens use to treat the
// coupon as non-fiscal. Its sale and cancellation replies carry their
// documents in Base64 of ANSI text. It keeps no state.

#include "sat/uISat.h"

#include <string>

class TSatNulo : public ISat {
public:
    std::string GetModelo() override;
    std::string GetVersaoLayoutEntrada() override;
    std::string EnviarDadosVenda(const std::string& codigoDeAtivacao, int numeroSessao,
                                 const std::string& dadosVenda) override;
    std::string ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao) override;
    // Raises "Cupom fiscal não pode ser cancelado" for a coupon whose access
    // key came from a real device.
    std::string CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao, const std::string& chave,
                                    const std::string& dadosCancelamento) override;
    std::string ConsultarSAT(int numeroSessao) override;
    std::string ConsultarNumeroSessao(int numeroSessao, const std::string& codigoDeAtivacao,
                                      int cNumeroDeSessao) override;
    std::string TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                             const std::string& dadosVenda) override;
    std::string ExtrairLogs(int numeroSessao, const std::string& codigoDeAtivacao) override;
    std::string AtualizarSoftwareSAT(const std::string& codigoDeAtivacao) override;
};
