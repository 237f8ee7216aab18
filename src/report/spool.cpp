#include "spool.h"

namespace rbu::report
{

using namespace Qt::StringLiterals;

NumberSpool::NumberSpool(const QString &kind) : file(std::make_unique<QTemporaryFile>()), what(kind)
{
    if (!file->open())
        failure = u"cannot make a temporary file for the "_s + what + u": "_s + file->errorString();
}

void NumberSpool::append(std::span<const double> record)
{
    QByteArray line;
    for (const double n : record) {
        if (!line.isEmpty())
            line += ' ';
        // Exact: millisecond instants and kilograms read back as written.
        line += QByteArray::number(n, 'g', 17);
    }
    line += '\n';
    if (file->isOpen() && file->write(line) != line.size() && failure.isEmpty())
        failure = u"the "_s + what + u"' temporary file: "_s + file->errorString();
}

void NumberSpool::forEach(const std::function<void(std::span<const double>)> &visit) const
{
    if (!file->isOpen() || !file->flush())
        return;
    QFile reader(file->fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return;
    std::vector<double> record;
    while (!reader.atEnd()) {
        record.clear();
        for (const QByteArray &n : reader.readLine().trimmed().split(' '))
            record.push_back(n.toDouble());
        visit(record);
    }
}

ByteSpool::ByteSpool(const QString &kind) : what(kind)
{
    if (!file.open())
        failure = u"cannot make a temporary file for the "_s + what + u": "_s + file.errorString();
}

void ByteSpool::flush()
{
    const auto size = static_cast<qint64>(buffer.size());
    if (size > 0 && file.isOpen() && file.write(buffer.data(), size) != size && failure.isEmpty())
        failure = u"the "_s + what + u"' temporary file: "_s + file.errorString();
    written += size;
    buffer.clear();
}

void ByteSpool::copyTo(const std::function<void(const char *, std::size_t)> &out)
{
    flush();
    if (!file.isOpen() || !file.seek(0))
        return;
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
        const qint64 got = file.read(block.data(), static_cast<qint64>(block.size()));
        if (got <= 0)
            break;
        out(block.data(), static_cast<std::size_t>(got));
    }
}

} // namespace rbu::report
