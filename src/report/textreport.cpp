// The reports as plain text: a header with the period and the recordings,
// then each report under its heading, in aligned columns.
#include "writers.h"

#include "period.h"

#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rbu::report
{

using namespace Qt::StringLiterals;

namespace
{

const QString BeforeFirstTickMark = u"*"_s;

// Columns padded to their widest cell; the last column is not padded.
QString alignedTable(const std::vector<QStringList> &rows)
{
    std::vector<qsizetype> widths;
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (std::cmp_greater_equal(i, widths.size()))
                widths.push_back(0);
            widths[static_cast<std::size_t>(i)]
                = std::max(widths[static_cast<std::size_t>(i)], row[i].size());
        }
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size()
                ? row[i].leftJustified(widths[static_cast<std::size_t>(i)]) + u"  "_s
                : row[i];
        out += line + u'\n';
    }
    return out;
}

QString figuresTable(const PlantFigures &figures, bool perBatch)
{
    std::vector<QStringList> rows;
    QStringList header{u"Канал"_s, u"Компонент"_s, u"Доз"_s, u"кГ"_s};
    if (perBatch)
        header << u"кГ на замес"_s;
    rows.push_back(header);
    for (std::size_t i = 0; i < DispenserCount; ++i) {
        const DispenserFigures &d = figures.dispensers.at(i);
        QStringList row{
            QString::number(i + 1), componentName(i), QString::number(d.doses), kgText(d.kg)};
        if (perBatch)
            row << (figures.batches > 0 ? kgText(d.kg / static_cast<double>(figures.batches))
                                        : u"-"_s);
        rows.push_back(row);
    }
    return alignedTable(rows);
}

class TextReport final : public ReportWriter
{
public:
    TextReport(std::FILE *output, const ReportScope &reportScope) : out(output), scope(reportScope)
    {
        QString header = u"Отчеты пульта РБУ\nПериод: "_s + periodText(scope.period) + u'\n';
        header += u"Записи:"_s;
        if (scope.recordings.empty())
            header += u" нет"_s;
        header += u'\n';
        for (const Recording &r : scope.recordings)
            header += u"  "_s + r.start.text() + u"  "_s + r.path + u'\n';
        write(header);
        if (scope.wants(Report::Journal))
            write(u'\n' + heading(Report::Journal) + u'\n');
    }

    // A month's journal is a million lines: each goes into one buffer as
    // UTF-8, its stamp made once a tick.
    void journal(const JournalEntry &entry) override
    {
        if (!scope.wants(Report::Journal))
            return;
        if (entry.when.utcMs != stampMs || !stamped) {
            stampMs = entry.when.utcMs;
            stamp = entry.when.characters();
            stamped = true;
        }
        const auto room = static_cast<std::size_t>(toUtf8.requiredSpace(entry.message.size()));
        const std::size_t used = pending.size();
        pending.resize(used + stamp.size() + 3 + room + 1);
        char *at = pending.data() + used;
        at = std::copy(stamp.cbegin(), stamp.cend(), at);
        if (entry.beforeFirstTick)
            *at++ = '*';
        *at++ = ':';
        *at++ = ' ';
        at = toUtf8.appendToBuffer(at, entry.message);
        *at++ = '\n';
        pending.resize(static_cast<std::size_t>(at - pending.data()));
        if (pending.size() >= FlushAt)
            flushPending();
    }

    void finish(const Figures &figures, const ReplayResult &replay) override
    {
        QString text;
        if (scope.wants(Report::Journal) && figures.linesBeforeFirstTick)
            text += BeforeFirstTickMark
                + u" записано до первого такта: дата и время начала записи"
                  " (в журнале пульта такая строка помечена 00:00:00)\n"_s;
        write(text);
        text.clear();
        if (scope.wants(Report::Alarms))
            writeAlarms(figures);
        if (scope.wants(Report::Consumption))
            text += u'\n' + heading(Report::Consumption) + u'\n'
                + figuresTable(figures.total, false) + u"Загрузок смесителя: "_s
                + QString::number(figures.total.loads) + u"\nВыпущено замесов: "_s
                + QString::number(figures.total.batches) + u'\n';
        if (scope.wants(Report::Recipes))
            text += u'\n' + recipesText(figures);
        if (!replay.notes.empty()) {
            text += u"\nЗамечания:\n"_s;
            for (const RecordingNote &note : replay.notes)
                text += u"  "_s + note.path + u": "_s + note.what + u'\n';
        }
        write(text);
        if (std::fflush(out) != 0 && error == 0)
            error = errno;
    }

    bool fine() const override { return error == 0; }
    QString why() const override { return QString::fromLocal8Bit(std::strerror(error)); }

private:
    // Row by row in fixed columns: a month has thousands of alarms.
    void writeAlarms(const Figures &figures)
    {
        write(u'\n' + heading(Report::Alarms) + u'\n');
        const auto line = [](const QString &what, const QString &bunker, const QString &began,
                              const QString &ended, const QString &lasted) {
            return what.leftJustified(13) + bunker.leftJustified(8) + began.leftJustified(19)
                + ended.leftJustified(19) + lasted + u'\n';
        };
        bool any = false;
        forEachAlarmIn(figures, scope.period, [&](const Alarm &a) {
            if (!any)
                write(line(u"Авария"_s, u"Бункер"_s, u"Начало"_s, u"Конец"_s, u"Длительность"_s));
            any = true;
            write(line(u"НЕТ ЦЕМЕНТА"_s, QString::number(a.bunker), a.began.text(),
                a.ended ? a.ended->text() : u"не закрыта"_s, durationText(a.seconds())));
        });
        if (!any)
            write(u"Аварий нет\n"_s);
    }

    static QString recipesText(const Figures &figures)
    {
        QString text = heading(Report::Recipes) + u'\n';
        if (figures.recipes.empty())
            return text + u"Дозирования не было\n"_s;
        for (const auto &[recipe, f] : figures.recipes)
            text += u"Рецепт: "_s + recipe + u"\nВыпущено замесов: "_s + QString::number(f.batches)
                + u", загрузок смесителя: "_s + QString::number(f.loads) + u'\n'
                + figuresTable(f, true);
        return text;
    }

    void flushPending()
    {
        if (std::fwrite(pending.data(), 1, pending.size(), out) != pending.size() && error == 0)
            error = errno;
        pending.clear();
    }

    void write(const QString &text)
    {
        flushPending();
        const QByteArray bytes = toUtf8(text);
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out)
                != static_cast<std::size_t>(bytes.size())
            && error == 0)
            error = errno;
    }

    std::FILE *out;
    const ReportScope &scope;
    QStringEncoder toUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    static constexpr std::size_t FlushAt = std::size_t{1} << 16;
    std::vector<char> pending;
    Moment::Text stamp{};
    bool stamped = false;
    qint64 stampMs = 0;
    int error = 0;
};

} // namespace

bool ReportScope::wants(Report report) const
{
    return std::find(reports.begin(), reports.end(), report) != reports.end();
}

void forEachAlarmIn(
    const Figures &figures, const Period &period, const std::function<void(const Alarm &)> &visit)
{
    figures.alarms.forEach([&period, &visit](Alarm alarm) {
        const Moment &end = alarm.ended ? *alarm.ended : alarm.lastSeen;
        if (period.atOrAfterEnd(alarm.began) || period.beforeStart(end))
            return;
        if (alarm.ended && period.atOrAfterEnd(*alarm.ended)) {
            alarm.lastSeen = period.to->at(alarm.ended->offsetSeconds);
            alarm.ended.reset();
        }
        visit(alarm);
    });
}

QString durationText(qint64 seconds)
{
    return u"%1:%2:%3"_s.arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString kgText(double kg)
{
    QString text = QString::number(kg, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? u"0"_s : text;
}

QString periodText(const Period &period)
{
    if (!period.from && !period.to)
        return u"все записи"_s;
    QString text;
    if (period.from)
        text += u"с "_s + boundText(*period.from);
    if (period.to)
        text += (text.isEmpty() ? QString() : u" "_s) + u"до "_s + boundText(*period.to);
    if (readsLocalTimes(period))
        text += u" по часам записей"_s;
    return text;
}

std::unique_ptr<ReportWriter> textWriter(std::FILE *out, const ReportScope &scope)
{
    return std::make_unique<TextReport>(out, scope);
}

} // namespace rbu::report
