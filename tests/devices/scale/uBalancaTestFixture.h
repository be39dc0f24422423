#pragma once
// What a scale test needs: a program folder with its KIVOSat.ini, the
// terminal row, the pauses and the beep recorded instead of waited for, and
// a scale simulator on a pseudo-terminal. The Toledo tests point the P05
// stand-in library's port setting at the simulator.

#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uModelCaixaPDV.h"

#include "tools/balancasim/uSimuladorBalanca.h"

#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"
#include "tests/support/uPausasGravadas.h"
#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class TBalancaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        caixaPDV = std::make_shared<TCaixaPDV>();
        pasta.WriteIni("");
    }
    void TearDown() override { unsetenv("P05_CONFIG"); }

    // Descriptors of this process open on the simulator's port, besides the
    // simulator's own: 0 once a weighing closed the port again.
    int AbertosNaPorta() const
    {
        int n = 0;
        DIR* d = opendir("/proc/self/fd");
        if (!d) return -1;
        while (dirent* e = readdir(d)) {
            char alvo[256];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t t = readlink(link.c_str(), alvo, sizeof alvo - 1);
            if (t > 0 && std::string(alvo, size_t(t)) == sim.Porta()) ++n;
        }
        closedir(d);
        return n - 1;
    }

    // The Toledo driver finds the stand-in library (or the one given) through
    // KIVOSat.ini, and the library finds the simulator as port 3 (and what
    // else the P05.ini text maps).
    void UsaP05(const std::string& biblioteca = TestPath("P05_LIBRARY"), const std::string& maisPortas = "")
    {
        pasta.WriteIni("[BIBLIOTECAS_BALANCA]\nTBalancaToledoPrix=" + biblioteca + "\n");
        WriteFileBytes(pasta.File("P05.ini"),
                       "[P05]\nTempoLimite=1000\n[PORTAS_SERIAIS]\nCOM3=" + sim.Porta() + "\n" + maisPortas);
        setenv("P05_CONFIG", pasta.File("P05.ini").c_str(), 1);
    }

    // Debug.txt exists, so DebugTXT writes.
    void LigaDebug() const { WriteFileBytes(pasta.File("Debug.txt"), ""); }
    // The messages written to Debug.txt, without their time stamps.
    std::vector<std::string> LinhasDebug() const
    {
        std::vector<std::string> linhas;
        for (const std::string& l : SplitString(ReadFileBytes(pasta.File("Debug.txt")), '\n')) {
            if (l.empty()) continue;
            const size_t p = l.find("]: ");
            linhas.push_back(p == std::string::npos ? l : l.substr(p + 3));
        }
        return linhas;
    }

    TGlobaisFixture globais;
    TDMConexaoFixture pasta;
    TPausasGravadas pausas;
    TSimuladorBalanca sim;
};
