// A class of consoles for the instructor's benchmark, in one process: N
// console cores ticking once a second, each serving its plant on a free
// port of 127.0.0.1 through the console's own Modbus TCP server, as
// rbu-console --modbus does, without N windows. Every third runs the
// automatic cycle, every seventh from the nearly empty bunker (an alarm).
// Prints "PORTS p1 p2 ..." once all listen, then serves until killed.
//
//   bench_classresponder N
#include "console.h"
#include "events.h"
#include "modbus/plantmap.h"
#include "modbus/tcpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
namespace modbus = rbu::console::modbus;

namespace
{

struct Console {
    std::unique_ptr<rbu::ConsoleCore> core;
    std::unique_ptr<modbus::TcpServer> wire;
    std::uint32_t ticks = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc == 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (count < 1 || count > 500) {
        std::fputs("usage: bench_classresponder N (1 to 500)\n", stderr);
        return 2;
    }
    QElapsedTimer monotonic;
    monotonic.start();
    std::vector<Console> consoles(static_cast<std::size_t>(count));
    QString ports;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        Console &c = consoles[i];
        c.core = std::make_unique<rbu::ConsoleCore>(
            QLocale(QLocale::Russian, QLocale::Russia), rbu::Monotonic{0});
        c.core->FormCreate();
        if (i % 7 == 3)
            rbu::click(*c.core, u"CmntBunk2LavelPanel");
        if (i % 3 == 0 || i % 7 == 3)
            rbu::click(*c.core, u"StartingPanel");
        c.wire = std::make_unique<modbus::TcpServer>(
            modbus::ServerSettings{.endpoint = u"127.0.0.1:0"_s, .control = false});
        QString error;
        if (!c.wire->listen(&error)) {
            std::fprintf(stderr, "bench_classresponder: %s\n", qPrintable(error));
            return 1;
        }
        c.wire->publish(modbus::imageOf(*c.core, 0));
        ports += u' ' + c.wire->listening().section(u':', -1);
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const rbu::ClockReading now{
            QDateTime::currentDateTime(), rbu::Monotonic{monotonic.elapsed()}};
        for (Console &c : consoles) {
            c.core->TimerTimer(now);
            c.core->takeDisplayChanges();
            c.core->takeJournalLines();
            c.wire->publish(modbus::imageOf(*c.core, ++c.ticks));
        }
    });
    tick.start(1000);
    std::printf("PORTS%s\n", qPrintable(ports));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
