#pragma once
// A fiscal device that answers nothing: for tests that need `sat` set (its
// kind, its model text) but never talk to a device.
#include "sat/uISat.h"

#include <string>
#include <utility>

class TSatMudo : public ISat {
public:
    explicit TSatMudo(std::string pModelo = "Teste") : FModelo(std::move(pModelo)) {}
    std::string GetModelo() override { return FModelo; }
    std::string GetVersaoLayoutEntrada() override { return "00.07"; }
    std::string EnviarDadosVenda(const std::string&, int, const std::string&) override { return ""; }
    std::string ConsultarStatusOperacional(int, const std::string&) override { return ""; }
    std::string CancelarUltimaVenda(int, const std::string&, const std::string&, const std::string&) override
    {
        return "";
    }
    std::string ConsultarSAT(int) override { return ""; }
    std::string ConsultarNumeroSessao(int, const std::string&, int) override { return ""; }
    std::string TesteFimAFim(int, const std::string&, const std::string&) override { return ""; }
    std::string ExtrairLogs(int, const std::string&) override { return ""; }
    std::string AtualizarSoftwareSAT(const std::string&) override { return ""; }

private:
    std::string FModelo;
};
