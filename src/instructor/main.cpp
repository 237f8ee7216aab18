// rbu-instructor: a class of consoles live in one browser page. Each console
// serves its plant over Modbus TCP (rbu-console --modbus); this polls them
// once a second and serves the page, its snapshot as JSON and a WebSocket
// feed that pushes the whole snapshot after every round of polls.
#include "classroom.h"
#include "guardedmain.h"
#include "options.h"
#include "pageserver.h"
#include "poller.h"
#include "version.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

using namespace Qt::StringLiterals;
using namespace rbu::instructor;

namespace
{

constexpr int BadUsage = 2;

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    auto parsed = parseOptions(arguments);
    if (const auto *why = std::get_if<QString>(&parsed)) {
        std::fprintf(
            stderr, "rbu-instructor: %s\nTry 'rbu-instructor --help'.\n", qUtf8Printable(*why));
        return BadUsage;
    }
    Options &options = std::get<Options>(parsed);
    if (options.action == Options::Action::Help) {
        std::fputs(Usage, stdout);
        return EXIT_SUCCESS;
    }
    if (options.action == Options::Action::Version) {
        std::printf("rbu-instructor %s\n", rbu::version);
        return EXIT_SUCCESS;
    }

    Classroom classroom(std::move(options.consoles));
    PageServer page;
    QString error;
    if (!page.listen(options.listenAddress, options.listenPort, &error)) {
        std::fprintf(stderr, "rbu-instructor: cannot serve the page on %s:%u: %s\n",
            qUtf8Printable(options.listenAddress.toString()), unsigned{options.listenPort},
            qUtf8Printable(error));
        return BadUsage;
    }
    const Poller *clock = nullptr;
    Poller poller(classroom, [&] { page.publish(classroom.snapshot(clock->now())); });
    clock = &poller;
    page.publish(classroom.snapshot(0));
    poller.start();
    std::printf("rbu-instructor: the class of %zu consoles on %s\n", classroom.size(),
        qUtf8Printable(page.url()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    return rbu::sim::guardedMain(
        "rbu-instructor", EXIT_FAILURE, [argc, argv] { return run(argc, argv); });
}
