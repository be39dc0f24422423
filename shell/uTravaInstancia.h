#pragma once
// The single-instance lock: "EM_USO.TXT" in the program's folder, opened for
// writing and held (with an exclusive advisory lock) from start to end. A
// second start finds the lock taken and refuses to run; a lock left by a
// process that has ended is released by the system with the process, so the
// file staying on disk never blocks the next start.

#include <string>

inline constexpr const char* NomeArquivoEmUso = "EM_USO.TXT";

class TTravaInstancia {
public:
    TTravaInstancia() = default;
    ~TTravaInstancia();
    TTravaInstancia(const TTravaInstancia&) = delete;
    TTravaInstancia& operator=(const TTravaInstancia&) = delete;

    // Creates or truncates the file in the folder and takes the lock; false
    // when another instance holds it (or the file cannot be opened).
    bool Adquirir(const std::string& pasta);
    // Closes the file; it stays on disk.
    void Liberar();
    bool Adquirida() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};
