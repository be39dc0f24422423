#include "shell/uTravaInstancia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TTravaInstancia::~TTravaInstancia() { Liberar(); }

bool TTravaInstancia::Adquirir(const std::string& pasta)
{
    Liberar();
    std::string caminho = pasta;
    if (!caminho.empty() && caminho.back() != '/') caminho += '/';
    caminho += NomeArquivoEmUso;
    // Take the lock before truncating: the running instance's file is left
    // alone when the lock is refused.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    if (::ftruncate(fd, 0) != 0) {
        // An empty lock file is all that matters; a failed truncate does not
        // make the lock any less held.
    }
    FHandle = fd;
    return true;
}

void TTravaInstancia::Liberar()
{
    if (FHandle < 0) return;
    ::flock(FHandle, LOCK_UN);
    ::close(FHandle);
    FHandle = -1;
}
