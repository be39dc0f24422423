#pragma once
// A serial port on a Linux terminal device (termios), as the scales use it:
// raw bytes, settings such as 9600 8N1 without flow control, clearing what
// came in, sending, counting the bytes waiting and reading what arrives
// within a time-out. Pseudo-terminals serve as well as real ports.
//
// The back office stores a port the Windows way ("COM3"); SerialDevicePath
// turns such a name into a device path through a setting.

#include <cstddef>
#include <string>
#include <termios.h>

enum TSerialParity { spNone, spOdd, spEven };

struct TSerialSettings {
    int BaudRate = 9600;
    int DataBits = 8;  // 5 to 8
    TSerialParity Parity = spNone;
    int StopBits = 1;                  // 1 or 2
    bool HardwareFlowControl = false;  // RTS/CTS
    bool SoftwareFlowControl = false;  // XON/XOFF
};

// Raw mode with the settings: no echo, no line editing, no translation of
// CR or LF, reads that never block. Unsupported values are refused by Open.
void SerialSettingsToTermios(const TSerialSettings& settings, termios& tio);

// "9600,8,N,1" and the flow control ("RTS/CTS", "XON/XOFF", or nothing).
std::string SerialSettingsText(const TSerialSettings& settings);

class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens the device for this process alone and applies the settings (any
    // port held before is closed first). Raises EInOutError
    // "Não foi possível abrir a porta serial <path>: <reason>".
    void Open(const std::string& path, const TSerialSettings& settings);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    const std::string& Path() const { return FPath; }

    // Drops whatever arrived and was not read yet.
    void ClearInput();
    // Writes every byte, waiting at most timeoutMs for the device to take
    // them. Raises EInOutError.
    void Send(const std::string& bytes, int timeoutMs);
    // Bytes received and not read yet.
    int BytesWaiting() const;
    // The bytes already waiting, or else the first ones that arrive within
    // timeoutMs (at most maxBytes); empty when nothing came in time. A reply
    // still arriving is taken as far as it came. Raises EInOutError when the
    // device fails.
    std::string Read(int timeoutMs, size_t maxBytes = 4096);
    // What arrives until the terminator byte (kept) or until timeoutMs has
    // passed, at most maxBytes; bytes after the terminator stay unread.
    std::string ReadUntil(char terminator, int timeoutMs, size_t maxBytes = 4096);

private:
    void Fail(const std::string& what) const;

    int FHandle = -1;
    std::string FPath;
};

// The device path of a port name. "COMn" (any case, n from 1) is looked up
// as key "COMn" of the section in the INI file and is "/dev/ttyS<n-1>" when
// not set there; "COM0" has no default and gives "". Any other text is a
// device path and is used as it is.
std::string SerialDevicePath(const std::string& port, const std::string& iniFile, const std::string& section);
