// The window over a long shift: many ticks of the automatic cycle with the
// operator stopping now and then to tare the scales, until the journal holds
// ten lines a tick (a million in the long mode). At the end the journal holds
// exactly the lines the console wrote, the newest last and in view, and the
// window still answers at once.
#include "windowrun.h"

#include "events.h"
#include "widgets/panel.h"

#include <QAction>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::test::WindowRun;

namespace
{

bool longMode() { return qEnvironmentVariable("RBU_TEST_LONG") == u"1"_s; }

// A console driven by the same events as the window, to say which lines the
// journal must hold. Only their count and a digest are kept: a million lines
// would cost more memory than the window's own journal.
class Shadow
{
public:
    Shadow() : console(QLocale::system(), Monotonic{0}) { console.FormCreate(); }

    void tick(const ClockReading &now)
    {
        console.TimerTimer(now);
        take();
    }
    Delivery click(QStringView name)
    {
        const Delivery d = rbu::click(console, name);
        take();
        return d;
    }
    QByteArray digest() const { return hash.result(); }
    qint64 lines() const { return count; }
    const QString &newest() const { return last; }

private:
    void take()
    {
        for (const QString &line : console.takeJournalLines()) {
            hash.addData(
                QByteArrayView(reinterpret_cast<const char *>(line.utf16()), line.size() * 2));
            hash.addData("\n");
            last = line;
            ++count;
        }
    }

    ConsoleCore console;
    QCryptographicHash hash{QCryptographicHash::Sha1};
    qint64 count = 0;
    QString last;
};

// The journal's lines as the shadow keeps them: their count, a digest and the
// newest. Read paragraph by paragraph (a paragraph holds several lines, each
// after a line separator), not as one copy of the whole text.
struct JournalReading {
    qint64 lines = 0;
    QByteArray digest;
    QString newest;
};

JournalReading read(const QTextDocument &document)
{
    JournalReading reading;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (const QString &line : b.text().split(QChar::LineSeparator)) {
            hash.addData(
                QByteArrayView(reinterpret_cast<const char *>(line.utf16()), line.size() * 2));
            hash.addData("\n");
            reading.newest = line;
            ++reading.lines;
        }
    }
    reading.digest = hash.result();
    return reading;
}

} // namespace

class WindowEndurance : public QObject
{
    Q_OBJECT

private slots:
    void longShift();

private:
    void tick();
    bool click(const QString &name);
    void answerEmptyBunker();
    bool tareUntil(qint64 lines);

    std::unique_ptr<WindowRun> run;
    std::unique_ptr<Shadow> shadow;
    qint64 tickNs = 0; // the window's ticks, journal lines appended included
    qint64 clickNs = 0; // the window's clicks, the same
    qint64 eventLoopNs = 0; // repaints between ticks
};

void WindowEndurance::tick()
{
    QElapsedTimer t;
    t.start();
    run->tick();
    tickNs += t.nsecsElapsed();
    shadow->tick(run->wallClock().now());
    // The event loop between ticks, as the running window has it.
    t.restart();
    QCoreApplication::processEvents();
    eventLoopNs += t.nsecsElapsed();
}

// Through the window: a disabled panel takes no click.
bool WindowEndurance::click(const QString &name)
{
    QElapsedTimer t;
    t.start();
    const bool delivered = run->window().click(name);
    clickNs += t.nsecsElapsed();
    const Delivery d = shadow->click(name);
    if (delivered != (d == Delivery::Delivered))
        qFatal("the window and the console disagree on %s", qPrintable(name));
    return delivered;
}

// In the automatic cycle only: by hand the operator would start a manual dose.
void WindowEndurance::answerEmptyBunker()
{
    const auto caption = [this](const QString &name) {
        return run->window().findChild<console::Panel *>(name)->caption();
    };
    if (caption(u"RegimPanel"_s) != u"= Режим ДОЗИРОВАНИЯ ="_s
        || caption(u"CementWghtHeadPanel"_s) != u"Нет продукта"_s)
        return;
    click(
        run->core().state().CmntBunkNo == 0 ? u"CmntBunk2LavelPanel"_s : u"CmntBunk1LavelPanel"_s);
    click(u"CementStartPanel"_s);
}

// The three tare panels in turn, each a journal line.
bool WindowEndurance::tareUntil(qint64 lines)
{
    static const QString taras[] = {u"CementTaraPanel"_s, u"WaterTaraPanel"_s, u"InertTaraPanel"_s};
    for (int i = 0; shadow->lines() < lines; ++i)
        if (!click(taras[i % 3]))
            return false;
    return true;
}

void WindowEndurance::longShift()
{
    const int ticks = longMode() ? 100'000 : 10'000;
    constexpr int linesPerTick = 10;
    // A block: the common start, 90 ticks of the automatic cycle (a batch and
    // more), the common stop, 10 ticks of taring by hand.
    constexpr int block = 100;
    constexpr int automaticTicks = 90;

    run = std::make_unique<WindowRun>();
    shadow = std::make_unique<Shadow>();
    run->window().showNormal();
    run->window().resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&run->window()));

    QElapsedTimer total;
    total.start();
    QElapsedTimer slice;
    std::vector<double> msPerTick; // by thousand ticks
    slice.start();
    for (int t = 0; t < ticks; ++t) {
        const int phase = t % block;
        if (phase == 0)
            QVERIFY(click(u"StartingPanel"_s));
        if (phase == automaticTicks)
            QVERIFY(click(u"StopPanel"_s));
        if (phase >= automaticTicks)
            QVERIFY2(tareUntil(qint64(t + 1) * linesPerTick), "a tare panel is disabled");
        tick();
        answerEmptyBunker();
        if ((t + 1) % 1000 == 0) {
            msPerTick.push_back(static_cast<double>(slice.nsecsElapsed()) / 1e6 / 1000);
            slice.restart();
        }
    }
    const double seconds = static_cast<double>(total.elapsed()) / 1000;

    // Exactly the lines the console wrote, in order, the newest last.
    console::Memo *journal = run->journal();
    QCOMPARE(run->core().journalLineCount(), shadow->lines());
    const JournalReading shown = read(*journal->document());
    QCOMPARE(shown.lines, shadow->lines());
    QVERIFY(shadow->lines() >= qint64(ticks) * linesPerTick);
    QCOMPARE(shown.newest, shadow->newest());
    QCOMPARE(shown.digest, shadow->digest());
    QVERIFY(run->core().state().BatchCount >= ticks / block);

    // The caret after the newest line, and that line in view.
    QVERIFY(journal->textCursor().atEnd());
    QCoreApplication::processEvents();
    QVERIFY(journal->viewport()->rect().contains(journal->cursorRect()));

    // Still answering: a menu command by the mouse, a tick, a repaint.
    QElapsedTimer answer;
    answer.start();
    QMenuBar *bar = run->window().menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
        bar->actionGeometry(run->window().findChild<QAction *>(u"ReportItemMenu"_s)).center());
    QVERIFY(run->memo(u"ReportMemo"_s)->isVisible());
    tick();
    run->window().repaint();
    const qint64 answerMs = answer.elapsed();
    QVERIFY2(answerMs < 1000, qPrintable(u"%1 ms"_s.arg(answerMs)));

    // A tick at the end costs about what one at the start did.
    const double first = msPerTick.front();
    const double lastSlice = msPerTick.back();
    qInfo("%d ticks, %lld journal lines, %d batches: %.1f s (window ticks %.1f s, clicks "
          "%.1f s, event loop %.1f s); %.3f ms a tick in the first thousand, %.3f ms in the "
          "last; menu, tick and repaint at the end %lld ms",
        ticks, shadow->lines(), run->core().state().BatchCount, seconds,
        static_cast<double>(tickNs) / 1e9, static_cast<double>(clickNs) / 1e9,
        static_cast<double>(eventLoopNs) / 1e9, first, lastSlice, answerMs);
    QVERIFY2(lastSlice < 3 * first + 1.0,
        qPrintable(u"%1 ms a tick at the end against %2 at the start"_s.arg(lastSlice).arg(first)));
}

QTEST_MAIN(WindowEndurance)
#include "tst_windowendurance.moc"
