/*
 * Turns rbu-instructor's arguments into Options. Words not starting with --, and every word after
 * --, are consoles checked by consoleOf; --consoles files feed the same Reader line by line, so a
 * name or address repeated across the command line and files is refused. consoleOf splits
 * NAME=HOST:PORT at the first = and the last colon, then checks the name, the port and the host
 * (hostOf, isHostName). The first refusal ends parsing and comes back as the message to print;
 * --help and --version return at once, before any later word is looked at.
 */
#include "options.h"

#include "modbus/endpoint.h"
#include "scenario.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace rbu::instructor
{

const char *const Usage = R"(Usage: rbu-instructor [OPTIONS] NAME=HOST:PORT...
       rbu-instructor --help | --version

Shows a class of consoles live in one browser page: each console's plant as a
tile (the mode, batches and loads, the weights, the bunkers, the motors, the
empty-bunker alarm and a trend of the weights), read from the console over
Modbus TCP once a second. The consoles serve their plants over Modbus TCP
to the network (see rbu-console(1)); nothing is ever written to them.

NAME=HOST:PORT is a console: the trainee's name as the page shows it, and the
address and port of its Modbus server (HOST an IPv4 address, an IPv6 address
in brackets, or a host name), such as Иванов=192.168.1.21:1502.

Options:
  --listen [ADDRESS:]PORT  serve the page on PORT of ADDRESS: 127.0.0.1 unless
                           an address is named (0.0.0.0 for every interface,
                           an IPv6 address in brackets); port 0 takes a free
                           one; default 8502. The address served on is printed.
  --consoles FILE          take consoles from FILE as well, one NAME=HOST:PORT
                           a line; blank lines and lines beginning with # are
                           passed over
  --help                   print this text and exit
  --version                print the version and exit
  --                       end of the options

The page is http://ADDRESS:PORT/; /api/state gives the same snapshot of the
class as JSON.

Exit status: 0 after SIGINT or SIGTERM; 2 for a bad option or console, or a
page that cannot be served.
)";

namespace
{

// "pc07", "class-3.school.lan": letters, digits and hyphens in labels of at
// most 63, the name at most 253.
bool isHostName(QStringView host)
{
    // The lookahead bounds the whole name to 1..253 characters; each label starts and ends with a
    // letter or digit and has at most 61 characters between, so 63 in all: "pc07" and
    // "class-3.school.lan" match, "-pc" and "a..b" do not.
    static const QRegularExpression name(
        u"^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"_s);
    if (!name.match(host.toString()).hasMatch())
        return false;
    // A name whose last label is all digits would be taken for an IPv4
    // address by the resolver: only a valid one is.
    static const QRegularExpression numeric(u"(^|\\.)[0-9]+$"_s);
    return !numeric.match(host.toString()).hasMatch();
}

// An IPv6 address in brackets comes back without them, an IPv4 address or host name as written;
// anything else, an unbracketed IPv6 address included, is nothing.
std::optional<QString> hostOf(QStringView text)
{
    // QHostAddress would pass over blanks around an address.
    if (std::ranges::any_of(text, [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    if (text.startsWith(u'[') && text.endsWith(u']')) {
        // "[::1]" gives "::1"; an IPv4 address or host name in brackets is refused.
        QString inside = text.sliced(1, text.size() - 2).toString();
        const QHostAddress address(inside);
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        return inside;
    }
    QString host = text.toString();
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv4Protocol || isHostName(host))
        return host;
    return std::nullopt;
}

// Every console refusal shows the word as given, passed through printable, and ends with the
// expected form.
QString badConsole(QStringView word, const QString &why)
{
    return u"bad console \"%1\": %2 (expected NAME=HOST:PORT, such as "
           "Иванов=192.168.1.21:1502)"_s.arg(rbu::sim::printable(word), why);
}

// Gathers consoles from words and files into one list, refusing a repeated name, a repeated
// address and a class beyond MostConsoles.
class Reader
{
public:
    std::optional<QString> addConsole(QStringView word, const QString &where);
    std::optional<QString> addFile(const QString &path);
    std::vector<ConsoleAddress> consoles;

private:
    QSet<QString> names;
    QSet<QString> addresses;
};

// `where` prefixes every refusal: empty for a command-line word, the file and line for a line of a
// file. Both duplicate checks come before the count, so the 257th console is refused as too many
// only when it is new.
std::optional<QString> Reader::addConsole(QStringView word, const QString &where)
{
    auto parsed = consoleOf(word);
    if (const auto *why = std::get_if<QString>(&parsed))
        return where + *why;
    ConsoleAddress &console = std::get<ConsoleAddress>(parsed);
    if (names.contains(console.name))
        return where + u"the name \"%1\" is given twice"_s.arg(console.name);
    if (addresses.contains(console.text()))
        return where + u"the console at %1 is given twice"_s.arg(console.text());
    if (consoles.size() == MostConsoles)
        return where + u"more than %1 consoles"_s.arg(MostConsoles);
    // Recorded only once every check has passed, so a refused word leaves the sets and the list as
    // they were.
    names.insert(console.name);
    addresses.insert(console.text());
    consoles.push_back(std::move(console));
    return std::nullopt;
}

std::optional<QString> Reader::addFile(const QString &path)
{
    const QString shown = u"--consoles "_s + rbu::sim::printableName(QFile::encodeName(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return shown + u": "_s + file.errorString();
    // One byte past the limit is read, so a file of exactly LongestConsolesFile bytes passes and a
    // longer one is told apart without reading all of it.
    const QByteArray bytes = file.read(LongestConsolesFile + 1);
    if (bytes.size() > LongestConsolesFile)
        return shown + u": longer than %1 bytes"_s.arg(LongestConsolesFile);
    if (file.error() != QFileDevice::NoError)
        return shown + u": "_s + file.errorString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return shown + u": not UTF-8 text"_s;
    // Lines are split at LF only; the trim then drops a trailing CR, so CRLF files read the same,
    // and a line of only spaces counts as blank.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = QStringView(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Lines are counted from 1, blank and # lines included, so the number matches an editor's;
        // the first bad line ends the file and the whole parse.
        if (auto refused = addConsole(line, u"%1: line %2: "_s.arg(shown).arg(i + 1)))
            return refused;
    }
    return std::nullopt;
}

} // namespace

// Example: "Иванов = [::1]:1502" splits at the = into the name "Иванов" and "[::1]:1502", both
// trimmed, then at the last colon into host "[::1]" and port 1502, giving host ::1. Splitting at
// the last colon lets bracketed IPv6 addresses through; as the first = splits, a name cannot hold
// one.
std::variant<ConsoleAddress, QString> consoleOf(QStringView word)
{
    const qsizetype equals = word.indexOf(u'=');
    if (equals < 0)
        return badConsole(word, u"no ="_s);
    const QStringView name = word.first(equals).trimmed();
    const QStringView where = word.sliced(equals + 1).trimmed();
    if (name.isEmpty())
        return badConsole(word, u"no name"_s);
    if (name.size() > LongestName)
        return badConsole(word, u"a name of more than %1 characters"_s.arg(LongestName));
    // The trim has taken blanks off the name's ends; this refuses a tab, escape or other control
    // character inside it.
    if (std::ranges::any_of(name, [](QChar c) { return !c.isPrint(); }))
        return badConsole(word, u"a name with a control character"_s);
    const qsizetype colon = where.lastIndexOf(u':');
    if (colon < 0)
        return badConsole(word, u"no port"_s);
    const auto port = rbu::sim::parseDigits(where.sliced(colon + 1), 5);
    // Port 0, which --listen accepts, is refused for a console, as is anything above 65535.
    if (!port || *port < 1 || *port > 0xFFFF)
        return badConsole(word, u"the port is not 1 to 65535"_s);
    const auto host = hostOf(where.first(colon));
    if (!host)
        return badConsole(
            word, u"the host is no IPv4 address, IPv6 address in brackets or host name"_s);
    return ConsoleAddress{name.toString(), *host, static_cast<quint16>(*port)};
}

// --listen and --consoles take the next word whatever it is, even one starting with --; a later
// --listen overrides an earlier one, while every --consoles file adds to the class.
std::variant<Options, QString> parseOptions(const QStringList &arguments)
{
    Options options;
    Reader reader;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A word starting with a single - is no option: it goes to consoleOf and is refused for
        // lacking =, unless it holds one.
        if (optionsEnded || !a.startsWith(u"--")) {
            if (auto refused = reader.addConsole(a, {}))
                return *refused;
            continue;
        }
        if (a == u"--") {
            optionsEnded = true;
        } else if (a == u"--help" || a == u"--version") {
            // Returned before the class is checked, so --help works with no console given; a bad
            // word before it is still reported instead.
            options.action = a == u"--help" ? Options::Action::Help : Options::Action::Version;
            return options;
        } else if (a == u"--listen" || a == u"--consoles") {
            if (i + 1 >= arguments.size())
                return a + u" needs a value"_s;
            const QString &value = arguments[++i];
            if (a == u"--consoles") {
                if (auto refused = reader.addFile(value))
                    return *refused;
                continue;
            }
            const auto endpoint = rbu::console::modbus::endpointOf(value);
            if (!endpoint)
                return u"bad --listen value: %1 (expected [address:]port, such as 8502 or "
                       "0.0.0.0:8502)"_s.arg(rbu::sim::printable(value));
            options.listenAddress = endpoint->address;
            options.listenPort = endpoint->port;
        } else {
            return u"unknown option: "_s + rbu::sim::printable(a);
        }
    }
    // Checked only after every word, so the consoles may all come from files.
    if (reader.consoles.empty())
        return u"no console given"_s;
    options.consoles = std::move(reader.consoles);
    return options;
}

} // namespace rbu::instructor
