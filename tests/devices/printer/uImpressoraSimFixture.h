#pragma once
// What a printer driver test needs: a program folder whose KIVOSat.ini
// points every driver class at the stand-in of its maker's library, the
// stand-ins' settings (ports mapped to device files in the folder, a call
// log, answers set per function), and the terminal row with its port COM1.
//
//   Responder("FormataTX", 0);              // the library's answer from now on
//   auto imp = std::make_shared<TImpressoraBematechMP4200TH>();
//   EXPECT_EQ(Chamadas(), (std::vector<std::string>{"ConfiguraModeloImpressora(7) = 1"}));

#include "platform/uClasses.h"

#include "sale/uIDispositivos.h"

#include "tests/devices/printer/uLeitorEscPos.h"
#include "tests/support/core/uDMConexaoFixture.h"
#include "tests/support/core/uGlobaisFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The stand-in library of a make, and its variant lacking one function.
std::string Standin(const std::string& arquivo);
std::string Variante(const std::string& arquivo);

// One operation of a driver and the library calls it must make, in order.
struct TCasoChamadas {
    const char* nome;
    std::function<void(IImpressora&)> operacao;
    std::vector<std::string> chamadas;
};

// A library answer and the operator's message the driver raises for it.
struct TCasoFalha {
    const char* funcao;
    int resposta;
    std::function<void(IImpressora&)> operacao;
    std::string mensagem;
};

// The stand-ins of a program folder: KIVOSat.ini points every driver class
// at the stand-in of its maker's library, and the stand-ins' settings map
// the ports to device files in the folder and name a call log.
class TStandins {
public:
    // Sets the folder up; Terminar undoes what the process keeps.
    void Iniciar(TDMConexaoFixture& pasta);
    void Terminar();

    // KIVOSat.ini (its other sections kept): every driver class at its
    // stand-in; a class listed in outras at the path given instead.
    void Bibliotecas(const std::map<std::string, std::string>& outras = {});
    // The stand-ins' answer for the function from now on (until Esquecer).
    void Responder(const std::string& funcao, int resposta);
    void Esquecer();
    // The device file of a port name.
    void Porta(const std::string& nome, const std::string& caminho);
    // A setting of the stand-ins' file.
    void Definir(const std::string& secao, const std::string& chave, const std::string& valor);
    // The calls logged since the last look, and the log emptied.
    std::vector<std::string> Chamadas();
    // The bytes written to the device file of the port (COM1 by default).
    std::string Dispositivo(const std::string& porta = "COM1") const;
    TImpressoEscPos Impressao(const std::string& porta = "COM1") const { return LerEscPos(Dispositivo(porta)); }
    std::string CaminhoDispositivo(const std::string& porta) const;

    // Runs op and expects it to raise exactly mensagem.
    static void EsperaErro(const std::function<void()>& op, const std::string& mensagem);

private:
    void Gravar() const;
    TDMConexaoFixture* FPasta = nullptr;
    std::map<std::string, std::map<std::string, std::string>> FConfig;
};

class TImpressoraSimTeste : public ::testing::Test, public TStandins {
protected:
    void SetUp() override;
    void TearDown() override;

    // Each case on a driver made for it, the log emptied after the creation:
    // the calls the operation made.
    void VerificarChamadas(const std::function<std::shared_ptr<IImpressora>()>& criar,
                           const std::vector<TCasoChamadas>& casos);
    // Each case: the library answers resposta to funcao, and the operation
    // on a driver made for it raises the message.
    void VerificarFalhas(const std::function<std::shared_ptr<IImpressora>()>& criar,
                         const std::vector<TCasoFalha>& casos);

    TGlobaisFixture globais;
    TDMConexaoFixture pasta;
};

// A 24-bit BMP file (rows bottom-up, as usual) with the dark pixels.
std::string Bmp24(int largura, int altura, const std::function<bool(int x, int y)>& escuro);
// The dots of a raster row as "#" and ".", for comparing pictures.
std::string LinhaRaster(const std::string& pontos, int bytesPorLinha, int y, int largura);

// A list of texts, as the layouts hand in.
TStringList Lista(std::initializer_list<const char*> linhas);
