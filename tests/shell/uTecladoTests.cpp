// The keyboard lock: state, the input it swallows and drops, and how it
// tells its observers.

#include "platform/uInputLock.h"

#include "shell/uTeclado.h"

#include "tests/support/ui/uQtTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks TTeclado through what it changes outside itself: the application-wide input lock, the
// keys waiting in the event queue and the calls to its observers. Each observer here writes its
// name to a shared log, so the log gives both the number and the order of notifications, and it
// can also raise or run extra code to disturb the round. Observers are held by pointer and stay
// owned by the test.
struct TObservador : IObserverTeclado {
    std::vector<std::string>* log;
    std::string name;
    bool raises = false;
    std::function<void()> extra;
    TObservador(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void UpdateTeclado() override
    {
        log->push_back(name);
        if (extra) extra();
        if (raises) throw std::runtime_error("falhou");
    }
};

class Teclado_ : public TQtTest {};

struct TPasso {
    const char* name;
    std::vector<int> ops;  // 0 Bloquear, 1 Desbloquear, 2 Bloquear_Se_desbloqueado
    TTecladoEstado estado;
    int notificacoes;
};

void PrintTo(const TPasso& p, std::ostream* os) { *os << p.name; }

class TecladoPassos : public TQtTest, public ::testing::WithParamInterface<TPasso> {
    void SetUp() override { TQtTest::SetUp(); }
    void TearDown() override { TQtTest::TearDown(); }
};

TEST_P(TecladoPassos, StateInputLockAndNotifications)
{
    const TPasso& p = GetParam();
    TTeclado t;
    std::vector<std::string> log;
    TObservador o(&log, "o");
    t.RegisterObserver(&o);
    EXPECT_EQ(t.GetEstado(), teDesbloqueado);
    for (int op : p.ops) {
        if (op == 0) t.Bloquear();
        else if (op == 1)
            t.Desbloquear();
        else
            t.Bloquear_Se_desbloqueado();
    }
    EXPECT_EQ(t.GetEstado(), p.estado);
    EXPECT_EQ(IsInputLocked(), p.estado == teBloqueado);
    EXPECT_EQ(static_cast<int>(log.size()), p.notificacoes);
    // The lock lies outside t and several cases end locked, so it is released by hand or the next
    // test would find its input blocked.
    SetInputLocked(false);
}

// Bloquear and Desbloquear notify even when the state stays the same, so {0, 0} gives two calls.
// Bloquear_Se_desbloqueado does nothing when already locked, so {2, 2} gives one.
INSTANTIATE_TEST_SUITE_P(Lock, TecladoPassos,
                         ::testing::Values(TPasso{"Bloquear", {0}, teBloqueado, 1},
                                           TPasso{"BloquearDesbloquear", {0, 1}, teDesbloqueado, 2},
                                           TPasso{"DesbloquearUnlockedStillNotifies", {1}, teDesbloqueado, 1},
                                           TPasso{"BloquearSeDesbloqueadoLocks", {2}, teBloqueado, 1},
                                           TPasso{"BloquearSeDesbloqueadoTwiceNotifiesOnce", {2, 2}, teBloqueado, 1},
                                           TPasso{"BloquearTwiceNotifiesTwice", {0, 0}, teBloqueado, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Teclado_, LockedTerminalIgnoresTypingAndDropsItOnRelease)
{
    TTeclado t;
    QLineEdit edit;
    ShowAndActivate(&edit);
    edit.setFocus();
    t.Bloquear();
    TypeText(&edit, "99");
    // Keys that reached the queue during the lock must not be replayed.
    QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
    // The posted key is still in the queue at this point. Desbloquear has to discard it before
    // events run again, or ProcessEvents would deliver a 5 to the edit.
    t.Desbloquear();
    ProcessEvents();
    EXPECT_EQ(edit.text(), "");
    TypeText(&edit, "1");
    EXPECT_EQ(edit.text(), "1");

    // Unlocking an unlocked terminal flushes as well.
    QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, "6"));
    t.Desbloquear();
    ProcessEvents();
    EXPECT_EQ(edit.text(), "1");
}

TEST_F(Teclado_, FailingObserverDoesNotStopTheOthersAndEmptyEntriesGo)
{
    TTeclado t;
    std::vector<std::string> log;
    TObservador a(&log, "a"), b(&log, "b"), c(&log, "c");
    b.raises = true;
    t.RegisterObserver(&a);
    // The empty entry sits between real observers, so the round must get past it and still reach b
    // and c.
    t.RegisterObserver(nullptr);
    t.RegisterObserver(&b);
    t.RegisterObserver(&c);
    EXPECT_NO_THROW(t.Bloquear());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    // An observer that leaves while it is told (a screen closing) is safe,
    // and the one it removed is not called any more.
    log.clear();
    // a removes itself and c in the middle of the round. b must still be told, although the list
    // has shifted under the loop, and c must be skipped although it was registered when the round
    // began, which leaves "a", "b" in the log.
    a.extra = [&] {
        t.RemoveObserver(&a);
        t.RemoveObserver(&c);
    };
    t.Desbloquear();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    t.Bloquear();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));

    t.RemoverTodosObservers();
    log.clear();
    t.Desbloquear();
    EXPECT_TRUE(log.empty());
}

}  // namespace
