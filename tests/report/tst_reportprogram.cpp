// The rbu-report program from outside: the CSV files read back, the PDF read
// back by a real PDF reader (pdftotext) and a page drawn as a picture
// (pdftoppm), files that are no recordings, and a ten-minute session recorded
// at the window, whose journal file the report must give back line for line
// and whose doses must add up to the report's consumption.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace
{

const QByteArray Start = "startat 2026-12-15T08:00:00.000 ru_RU\n";
// The first batch of the automatic cycle: two loads (cement 220 kg, water
// 320 kg, aggregates 5200 kg) and one batch shipped at tick 86.
const QByteArray FirstBatch = Start + "click StartingPanel\ntick 86\n";

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, u"Europe/Moscow"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &env = environment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(120'000))
        qFatal("%s did not finish", qPrintable(program));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString writeFile(const QDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    return writeFile(QDir(dir.path()), name, text);
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

const QString Report = QFile::decodeName(RBU_REPORT);

// Each page's text as pdftotext reads it, its blanks folded.
QStringList pdfPages(const QString &pdf)
{
    const QString info = run(u"pdfinfo"_s, {pdf}).out;
    static const QRegularExpression pagesLine(u"Pages:\\s+(\\d+)"_s);
    const int count = pagesLine.match(info).captured(1).toInt();
    QStringList pages;
    for (int i = 1; i <= count; ++i)
        pages << run(u"pdftotext"_s,
            {u"-layout"_s, u"-f"_s, QString::number(i), u"-l"_s, QString::number(i), pdf, u"-"_s})
                     .out.simplified();
    return pages;
}

} // namespace

class TestReportProgram : public QObject
{
    Q_OBJECT

private slots:
    void csvReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("consumption")
            << u"consumption.csv"_s
            << u"channel,component,doses,kg\r\n1,ЦЕМЕНТ,2,220\r\n"
               "2,ВОДА/ДОБАВКИ,2,320\r\n3,ИНЕРТНЫЕ компоненты,2,5200\r\n"_s;
        QTest::newRow("recipes")
            << u"recipes.csv"_s
            << u"recipe,batches,loads_in_batches,loads_apart,channel,component,doses,kg,"
               "kg_per_batch,target_kg_per_batch,kg_apart\r\n"
               "П Р О Б А  1,1,2,0,1,ЦЕМЕНТ,2,220,220,220,0\r\n"
               "П Р О Б А  1,1,2,0,2,ВОДА/ДОБАВКИ,2,320,320,320,0\r\n"
               "П Р О Б А  1,1,2,0,3,ИНЕРТНЫЕ компоненты,2,5200,5200,5200,0\r\n"_s;
        QTest::newRow("batches")
            << u"batches.csv"_s
            << u"recipe,number,began,shipped,loads,cement_kg,water_kg,inert_kg,total_kg,"
               "target_kg,deviation_kg,deviation_percent,split\r\n"
               "П Р О Б А  1,1,2026-12-15T08:00:27+03:00,2026-12-15T08:01:26+03:00,2,220,320,"
               "5200,5740,5740,0,0,\r\n"_s;
        QTest::newRow("alarms") << u"alarms.csv"_s
                                << u"alarm,bunker,began,ended,seconds,open\r\n"_s;
    }

    void csvReadBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString recording = writeFile(dir, u"batch.rbu"_s, FirstBatch);
        const QString folder = dir.filePath(u"out/csv"_s);
        const Run r = run(Report, {u"--csv"_s, folder, recording});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString());
        QCOMPARE(readText(QDir(folder).filePath(name)), text);
    }

    // A recording named again, by its folder or through a link, counts once.
    void recordingNamedTwice()
    {
        QTemporaryDir dir;
        const QString recording = writeFile(dir, u"batch.rbu"_s, FirstBatch);
        QVERIFY(QFile::link(recording, dir.filePath(u"link.rbu"_s)));
        const QStringList once{u"--report"_s, u"consumption"_s, recording};
        const Run single = run(Report, once);
        QCOMPARE(single.status, 0);
        QVERIFY(single.out.simplified().contains(u"Выпущено замесов: 1"_s));
        const Run twice
            = run(Report, once + QStringList{recording, dir.path(), dir.filePath(u"link.rbu"_s)});
        QCOMPARE(twice.status, 0);
        QCOMPARE(twice.out, single.out);
    }

    // The journal file: a header, then one row a line with its moment in
    // ISO 8601 with the offset; the lines ending in a blank keep it, quoted.
    void csvJournal()
    {
        QTemporaryDir dir;
        const QString recording = writeFile(dir, u"batch.rbu"_s, FirstBatch);
        const Run r = run(Report, {u"--report"_s, u"journal"_s, u"--csv"_s, dir.path(), recording});
        QCOMPARE(r.status, 0);
        const QStringList rows = readText(dir.filePath(u"journal.csv"_s)).split(u"\r\n"_s);
        QCOMPARE(rows.at(0), u"time,message,before_first_tick"_s);
        QCOMPARE(rows.at(1), u"2026-12-15T08:00:00+03:00,Нажата кнопка ОБЩИЙ ПУСК.,true"_s);
        QVERIFY(rows.contains(u"2026-12-15T08:00:40+03:00,"
                              "\"Откл. весовой тр-р ИНЕРТНЫХ компонентов \",false"_s));
        QCOMPARE(rows.last(), QString());
        QVERIFY(!QFile::exists(dir.filePath(u"alarms.csv"_s)));
    }

    // A document that can be placed: pdftotext finds the summary and the
    // place to sign on page 1, the batch tickets from a page of their own,
    // the headings spelt right, the journal last; every page carries the
    // running header and "Стр. N из M", and the journal's header row stands
    // on every page it runs onto. pdftoppm draws page 1. Standard error stays
    // empty, run as from cron, without a runtime directory.
    void pdfReadBack()
    {
        QTemporaryDir dir;
        const QString recording = writeFile(dir, u"batch.rbu"_s,
            Start
                + "click StartingPanel\ntick 119\ntick 11\nclick CmntBunk2LavelPanel\n"
                  "click CementStartPanel\ntick 60\n");
        const QString pdf = dir.filePath(u"report.pdf"_s);
        QProcessEnvironment cron = environment();
        cron.remove(u"XDG_RUNTIME_DIR"_s);
        const Run r = run(Report, {u"--pdf"_s, pdf, recording}, cron);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const QStringList pages = pdfPages(pdf);
        QVERIFY(pages.size() > 3);
        const QString total = QString::number(pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QVERIFY2(
                pages[i].contains(u"Стр. %1 из %2"_s.arg(i + 1).arg(total)), qPrintable(pages[i]));
            QVERIFY(pages[i].contains(u"Пульт РБУ · все записи (UTC+03:00) · batch.rbu"_s));
        }
        for (const QString &expected : {u"Сводка"_s, u"Смену сдал"_s, u"Смену принял"_s,
                 u"Начальник смены"_s, u"Выпущено замесов: 2"_s, u"Аварий: 1"_s,
                 u"Простой в авариях: 0:00:11"_s, u"ИНЕРТНЫЕ компоненты 4 11200"_s})
            QVERIFY2(pages.first().contains(expected), qPrintable(expected));
        const auto pageOf = [&pages](const QString &text) {
            for (qsizetype i = 0; i < pages.size(); ++i)
                if (pages[i].contains(text))
                    return i;
            return qsizetype{-1};
        };
        const qsizetype tickets = pageOf(u"Замесы Рецепт: П Р О Б А 1"_s);
        QVERIFY(tickets > 0);
        QVERIFY(pages[tickets].startsWith(u"Пульт РБУ"_s));
        QVERIFY(pages[tickets].contains(
            u"1 15.12.26 08:00:27 15.12.26 08:01:26 2 220 320 5200 5740 5740 0 0,0"_s));
        qsizetype previous = tickets;
        for (const QString &heading :
            {u"2. Журнал аварий"_s, u"3. Список и количество израсходованных компонентов"_s,
                u"4. Список и количество компонентов по рецептам"_s, u"1. Оперативный журнал"_s}) {
            const qsizetype at = pageOf(heading);
            QVERIFY2(at >= previous, qPrintable(heading));
            previous = at;
        }
        QVERIFY(pages[pageOf(u"2. Журнал аварий"_s)].contains(
            u"Нет цемента 1 15.12.26 08:01:59 15.12.26 08:02:10 0:00:11"_s));
        QVERIFY(previous + 1 < pages.size());
        for (qsizetype i = previous; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(u"Время Сообщение"_s), qPrintable(pages[i]));
        const QString picture = dir.filePath(u"page"_s);
        QCOMPARE(run(u"pdftoppm"_s,
                     {u"-png"_s, u"-r"_s, u"50"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                         u"-singlefile"_s, pdf, picture})
                     .status,
            0);
        QImage page(picture + u".png"_s);
        QVERIFY(!page.isNull());
        // A4 at 50 dots an inch.
        QCOMPARE(page.width(), 414);
        QCOMPARE(page.height(), 585);
        if (const QByteArray keep = qgetenv("RBU_REPORT_KEEP_PAGE"); !keep.isEmpty())
            page.save(QString::fromLocal8Bit(keep));
    }

    // The workbook read back by a real reader (openpyxl): a sheet a report
    // in the document's order, numbers as numbers, moments as dates in the
    // window's form, lengths as times, the header row frozen, columns sized.
    void xlsxReadBack()
    {
        QTemporaryDir dir;
        const QString recording = writeFile(dir, u"batch.rbu"_s,
            Start
                + "click StartingPanel\ntick 119\ntick 11\nclick CmntBunk2LavelPanel\n"
                  "click CementStartPanel\ntick 60\n");
        const QString book = dir.filePath(u"shift.xlsx"_s);
        const Run r = run(Report, {u"--xlsx"_s, book, recording});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        const QString reader = uR"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def row(sheet, n):
    return [[c.data_type, c.number_format, str(c.value)] for c in book[sheet][n]]
print(json.dumps({
    "sheets": book.sheetnames,
    "frozen": {s.title: s.freeze_panes for s in book.worksheets},
    "width": book["Замесы"].column_dimensions["C"].width,
    "ticket": row("Замесы", 4),
    "alarm": row("Аварии", 4),
    "journal": row("Журнал", 4),
}, ensure_ascii=False))
)"_s;
        const Run python = run(u"/usr/bin/python3"_s, {u"-c"_s, reader, book});
        QCOMPARE(python.err, QString());
        const QJsonObject got = QJsonDocument::fromJson(python.out.toUtf8()).object();
        QCOMPARE(got[u"sheets"_s].toVariant().toStringList(),
            (QStringList{u"Сводка"_s, u"Замесы"_s, u"Аварии"_s, u"Расход"_s, u"По рецептам"_s,
                u"Журнал"_s}));
        const QJsonObject frozen = got[u"frozen"_s].toObject();
        QCOMPARE(frozen[u"Замесы"_s].toString(), u"A4"_s);
        QCOMPARE(frozen[u"Журнал"_s].toString(), u"A4"_s);
        QVERIFY(frozen[u"Сводка"_s].isNull());
        QVERIFY(got[u"width"_s].toDouble() > 15);
        const auto cells = [&got](const QString &name) {
            QStringList out;
            for (const auto &cell : got[name].toArray()) {
                const QJsonArray c = cell.toArray();
                out << c[0].toString() + u' ' + c[1].toString() + u' ' + c[2].toString();
            }
            return out;
        };
        // The first batch's ticket, the recipe leading its row.
        QCOMPARE(cells(u"ticket"_s).mid(0, 7),
            (QStringList{u"s General П Р О Б А  1"_s, u"n 0 1"_s,
                u"d dd.mm.yy hh:mm:ss 2026-12-15 08:00:27"_s,
                u"d dd.mm.yy hh:mm:ss 2026-12-15 08:01:26"_s, u"n 0 2"_s, u"n 0 220"_s,
                u"n 0 320"_s}));
        QCOMPARE(cells(u"alarm"_s),
            (QStringList{u"s General Нет цемента"_s, u"n 0 1"_s,
                u"d dd.mm.yy hh:mm:ss 2026-12-15 08:01:59"_s,
                u"d dd.mm.yy hh:mm:ss 2026-12-15 08:02:10"_s, u"d [h]:mm:ss 0:00:11"_s,
                u"b General False"_s}));
        QCOMPARE(cells(u"journal"_s),
            (QStringList{u"d dd.mm.yy hh:mm:ss 2026-12-15 08:00:00"_s,
                u"s General Нажата кнопка ОБЩИЙ ПУСК."_s, u"b General True"_s}));
    }

    // A workbook that does not fit on the disk: status 3, the file and the
    // system's reason named; on a small tmpfs (where one can be mounted) the
    // old workbook left as it was and no temporary file behind.
    void xlsxOnAFullDisk()
    {
        QTemporaryDir dir;
        const QString full = u"/dev/full"_s;
        const Run device
            = run(Report, {u"--xlsx"_s, full, writeFile(dir, u"first.rbu"_s, FirstBatch)});
        QCOMPARE(device.status, 3);
        QCOMPARE(device.err,
            u"rbu-report: /dev/full: "_s + QString::fromLocal8Bit(std::strerror(ENOSPC)) + u'\n');
        const QString disk = dir.filePath(u"small"_s);
        QVERIFY(QDir().mkpath(disk));
        if (run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, disk}).status
            != 0)
            QSKIP("no tmpfs can be mounted here");
        const auto unmount = qScopeGuard([&disk] { run(u"umount"_s, {disk}); });
        const QString recording = writeFile(dir, u"batch.rbu"_s, FirstBatch);
        const QString book = QDir(disk).filePath(u"shift.xlsx"_s);
        const QByteArray old = "the workbook of the shift before";
        writeFile(QDir(disk), u"shift.xlsx"_s, old);
        QFile filler(QDir(disk).filePath(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
        const Run r = run(Report, {u"--xlsx"_s, book, recording});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.startsWith(u"rbu-report: "_s + book + u": "_s), qPrintable(r.err));
        QVERIFY2(r.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(r.err));
        QCOMPARE(readText(book).toUtf8(), old);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
            (QStringList{u"filler"_s, u"shift.xlsx"_s}));
    }

    // A file that is no recording is named; the others are still reported,
    // and the status says something was left out.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a recording") << QByteArray("click StartingPanel\ntick 5\n")
                                         << u"not a recording (its first command is not startat)"_s;
        QTest::newRow("broken in the middle")
            << Start + "click CementStartPanel\ntick 3\nfrobnicate\ntick 8\n"
            << u"line 4: unknown command: frobnicate"_s;
    }

    void badFiles()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString good = writeFile(dir, u"good.rbu"_s, FirstBatch);
        const QString broken = writeFile(dir, u"bad.rbu"_s, bad);
        const Run r = run(Report, {u"--report"_s, u"consumption"_s, broken, good});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, u"rbu-report: "_s + broken + u": "_s + message + u'\n');
        QVERIFY(r.out.simplified().contains(u"3 ИНЕРТНЫЕ компоненты 2 5200"_s));
        QVERIFY(r.out.contains(u"\nЗамечания:\n"_s + broken + u": "_s));
    }

    void missingFile()
    {
        const Run r = run(Report, {u"/nonexistent/shift.rbu"_s});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.startsWith(u"rbu-report: /nonexistent/shift.rbu: "_s));
    }

    void badOptions()
    {
        QCOMPARE(run(Report, {u"--report"_s, u"weather"_s, u"x.rbu"_s}).status, 2);
        QCOMPARE(run(Report, {u"--from"_s, u"yesterday"_s, u"x.rbu"_s}).status, 2);
        QCOMPARE(run(Report, {}).status, 2);
    }

    // Ten minutes at the window (a manual dose of each dispenser, the
    // automatic cycle with an empty bunker answered, stopped while every
    // scale fills, then idle), recorded with --record and --journal.
    void windowSession()
    {
#ifndef RBU_CONSOLE
        QSKIP("built without the window");
#else
        QTemporaryDir dir;
        const QString plan = writeFile(dir, u"plan.rbu"_s,
            Start
                + "click CementStartPanel\ntick 11\nclick CementBoltInPanel\ntick 6\n"
                  "click CementBoltOutPanel\nclick WaterStartPanel\nclick InertStartPanel\n"
                  "tick 26\nclick WaterBoltInPanel\nclick WeightTrnsprtStartPanel\ntick 14\n"
                  "click WaterBoltOutPanel\nclick WeightTrnsprtStopPanel\ntick 6\n"
                  "click StartingPanel\ntick 119\nclick CmntBunk2LavelPanel\n"
                  "click CementStartPanel\ntick 147\nclick StopPanel\ntick 270\n"
                  "click ExitItemMenu\n");
        const QString recording = dir.filePath(u"session.rbu"_s);
        const QString journalFile = dir.filePath(u"journal.txt"_s);
        const Run window = run(QFile::decodeName(RBU_CONSOLE),
            {u"--record"_s, recording, u"--journal"_s, journalFile, u"--replay"_s, plan,
                u"--speed"_s, u"max"_s});
        QCOMPARE(window.status, 0);

        const Run r = run(Report, {recording});
        QCOMPARE(r.status, 0);
        const QStringList report = r.out.split(u'\n');
        QStringList journal = readText(journalFile).split(u'\n');
        journal.removeFirst(); // the comment with the start
        journal.removeLast(); // after the last newline
        QVERIFY(journal.size() > 50);

        // The report's journal: under its heading, up to the note on the
        // lines before the first tick.
        // The heading, then the header row.
        const qsizetype first = report.indexOf(u"1. Оперативный журнал"_s) + 2;
        const QStringList lines = report.mid(first, journal.size());
        static const QRegularExpression dated(
            u"^\\d\\d\\.\\d\\d\\.\\d\\d (\\d\\d:\\d\\d:\\d\\d)(\\*?) ?  (.*)$"_s);
        for (qsizetype i = 0; i < journal.size(); ++i) {
            const auto m = dated.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            // A line before the first tick: the window stamped it midnight.
            const QString stamp = m.captured(2).isEmpty() ? m.captured(1) : u"00:00:00"_s;
            QCOMPARE(stamp + u": "_s + m.captured(3), journal.at(i));
        }
        QVERIFY(report.at(first + journal.size()).startsWith(u"* записано до первого такта"_s));

        // Every dose the journal loaded, by component, against the report. A
        // cement stop that the empty bunker forced ("НЕТ ЦЕМЕНТА" two lines on)
        // is no dose: the weight stays on the scale and fills on after the
        // restart.
        static const QRegularExpression loaded(u": Загружено (\\d+)кГ (\\S+)"_s);
        std::map<QString, qint64> sums;
        int forcedStops = 0;
        for (qsizetype i = 0; i < journal.size(); ++i) {
            const auto m = loaded.match(journal.at(i));
            if (!m.hasMatch())
                continue;
            if (i + 2 < journal.size() && journal.at(i + 2).endsWith(u": НЕТ ЦЕМЕНТА"_s)) {
                ++forcedStops;
                continue;
            }
            sums[m.captured(2)] += m.captured(1).toLongLong();
        }
        QCOMPARE(forcedStops, 2);
        QCOMPARE(sums.size(), std::size_t{3});
        const auto reported = [&report](const QString &component) {
            for (const QString &line : report) {
                const QStringList cells = line.split(u"  "_s, Qt::SkipEmptyParts);
                if (cells.size() == 4 && cells.at(1).trimmed() == component)
                    return cells.at(3).trimmed().toLongLong();
            }
            return qint64{-1};
        };
        QCOMPARE(reported(u"ЦЕМЕНТ"_s), sums.at(u"ЦЕМЕНТА"_s));
        QCOMPARE(reported(u"ВОДА/ДОБАВКИ"_s), sums.at(u"ВОДЫ"_s));
        QCOMPARE(reported(u"ИНЕРТНЫЕ компоненты"_s), sums.at(u"ИНЕРТНЫХ"_s));

        // The batch tickets against the journal: each left the mixer when
        // the journal closed its gate, and the tickets' kilograms with those
        // that went into no batch are what the journal loaded.
        const QString csv = dir.filePath(u"csv"_s);
        QCOMPARE(run(Report, {u"--csv"_s, csv, recording}).status, 0);
        const auto table = [&csv](const QString &name) {
            QStringList rows = readText(QDir(csv).filePath(name)).split(u"\r\n"_s);
            rows.removeLast();
            std::vector<QStringList> fields;
            for (const QString &row : rows)
                fields.push_back(row.split(u','));
            return fields;
        };
        const auto tickets = table(u"batches.csv"_s);
        QVERIFY(tickets.size() > 2);
        std::array<double, 3> ticketKg{};
        for (std::size_t i = 1; i < tickets.size(); ++i) {
            const QString shipped = tickets[i].at(3).sliced(11, 8);
            QVERIFY2(
                journal.contains(shipped + u": Закр.задвижка СМЕСИТЕЛЯ"_s), qPrintable(shipped));
            for (std::size_t c = 0; c < ticketKg.size(); ++c)
                ticketKg.at(c) += tickets[i].at(static_cast<qsizetype>(c) + 5).toDouble();
        }
        const auto recipes = table(u"recipes.csv"_s);
        QCOMPARE(recipes.size(), std::size_t{4});
        const std::array<QString, 3> loadedAs{u"ЦЕМЕНТА"_s, u"ВОДЫ"_s, u"ИНЕРТНЫХ"_s};
        for (std::size_t c = 0; c < ticketKg.size(); ++c)
            QCOMPARE(ticketKg.at(c) + recipes.at(c + 1).last().toDouble(),
                double(sums.at(loadedAs.at(c))));
#endif
    }
};

QTEST_GUILESS_MAIN(TestReportProgram)
#include "tst_reportprogram.moc"
