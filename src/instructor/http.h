// The little of HTTP/1.1 the page server speaks: a request's head taken
// apart, and an answer put together.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace rbu::instructor
{

struct Request {
    QByteArray method;
    QByteArray target;
    // Header names in lower case, values without the blanks around them, in
    // the order sent.
    QList<std::pair<QByteArray, QByteArray>> headers;

    std::optional<QByteArray> header(QByteArrayView name) const;
    // The target without its query.
    QByteArrayView path() const;
    bool hasBody() const;
    bool asksForWebSocket() const;
    // Whether a browser that sends this request runs the page served here:
    // no Origin (no browser), or one equal to http://HOST with the Host the
    // request names.
    bool fromOwnOrigin() const;
};

// The request line and the header lines, each ending in CRLF; nothing when
// they are malformed.
std::optional<Request> parseRequest(QByteArrayView head);

struct Answer {
    int status = 200;
    QByteArray type;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Status line, headers and, unless it answers a HEAD, the body.
    QByteArray bytes(bool withBody) const;
};

// An answer whose body is its status line's text.
Answer plainAnswer(int status);

} // namespace rbu::instructor
