// The termios serial port on a pseudo-terminal (the scale simulator's): the line settings it applies,
// what it reads (bytes waiting, the first bytes to arrive, nothing within the
// time-out, up to a terminator), clearing the input, sending, the errors of
// a port that cannot be opened, and the "COMn" names mapped to devices.

#include "platform/uSerialPort.h"

#include "tools/balancasim/uSimuladorBalanca.h"

#include "tests/support/uTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The pseudo-terminal hands written bytes to the other end asynchronously.
void EsperaChegar(const TSerialPort& porta, int n)
{
    // Polls once per millisecond, up to 2000 times. It gives up silently, leaving the caller's
    // next expectation to report the missing bytes.
    for (int i = 0; i < 2000 && porta.BytesWaiting() < n; ++i) usleep(1000);
}

TEST(SerialPort, TurnsTheSettingsIntoARawLine)
{
    // One row gives the settings, their text form and the termios flags and speed expected from
    // them.
    struct TCaso {
        TSerialSettings config;
        const char* texto;
        tcflag_t bits;
        bool paridade, impar, doisStops, rtscts, xonxoff;
        speed_t velocidade;
    };
    // The defaults are 9600 baud, 8 data bits, no parity and 1 stop bit, as the first row's text
    // shows. The other two settings start from this copy and change what differs.
    TSerialSettings padrao;
    TSerialSettings seteE2 = padrao;
    seteE2.DataBits = 7;
    seteE2.Parity = spEven;
    seteE2.StopBits = 2;
    seteE2.BaudRate = 4800;
    TSerialSettings oitoO1Fluxo = padrao;
    oitoO1Fluxo.Parity = spOdd;
    oitoO1Fluxo.BaudRate = 19200;
    oitoO1Fluxo.HardwareFlowControl = true;
    oitoO1Fluxo.SoftwareFlowControl = true;
    // The text lists speed, data bits, parity letter and stop bits, and names a flow control only
    // when it is on. Between them the rows have every flag both on and off.
    const TCaso casos[] = {
        {padrao, "9600,8,N,1", CS8, false, false, false, false, false, B9600},
        {seteE2, "4800,7,E,2", CS7, true, false, true, false, false, B4800},
        {oitoO1Fluxo, "19200,8,O,1,RTS/CTS,XON/XOFF", CS8, true, true, false, true, true, B19200},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(SerialSettingsText(c.config), c.texto);
        // A line as a terminal leaves it: echo, line editing, CR translation,
        // parity and flow control of someone else.
        termios t{};
        t.c_lflag = ECHO | ICANON | ISIG;
        t.c_iflag = ICRNL | IXON | IXANY;
        t.c_oflag = OPOST | ONLCR;
        // The first row expects parity, second stop bit and hardware flow control all off, so a
        // conversion that only sets bits and never clears them fails here.
        t.c_cflag = CS5 | PARENB | PARODD | CSTOPB | CRTSCTS;
        SerialSettingsToTermios(c.config, t);
        // The character size is a field of several bits, so the masked value is compared whole
        // instead of being tested for nonzero.
        EXPECT_EQ(t.c_cflag & CSIZE, c.bits) << c.texto;
        EXPECT_EQ(bool(t.c_cflag & PARENB), c.paridade) << c.texto;
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.impar) << c.texto;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.doisStops) << c.texto;
        EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.rtscts) << c.texto;
        EXPECT_EQ(bool(t.c_iflag & IXON), c.xonxoff) << c.texto;
        EXPECT_FALSE(t.c_iflag & IXANY) << c.texto;
        // CLOCAL makes the line ignore the modem control signals and CREAD enables the receiver;
        // both must be on whatever the settings.
        EXPECT_TRUE(t.c_cflag & CLOCAL) << c.texto;
        EXPECT_TRUE(t.c_cflag & CREAD) << c.texto;
        EXPECT_EQ(cfgetospeed(&t), c.velocidade) << c.texto;
        EXPECT_EQ(cfgetispeed(&t), c.velocidade) << c.texto;
        EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG)) << c.texto;
        EXPECT_FALSE(t.c_iflag & ICRNL) << c.texto;
        EXPECT_FALSE(t.c_oflag & OPOST) << c.texto;
        // With VMIN and VTIME both 0, a read on the device returns at once with whatever is there.
        // Time-outs therefore have to come from the port class and not from the terminal driver.
        EXPECT_EQ(t.c_cc[VMIN], 0) << c.texto;
        EXPECT_EQ(t.c_cc[VTIME], 0) << c.texto;
    }

    // Opening applies them to the device (a pseudo-terminal keeps all but
    // the character size and the parity, which it fixes at 8 and none).
    TSimuladorBalanca ponta;
    TSerialPort porta;
    porta.Open(ponta.Porta(), seteE2);
    const termios t = ponta.Linha();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));
    // Opened again without a Close in between: the second Open must replace the settings of the
    // first.
    porta.Open(ponta.Porta(), oitoO1Fluxo);
    const termios u = ponta.Linha();
    EXPECT_EQ(cfgetospeed(&u), speed_t(B19200));
    EXPECT_TRUE(u.c_cflag & CRTSCTS);
    EXPECT_TRUE(u.c_iflag & IXON);
}

TEST(SerialPort, ReadsWhatWaitsOrWhatArrivesFirstAndNothingAfterTheTimeOut)
{
    TSimuladorBalanca ponta;
    TSerialPort porta;
    porta.Open(ponta.Porta(), TSerialSettings());
    ASSERT_TRUE(porta.IsOpen());
    EXPECT_EQ(porta.Path(), ponta.Porta());

    EXPECT_EQ(porta.Read(30), "") << "nothing came within the time-out";

    ponta.Enviar("\t 1.234kg\r");
    // The text is 10 bytes: tab, space, five for "1.234", two for "kg" and the carriage return.
    // Waiting for all of them keeps the reads below from seeing only a part.
    EsperaChegar(porta, 10);
    EXPECT_EQ(porta.BytesWaiting(), 10);
    // A time-out of 0 takes what already waits, control characters included.
    EXPECT_EQ(porta.Read(0), "\t 1.234kg\r");
    EXPECT_EQ(porta.BytesWaiting(), 0);

    ponta.Enviar("abcdef");
    EsperaChegar(porta, 6);
    // The second argument caps the count, and the bytes beyond it stay queued for the next read.
    EXPECT_EQ(porta.Read(0, 4), "abcd") << "at most the bytes asked for";
    EXPECT_EQ(porta.Read(0), "ef");

    // Binary bytes pass unchanged, NUL and the 8th bit included.
    const std::string binario("\x00\x02\xff\x7f\x03", 5);
    // The string is built with an explicit length of 5, because its first byte is NUL and would
    // end a plain C string.
    ponta.Enviar(binario);
    EsperaChegar(porta, 5);
    EXPECT_EQ(porta.Read(100), binario);

    ponta.Enviar("velho");
    EsperaChegar(porta, 5);
    porta.ClearInput();
    EXPECT_EQ(porta.BytesWaiting(), 0);
    EXPECT_EQ(porta.Read(20), "") << "cleared input is gone";

    porta.Send("P", 1000);
    // The byte reaches the simulator asynchronously, so its arrival is awaited before the content
    // is compared.
    ASSERT_TRUE(ponta.AguardarRecebidos(1, 2000));
    EXPECT_EQ(ponta.Recebidos(), "P");
}

TEST(SerialPort, ReadsUpToTheTerminatorAndLeavesWhatFollows)
{
    TSimuladorBalanca ponta;
    TSerialPort porta;
    porta.Open(ponta.Porta(), TSerialSettings());
    // The literal is split because a hex escape takes in every hex digit after it: "\x02001234"
    // would be one escape. The bytes sent are one complete frame of 8 and the first 2 of another.
    ponta.Enviar("\x02"
                 "001234\x03\x02"
                 "9");
    EsperaChegar(porta, 10);
    // The terminator is part of the result. The two bytes after it must still be there for the
    // next Read.
    EXPECT_EQ(porta.ReadUntil('\x03', 500), "\x02"
                                            "001234\x03");
    EXPECT_EQ(porta.Read(0), "\x02"
                             "9");

    ponta.Enviar("\x02"
                 "0012");
    EsperaChegar(porta, 5);
    // No terminator ever comes, so the call lasts until its time-out and then returns the 5 bytes
    // it has instead of raising.
    EXPECT_EQ(porta.ReadUntil('\x03', 30), "\x02"
                                           "0012")
        << "a frame cut short comes as far as it came";
    ponta.Enviar("longo");
    EsperaChegar(porta, 5);
    // The third argument caps the length: reading stops after 3 bytes although no terminator was
    // seen.
    EXPECT_EQ(porta.ReadUntil('\x03', 30, 3), "lon");
}

TEST(SerialPort, PortsThatCannotBeOpenedOrUsedFailWithTheReason)
{
    TTempFolder temp;
    // The temporary stream is closed at the end of this statement, so the file exists before it is
    // opened as a port.
    std::ofstream(temp.File("arquivo.txt")) << "x";
    TSerialPort porta;
    EXPECT_EQ(MessageOf([&] { porta.Open("/dev/nao-existe-balanca", TSerialSettings()); }),
              "Não foi possível abrir a porta serial /dev/nao-existe-balanca: No such file or directory");
    // A regular file can be opened but has no terminal settings, so this failure comes from the
    // later step that treats it as a line.
    EXPECT_EQ(MessageOf([&] { porta.Open(temp.File("arquivo.txt"), TSerialSettings()); }),
              "Não foi possível abrir a porta serial " + temp.File("arquivo.txt") + ": Inappropriate ioctl for device");
    EXPECT_EQ(MessageOf([&] { porta.Open("", TSerialSettings()); }),
              "Não foi possível abrir a porta serial: dispositivo não informado");
    TSimuladorBalanca ponta;
    TSerialSettings estranha;
    // 9601 has no termios speed constant. It must be refused with the settings spelled out, not
    // rounded to 9600.
    estranha.BaudRate = 9601;
    EXPECT_EQ(MessageOf([&] { porta.Open(ponta.Porta(), estranha); }),
              "Não foi possível abrir a porta serial " + ponta.Porta() + ": configuração 9601,8,N,1 não suportada");
    // None of the failed opens may leave the port open. On a closed port Read and Send raise,
    // while BytesWaiting gives 0 and ClearInput and Close pass quietly.
    EXPECT_FALSE(porta.IsOpen());
    EXPECT_EQ(MessageOf([&] { porta.Read(0); }), "Porta serial fechada");
    EXPECT_EQ(MessageOf([&] { porta.Send("P", 10); }), "Porta serial fechada");
    EXPECT_EQ(porta.BytesWaiting(), 0);
    porta.ClearInput();
    porta.Close();
}

TEST(SerialPort, ComNamesMapToDevicesThroughTheSetting)
{
    TTempFolder temp;
    const std::string ini = temp.File("portas.ini");
    // COM0 is written in lower case here and looked up in upper case below, so the keys match
    // without regard to case.
    std::ofstream(ini) << "[PORTAS_SERIAIS]\nCOM3=/dev/ttyUSB0\ncom0=/dev/pts/9\n";
    struct TCaso {
        const char* porta;
        const char* caminho;
    };
    // An entry in the file wins, and COM03 finds the one for COM3 because the number counts, not
    // its spelling. Without an entry, COMn becomes /dev/ttyS(n-1): COM1 gives ttyS0 and COM12
    // gives ttyS11. A name without a number after COM, such as "COMX" or "COM-1", is returned
    // unchanged, as is a device path.
    const TCaso casos[] = {
        {"COM3", "/dev/ttyUSB0"}, {"com3", "/dev/ttyUSB0"}, {" COM3 ", "/dev/ttyUSB0"}, {"COM03", "/dev/ttyUSB0"},
        {"COM1", "/dev/ttyS0"},   {"COM12", "/dev/ttyS11"}, {"COM0", "/dev/pts/9"},     {"/dev/pts/4", "/dev/pts/4"},
        {"COMX", "COMX"},         {"COM", "COM"},           {"COM-1", "COM-1"},         {"", ""},
    };
    for (const TCaso& c : casos) EXPECT_EQ(SerialDevicePath(c.porta, ini, "PORTAS_SERIAIS"), c.caminho) << c.porta;
    // The n-1 rule would give -1 for COM0, so without an entry the result is empty.
    EXPECT_EQ(SerialDevicePath("COM0", temp.File("nenhum.ini"), "PORTAS_SERIAIS"), "") << "COM0 has no default";
}

}  // namespace
