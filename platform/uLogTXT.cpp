#include "platform/uLogTXT.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

bool AppendLine(const std::string& path, const std::string& line, bool mayCreate)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (mayCreate) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        if (!mayCreate && (errno == ENOENT || errno == ENOTDIR)) return false;
        throw EInOutError("Não foi possível abrir " + path + ": " + std::strerror(errno));
    }
    // One write keeps concurrent writers' lines whole.
    const std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError("Não foi possível gravar em " + path + ": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        throw EInOutError("Não foi possível gravar em " + path + ": " + std::strerror(errno));
    return true;
}

void GravaLogTXT(const std::string& msg)
{
    try {
        const std::string path = ProgramFolder() + ProgramName() + ".Log";
        AppendLine(path, "[" + FormatDateTime("DD/MM/YYYY - hh:mm:ss", Now()) + "]: " + msg, false);
    } catch (...) {
        // The error log must never become the error.
    }
}

void DebugTXT(const std::string& msg)
{
    const std::string path = ProgramFolder() + "Debug.txt";
    AppendLine(path, "[" + FormatDateTime("DD/MM/YYYY - hh:mm:ss:zzz", Now()) + "]: " + msg, false);
}
