#pragma once
// Process-wide objects and values that every subsystem reads: the logged
// operator, the terminal row and configuration, the issuing company, the
// parameter service, the device drivers and proxies, the fiscal device's last
// status and the receipt messages.
//
// All start empty; the program's start-up sets them once and they live until
// the process ends. They are written during start-up and read on the
// user-interface thread only.
//
// The classes behind most of them belong to higher layers (the fiscal device,
// the printer proxy) or are shared records; the globals hold them through
// shared references so that this unit needs only their names and so that a
// reset (the test fixtures) can free them without knowing their types.
// Keyboard (`Teclado`) and the connection module (`DMConexao`) are globals of
// their own units.

#include "platform/uClasses.h"

#include <memory>

class TUsuario;
class TCaixaPDV;
class TConfiguracao;
class TCadEmp;
class TParametro;
class IImpressora;
class TImpressoraProxy;
class ISat;
struct TStatusSat;
class IBalanca;
class ITEF;
class TTEFProxy;

extern std::shared_ptr<TUsuario> usuarioLogado;
extern std::shared_ptr<TCaixaPDV> caixaPDV;
extern std::shared_ptr<TConfiguracao> configuracao;
extern std::shared_ptr<TCadEmp> emitente;
extern std::shared_ptr<TParametro> parametros;
extern double ValorMaximoVenda;
extern double QTDMaximaPermitida;
extern bool Excluir_Icms_BC_PISCofins;
extern std::shared_ptr<IImpressora> impressora;
extern std::shared_ptr<TImpressoraProxy> impressoraProxy;
extern std::shared_ptr<ISat> sat;
extern std::shared_ptr<IBalanca> balanca;
extern std::shared_ptr<ITEF> TEF;
extern std::shared_ptr<TTEFProxy> TEFProxy;
extern std::shared_ptr<TStatusSat> status_sat;
extern std::shared_ptr<TStringList> MenssagensDoSistema;
extern std::shared_ptr<TStringList> MenssagensNaoFiscal;

// Whether `sat` is the NFC-e issuer. The device manager sets it when it
// installs the fiscal driver, since this layer cannot look at the driver's
// class.
bool SatEhNFCe();
void SetSatEhNFCe(bool value);

// Releases the driver references in the order the devices need (printer,
// fiscal device, scale, card-payment client) and clears the fiscal status;
// runs at process exit and may run earlier.
void LiberarDispositivosGlobais();
