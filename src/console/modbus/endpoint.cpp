/*
 * Parses the "[address:]port" text of --modbus into an Endpoint, and writes an endpoint back in
 * that form. endpointOf splits the text at its last colon, checks the port with portOf and the
 * host with addressOf, and each check writes its reason into `why` when one is given. A bare port
 * gets the IPv4 loopback address. "::" becomes the any-address of both families, and an
 * IPv4-mapped IPv6 address becomes its IPv4 form; endpointText prints the any-address as "[::]".
 */
#include "modbus/endpoint.h"

using namespace Qt::StringLiterals;

namespace rbu::console::modbus
{

namespace
{

std::optional<quint16> portOf(QStringView text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // An empty or non-numeric text fails `ok`, and "70000" parses but is over 65535. A leading '+'
    // is refused on its own, since the number check alone would take "+1502" as 1502.
    if (!ok || port > 0xFFFF || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<quint16>(port);
}

std::optional<Endpoint> refused(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

// The address a host part names, or why it names none.
std::optional<QHostAddress> addressOf(QStringView host, QString *why)
{
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    // "[::1]" leaves "::1". A bracketed host never counts as localhost, so "[localhost]" fails to
    // parse below.
    if (bracketed)
        host = host.sliced(1, host.size() - 2);
    if (!bracketed && host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    // The message depends on the host: "abc" is taken for a host name, while an empty, bracketed
    // or colon-bearing host is taken for a malformed endpoint.
    if (host.isEmpty() || !address.setAddress(host.toString())) {
        if (why)
            *why = bracketed || host.contains(u':') || host.isEmpty()
                ? u"expected [address:]port, such as 1502 or 0.0.0.0:1502"_s
                : u"host names are not taken but localhost: give the address, such as "
                  "192.168.1.20:1502"_s;
        return std::nullopt;
    }
    // An IPv6 address is written in brackets, so that its colons are not
    // taken for the port's.
    const bool isIPv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (isIPv6 != bracketed) {
        if (why)
            *why = isIPv6 ? u"an IPv6 address goes in brackets, such as [::1]:1502"_s
                          : u"an IPv4 address goes without brackets, such as 127.0.0.1:1502"_s;
        return std::nullopt;
    }
    if (!isIPv6)
        return address;
    // "::" alone: every interface of both families, as a client on either
    // expects of it.
    if (address == QHostAddress(QHostAddress::AnyIPv6))
        return QHostAddress(QHostAddress::Any);
    bool mapped = false;
    if (const quint32 v4 = address.toIPv4Address(&mapped); mapped)
        return QHostAddress(v4);
    // "[fe80::1]" is refused, while "[fe80::1%eth0]" carries its scope and is kept.
    if (address.isLinkLocal() && address.scopeId().isEmpty()) {
        if (why)
            *why = u"a link-local address needs its interface after %, such as "
                   "[%1%eth0]:1502"_s.arg(address.toString());
        return std::nullopt;
    }
    return address;
}

} // namespace

std::optional<Endpoint> endpointOf(QStringView text, QString *why)
{
    // The last colon is the port's, so "[::1]:1502" splits into "[::1]" and "1502".
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) {
        const auto port = portOf(text);
        if (!port)
            return refused(why, u"expected [address:]port, such as 1502 or 0.0.0.0:1502"_s);
        // Only a named address serves beyond this machine.
        return Endpoint{QHostAddress(QHostAddress::LocalHost), *port};
    }
    // "1502:" leaves an empty port text, which portOf refuses.
    const auto port = portOf(text.sliced(colon + 1));
    if (!port)
        return refused(why, u"the port is a number from 0 to 65535, after the last colon"_s);
    const auto address = addressOf(text.first(colon), why);
    if (!address)
        return std::nullopt;
    return Endpoint{*address, *port};
}

QString endpointText(const QHostAddress &address, quint16 port)
{
    QString host;
    // The any-address stands for both families and is written as IPv6's "[::]".
    if (address == QHostAddress(QHostAddress::Any))
        host = u"[::]"_s;
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + address.toString() + u']';
    else
        host = address.toString();
    return u"%1:%2"_s.arg(host).arg(port);
}

} // namespace rbu::console::modbus
