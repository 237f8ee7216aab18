// The journal lines of the period kept in a temporary file until the
// document that prints them is written: a month's journal is a million lines.
#pragma once

#include "figures.h"
#include "rows.h"

#include <QTemporaryFile>

#include <vector>

namespace rbu::report
{

class JournalSpool
{
public:
    JournalSpool();
    void append(const JournalEntry &entry);
    // Every line as the journal's row (journalRow), in order.
    void forEachRow(const RowVisitor &visit);
    bool fine() const { return failure.isEmpty(); }
    QString why() const { return failure; }

private:
    void flush();

    QTemporaryFile file;
    std::vector<char> pending;
    QString failure;
};

} // namespace rbu::report
