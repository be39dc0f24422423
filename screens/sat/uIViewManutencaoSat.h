#pragma once
// The fiscal-device screens and their controllers, without Qt: the
// maintenance screen, the operational-status screen and the batch-split
// utility. Each view forwards its buttons to its controller through these
// interfaces, so the controllers run in tests against scripted views.

#include "sat/uISat.h"

#include <string>

// ------------------------------------------------------------ maintenance

class IControllerManutencaoSat {
public:
    virtual ~IControllerManutencaoSat() = default;
    virtual void TesteFimAFim() = 0;
    virtual void ExtrairLogs() = 0;
    virtual void ConsultarSat() = 0;
    virtual void ConsultarStatusOperacional() = 0;
    virtual void TestarImpressora() = 0;
    virtual void AtualizarSoftwareSAT() = 0;
    virtual void ConsultarSessao() = 0;
    // "Quebrar Lote de XML": opens the batch-split utility.
    virtual void QuebrarLoteXML() = 0;
    // Every activation of the form; only the first one does anything.
    virtual void FormActivate() = 0;
};

class IViewManutencaoSat {
public:
    virtual ~IViewManutencaoSat() = default;
    // The log, last line first.
    virtual void MostrarRetornoExtrairLogs(const std::string& pRetorno) = 0;
    virtual void SetModeloSat(const std::string& modelo) = 0;
    // The CF-e input of the end-to-end test as the operator left it (UTF-8).
    virtual std::string GetXMLTesteFimAFim() = 0;
    // Shows a reply on the "Resultado" tab.
    virtual void MostrarRetorno(const std::string& pRetorno) = 0;
    virtual void LimparResultados() = 0;
    // Asks for a session number; 0 when empty, cancelled or not a number.
    virtual int GetNumeroSessaoConsultar() = 0;
    virtual void DesabilitarExtrairLogs() = 0;
    virtual void SelecionarAbaExtrairLogs() = 0;
    // Shows the form modally; returns when it has closed.
    virtual void MostrarForm() = 0;
};

// ------------------------------------------------------------ status

class IControllerConsultaStatusOperacional {
public:
    virtual ~IControllerConsultaStatusOperacional() = default;
    // "Nova Consultar".
    virtual void Consultar() = 0;
    // "Fechar" or Escape.
    virtual void Fechar() = 0;
};

class IViewConsultaStatusOperacional {
public:
    virtual ~IViewConsultaStatusOperacional() = default;
    virtual void SetStatusSat(const TStatusSat& pStatus) = 0;
    virtual void SetModeloSat(const std::string& pModeloSat) = 0;
    virtual void MostrarForm() = 0;
    virtual void Fechar() = 0;
};

// ------------------------------------------------------------ batch split

// The progress bar and the label the split advances.
class IBarraProgressoLote {
public:
    virtual ~IBarraProgressoLote() = default;
    virtual void SetMaximo(int maximo) = 0;
    virtual void SetPosicao(int posicao) = 0;
    virtual int GetPosicao() = 0;
    virtual void SetVisivel(bool visivel) = 0;
};

class IRotuloStatusLote {
public:
    virtual ~IRotuloStatusLote() = default;
    virtual void SetTexto(const std::string& texto) = 0;
    virtual void SetVisivel(bool visivel) = 0;
    // Lets the screen repaint between two files.
    virtual void Repintar() = 0;
};

class IControllerQuebrarLoteXML {
public:
    virtual ~IControllerQuebrarLoteXML() = default;
    virtual void Executar(IBarraProgressoLote& PB, IRotuloStatusLote& LabelStatus) = 0;
    virtual void SetFileNameLote(const std::string& fileName) = 0;
};

class IViewQuebrarLoteXML {
public:
    virtual ~IViewQuebrarLoteXML() = default;
    virtual std::string GetFileNameLoteXML() = 0;
    virtual void SetQuantidadeDeCupons(int qtd) = 0;
    virtual std::string GetPastaDestino() = 0;
    virtual void MostrarForm() = 0;
};
