/*
 * A minimal HTTP/1.x layer for the instructor's server. parseRequest checks a request head and
 * splits it into method, target and headers with lower-cased names, refusing anything malformed
 * rather than returning part of it. Request then answers questions about the parsed head: its
 * path, whether it carries a body, whether it asks for a WebSocket, whether it comes from its own
 * origin. Answer::bytes writes a response with fixed security headers, the answer's own headers,
 * and Connection: close.
 */
#include "http.h"

#include <algorithm>

namespace rbu::instructor
{

namespace
{

// RFC 9110's token characters: methods and header names.
bool isToken(QByteArrayView text)
{
    // Letters, digits and this punctuation: "GET" and "content-length" pass, an empty text or one
    // with a space fails.
    constexpr QByteArrayView Punctuation = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::ranges::all_of(text, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || Punctuation.contains(c);
    });
}

// Visible characters and blanks; no control character but the tab.
bool isFieldValue(QByteArrayView text)
{
    // Bytes 0x80 and above pass; DEL and every other control byte but the tab fail.
    return std::ranges::all_of(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

// Only a target starting with '/' and free of blanks, control and non-ASCII bytes passes, so "*"
// and absolute URLs are refused.
bool isTarget(QByteArrayView text)
{
    return text.startsWith('/') && std::ranges::all_of(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f;
    });
}

// Strips only spaces and tabs, from both ends.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// Whether a comma-separated header value holds `token`, in any case.
bool listHolds(const QByteArray &list, QByteArrayView token)
{
    // "keep-alive, Upgrade" holds "upgrade"; items are trimmed before comparing.
    return std::ranges::any_of(list.split(','), [token](const QByteArray &item) {
        return trimmed(item).compare(token, Qt::CaseInsensitive) == 0;
    });
}

const char *reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 426:
        return "Upgrade Required";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

// Returns the first header of that name; names were lower-cased when parsed, so callers must ask
// in lower case.
std::optional<QByteArray> Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (key == name)
            return value;
    return std::nullopt;
}

// "/api/state?x=1" gives "/api/state"; a target with no '?' is returned whole.
QByteArrayView Request::path() const
{
    const qsizetype query = target.indexOf('?');
    return QByteArrayView(target).first(query < 0 ? target.size() : query);
}

// Any Transfer-Encoding counts as a body, as does a Content-Length that is not exactly "0".
bool Request::hasBody() const
{
    if (header("transfer-encoding"))
        return true;
    const auto length = header("content-length");
    return length && *length != "0";
}

bool Request::asksForWebSocket() const
{
    const auto upgrade = header("upgrade");
    const auto connection = header("connection");
    return upgrade && connection && listHolds(*upgrade, "websocket")
        && listHolds(*connection, "upgrade");
}

bool Request::fromOwnOrigin() const
{
    const auto count = [this](QByteArrayView name) {
        return std::ranges::count_if(headers, [name](const auto &h) { return h.first == name; });
    };
    const auto origin = header("origin");
    if (!origin)
        return true;
    const auto host = header("host");
    if (!host || host->isEmpty() || count("origin") > 1 || count("host") > 1)
        return false;
    return origin->compare("http://" + *host, Qt::CaseInsensitive) == 0;
}

// The head must end with its last line's CRLF; an empty line among the header lines has no colon
// and fails the parse.
std::optional<Request> parseRequest(QByteArrayView head)
{
    if (!head.endsWith("\r\n"))
        return std::nullopt;
    QList<QByteArray> lines = head.chopped(2).toByteArray().split('\n');
    // Every line but the last ends in CR here: a bare LF is refused.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].endsWith('\r'))
            return std::nullopt;
        lines[i].chop(1);
    }
    // Exactly three words separated by single spaces; a double space yields an empty word, which
    // fails the token or target test.
    const QList<QByteArray> words = lines.front().split(' ');
    if (words.size() != 3 || !isToken(words[0]) || !isTarget(words[1])
        || (words[2] != "HTTP/1.1" && words[2] != "HTTP/1.0"))
        return std::nullopt;
    Request request{words[0], words[1], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // -1 (no colon) and 0 (empty name) are both refused; a blank before the colon fails the
        // token test.
        if (colon <= 0)
            return std::nullopt;
        const QByteArrayView name = QByteArrayView(line).first(colon);
        const QByteArrayView value = trimmed(QByteArrayView(line).sliced(colon + 1));
        if (!isToken(name) || !isFieldValue(value))
            return std::nullopt;
        // Names are lower-cased for header(); values keep their case.
        request.headers.append({name.toByteArray().toLower(), value.toByteArray()});
    }
    return request;
}

// Content-Length is the body's size even when withBody leaves the body out; the answer's own
// headers follow the fixed ones, and Connection: close comes last.
QByteArray Answer::bytes(bool withBody) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    const auto add = [&out](QByteArrayView name, QByteArrayView value) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    };
    add("Content-Type", type);
    add("Content-Length", QByteArray::number(body.size()));
    add("Cache-Control", "no-store");
    add("X-Content-Type-Options", "nosniff");
    add("Referrer-Policy", "no-referrer");
    add("Content-Security-Policy",
        "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    for (const auto &[name, value] : headers)
        add(name, value);
    add("Connection", "close");
    out += "\r\n";
    if (withBody)
        out += body;
    return out;
}

// For 404 the body is "404 Not Found\n".
Answer plainAnswer(int status)
{
    return {status, "text/plain; charset=utf-8",
        QByteArray::number(status) + ' ' + reason(status) + '\n', {}};
}

} // namespace rbu::instructor
