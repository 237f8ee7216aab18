// CSV as RFC 4180 writes it, for the programs that make files from
// recordings (rbu-report's tables, rbu-grade's score sheets): a field quoted
// where a reader could take it wrong, lines ended by CR LF.
#pragma once

#include <QString>
#include <QStringList>

namespace rbu::sim
{

// A field quoted where a reader could take it wrong: a comma, a quote, a line
// end, or a blank at either end (some journal lines end in one).
inline QString csvField(const QString &text)
{
    using namespace Qt::StringLiterals;
    const bool plain = !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r') && text.trimmed() == text;
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

inline QString csvLine(const QStringList &fields)
{
    using namespace Qt::StringLiterals;
    QStringList quoted;
    for (const QString &f : fields)
        quoted << csvField(f);
    return quoted.join(u',') + u"\r\n"_s;
}

} // namespace rbu::sim
