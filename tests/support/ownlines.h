// What our programs said on standard error, without what the libraries and
// the shell they ran under said around it: the lines that begin with a
// program's name ("rbu-...: ").
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace rbu::test
{

inline QString programsOwnLines(const QByteArray &err)
{
    QByteArrayList own;
    for (const QByteArray &line : err.split('\n'))
        if (line.startsWith("rbu-"))
            own.append(line);
    return QString::fromUtf8(own.join('\n'));
}

} // namespace rbu::test
