#pragma once
// Puts every process-wide global of the shell back to empty (nil, zero,
// False) when the fixture is made and again when it goes, so that tests that
// set globals never see each other's. The keyboard global is freed as well;
// the connection module has its own fixture.
//
//   TGlobaisFixture globais;
//   parametros = std::make_shared<TParametro>();

class TGlobaisFixture {
public:
    TGlobaisFixture();
    ~TGlobaisFixture();
    TGlobaisFixture(const TGlobaisFixture&) = delete;
    TGlobaisFixture& operator=(const TGlobaisFixture&) = delete;

    // Frees and empties every global.
    static void Reset();
};

// Marks the terminal's cash session open, as the configuration holds it after
// loading (the session row itself is the caller's to write, when needed).
void AbrirSessaoCaixaTeste(int pId, int pNrCaixa, double pAbertura);
