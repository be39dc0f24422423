#include "platform/uLogTXT.h"

#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/uSysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file opened to add lines at its end; -1 when it does not exist and
// may not be created.
int OpenToAppend(const std::string& path, bool mayCreate)
{
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (mayCreate) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        if (!mayCreate && (errno == ENOENT || errno == ENOTDIR)) return -1;
        throw EInOutError("Não foi possível abrir " + path + ": " + std::strerror(errno));
    }
    return fd;
}

void WriteLineAndClose(int fd, const std::string& path, const std::string& line)
{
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
    if (::close(fd) != 0) throw EInOutError("Não foi possível gravar em " + path + ": " + std::strerror(errno));
}

}  // namespace

bool AppendLine(const std::string& path, const std::string& line, bool mayCreate)
{
    const int fd = OpenToAppend(path, mayCreate);
    if (fd < 0) return false;
    WriteLineAndClose(fd, path, line);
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
    // A terminal that keeps no trace file (the usual case) costs one look
    // for it per line: the line itself is made only for a file that is there.
    const std::string path = ProgramFolder() + "Debug.txt";
    const int fd = OpenToAppend(path, false);
    if (fd < 0) return;
    std::string line;
    try {
        line = "[" + FormatDateTime("DD/MM/YYYY - hh:mm:ss:zzz", Now()) + "]: " + msg;
    } catch (...) {
        ::close(fd);
        throw;
    }
    WriteLineAndClose(fd, path, line);
}
