/*
 * Drives a terminal device as a timed byte stream over one descriptor, FHandle, where -1 means
 * closed. Open checks the settings, opens the device without blocking, rewrites its termios and
 * stores the descriptor last, so a failed Open leaves the port closed. Send and Read try the
 * system call first and poll when the device is not ready, against a deadline fixed on entry;
 * ReadUntil builds a frame from one-byte Reads. Errors in these calls leave as EInOutError, with
 * Fail adding the reason from errno. SerialDevicePath stands apart and turns a stored port name
 * into a device path.
 */
#include "platform/uSerialPort.h"

#include "platform/uIniFiles.h"
#include "platform/uSysUtils.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// B0 marks a rate that is not listed. Open refuses it, because as an output speed B0 asks the
// driver to hang up the line.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

tcflag_t DataBitsOf(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return 0;
    }
}

// Waits on the device are real waits for bytes on the line, measured on the
// steady clock itself even where tests replace the platform's tick count.
uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A zero or negative time-out gives a deadline of now, so callers make an attempt but do not wait.
uint64_t Deadline(int timeoutMs) { return NowMs() + static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 0); }

// The milliseconds left until deadline, never below 0.
int Left(uint64_t deadline)
{
    // Sampled once, so that the test and the unsigned subtraction agree; a second, later reading
    // could pass the deadline and wrap.
    const uint64_t now = NowMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

}  // namespace

std::string SerialSettingsText(const TSerialSettings& s)
{
    const char parity = s.Parity == spOdd ? 'O' : s.Parity == spEven ? 'E' : 'N';
    std::string text =
        std::to_string(s.BaudRate) + "," + std::to_string(s.DataBits) + "," + parity + "," + std::to_string(s.StopBits);
    if (s.HardwareFlowControl) text += ",RTS/CTS";
    if (s.SoftwareFlowControl) text += ",XON/XOFF";
    return text;
}

void SerialSettingsToTermios(const TSerialSettings& settings, termios& tio)
{
    const speed_t speed = SpeedOf(settings.BaudRate);
    cfmakeraw(&tio);
    // cfmakeraw leaves CS8 set, and CSIZE is a field of several bits: without this clearing, CS7
    // ORed in would still read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= DataBitsOf(settings.DataBits) | CREAD | CLOCAL;
    if (settings.Parity != spNone) tio.c_cflag |= PARENB;
    if (settings.Parity == spOdd) tio.c_cflag |= PARODD;
    if (settings.StopBits == 2) tio.c_cflag |= CSTOPB;
    if (settings.HardwareFlowControl) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (settings.SoftwareFlowControl) tio.c_iflag |= IXON | IXOFF;
    // Reads never block in the driver: every wait is a poll with a time-out.
    tio.c_cc[VMIN] = 0;
    // With both at 0 a read returns 0 when nothing has come, so Read takes 0 as "not yet" and not
    // as end of file.
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
}

TSerialPort::~TSerialPort() { Close(); }

// Takes the reason from errno as it stands, so a caller that runs close in between must put the
// failing call's code back first.
void TSerialPort::Fail(const std::string& what) const
{
    throw EInOutError(what + " " + FPath + ": " + std::strerror(errno));
}

void TSerialPort::Open(const std::string& path, const TSerialSettings& settings)
{
    Close();
    // Set before the first check, so Path() names the requested device even after a failed Open.
    FPath = path;
    if (path.empty()) throw EInOutError("Não foi possível abrir a porta serial: dispositivo não informado");
    if (SpeedOf(settings.BaudRate) == B0 || DataBitsOf(settings.DataBits) == 0 ||
        (settings.StopBits != 1 && settings.StopBits != 2))
        throw EInOutError("Não foi possível abrir a porta serial " + path + ": configuração " +
                          SerialSettingsText(settings) + " não suportada");

    // Non-blocking, so that a port whose modem lines are down does not hang
    // the open; every wait below is a poll with its own time-out.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("Não foi possível abrir a porta serial");
    termios tio{};
    if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
        // close may overwrite errno, so the reason is kept across it; ENOTTY stands in if errno is
        // 0.
        const int e = errno ? errno : ENOTTY;
        ::close(fd);
        errno = e;
        Fail("Não foi possível abrir a porta serial");
    }
    // Another program reading the same scale would steal its replies.
    ioctl(fd, TIOCEXCL);
    SerialSettingsToTermios(settings, tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        Fail("Não foi possível configurar a porta serial");
    }
    FHandle = fd;
}

void TSerialPort::Close()
{
    if (FHandle >= 0) {
        // Exclusive mode belongs to the terminal, not to this descriptor, and would outlast the
        // close if another process held the device open.
        ioctl(FHandle, TIOCNXCL);
        ::close(FHandle);
        FHandle = -1;
    }
}

void TSerialPort::ClearInput()
{
    if (FHandle >= 0) tcflush(FHandle, TCIFLUSH);
}

void TSerialPort::Send(const std::string& bytes, int timeoutMs)
{
    if (FHandle < 0) throw EInOutError("Porta serial fechada");
    // One deadline covers the whole text: a partial write does not start the time-out again.
    const uint64_t deadline = Deadline(timeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The driver may take a part. If it takes 4 of 10 bytes, the next write starts at offset 4
        // with 6 left.
        const ssize_t n = ::write(FHandle, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("Erro ao enviar pela porta serial");
        pollfd p{FHandle, POLLOUT, 0};
        const int left = Left(deadline);
        // An interrupted poll returns -1, not 0, so the loop tries the write again under the same
        // deadline.
        if (left == 0 || ::poll(&p, 1, left) == 0)
            throw EInOutError("Tempo esgotado ao enviar pela porta serial " + FPath);
    }
}

int TSerialPort::BytesWaiting() const
{
    // A closed port and a failed query both give 0, the same as an idle line; Read is the call
    // that reports them.
    if (FHandle < 0) return 0;
    int n = 0;
    if (ioctl(FHandle, FIONREAD, &n) != 0) return 0;
    return n;
}

std::string TSerialPort::Read(int timeoutMs, size_t maxBytes)
{
    if (FHandle < 0) throw EInOutError("Porta serial fechada");
    if (maxBytes == 0) return {};
    const uint64_t deadline = Deadline(timeoutMs);
    std::string buffer(maxBytes, '\0');
    for (;;) {
        // Reading comes before any wait, so bytes already received are returned even with a
        // time-out of 0.
        const ssize_t n = ::read(FHandle, buffer.data(), maxBytes);
        if (n > 0) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("Erro ao ler da porta serial");
        const int left = Left(deadline);
        if (left == 0) return {};
        pollfd p{FHandle, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) Fail("Erro ao ler da porta serial");
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) {
            // poll reports these conditions in revents and leaves errno alone, so Fail needs a
            // code set here.
            errno = EIO;
            Fail("Erro ao ler da porta serial");
        }
        // A hang-up with nothing to read would make poll return at once for
        // ever: the device went away.
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            errno = EIO;
            Fail("Erro ao ler da porta serial");
        }
    }
}

std::string TSerialPort::ReadUntil(char terminator, int timeoutMs, size_t maxBytes)
{
    const uint64_t deadline = Deadline(timeoutMs);
    std::string received;
    // Byte by byte, so that what follows the terminator stays for the next
    // read; scale frames are a few bytes long.
    while (received.size() < maxBytes) {
        // Passes on what remains of the total: with 500 ms allowed and 200 used, the next byte may
        // take 300. At 0 Read still returns a byte that is waiting.
        const std::string part = Read(Left(deadline), 1);
        // On time-out the partial frame is returned without its terminator, so the caller must
        // check the last byte.
        if (part.empty()) break;
        received += part;
        if (part[0] == terminator) break;
    }
    return received;
}

std::string SerialDevicePath(const std::string& port, const std::string& iniFile, const std::string& section)
{
    const std::string name = Trim(port);
    if (name.size() > 3 && StartsText("COM", name)) {
        const std::string digits = name.substr(3);
        int n = 0;
        if (digits.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(digits, n)) {
            // The key is rebuilt from the number, so "com03" is looked up as "COM3" and falls back
            // to "/dev/ttyS2".
            const std::string key = "COM" + std::to_string(n);
            const std::string configured = Trim(TMemIniFile(iniFile).ReadString(section, key, ""));
            if (!configured.empty()) return configured;
            return n >= 1 ? "/dev/ttyS" + std::to_string(n - 1) : std::string();
        }
    }
    return name;
}
