// Texts built from numbers and times in the user's locale: the journal stamp
// (the locale's long time format, without any time-zone text), the readouts
// ("%5.1f" and "%6.1f" with the locale's decimal separator and no grouping),
// the general weight form of the "Загружено" lines and the status bar.
#include "testconsole.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::test;

class FormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void longTime_data();
    void longTime();
    void longTimeWholeDay_data();
    void longTimeWholeDay();
    void fixed1LikeQString();
    void fixed1_data();
    void fixed1();
    void general_data();
    void general();
    void shortDate_data();
    void zoneBetweenFields();
    void shortDate();
    void consoleTexts_data();
    void consoleTexts();
};

void FormatsTest::longTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("stamp");

    QTest::newRow("ru_RU morning") << u"ru_RU"_s << QTime(8, 5, 9) << u"08:05:09"_s;
    QTest::newRow("ru_RU midnight") << u"ru_RU"_s << QTime(0, 0) << u"00:00:00"_s;
    QTest::newRow("ru_RU last second") << u"ru_RU"_s << QTime(23, 59, 59) << u"23:59:59"_s;
    // A 12-hour clock: no leading zero, the designator after the time.
    QTest::newRow("en_US morning") << u"en_US"_s << QTime(8, 5, 9) << u"8:05:09 AM"_s;
    QTest::newRow("en_US evening") << u"en_US"_s << QTime(20, 5, 9) << u"8:05:09 PM"_s;
    QTest::newRow("en_US midnight") << u"en_US"_s << QTime(0, 0) << u"12:00:00 AM"_s;
    QTest::newRow("en_US noon") << u"en_US"_s << QTime(12, 0) << u"12:00:00 PM"_s;
    QTest::newRow("de_DE") << u"de_DE"_s << QTime(8, 5, 9) << u"08:05:09"_s;
    QTest::newRow("C") << u"C"_s << QTime(8, 5, 9) << u"08:05:09"_s;
    // Locales whose long format sets the zone off with brackets or a comma.
    QTest::newRow("eu_ES") << u"eu_ES"_s << QTime(8, 5, 9) << u"08:05:09"_s;
    QTest::newRow("ca_ES") << u"ca_ES"_s << QTime(8, 5, 9) << u"8:05:09"_s;
    QTest::newRow("be_BY") << u"be_BY"_s << QTime(8, 5, 9) << u"08:05:09"_s;
    QTest::newRow("yue_HK") << u"yue_HK"_s << QTime(8, 5, 9) << u"上午8:05:09"_s;
    // The zone before the time, and a designator after a comma.
    QTest::newRow("zh_HK") << u"zh_HK"_s << QTime(8, 5, 9) << u"上午8:05:09"_s;
    QTest::newRow("sq_AL") << u"sq_AL"_s << QTime(8, 5, 9) << u"8:05:09 E PARADITES"_s;
    // Quoted words stay.
    QTest::newRow("nds_DE") << u"nds_DE"_s << QTime(8, 5, 9) << u"Klock 8.05:09"_s;
}

void FormatsTest::longTime()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, stamp);

    const Formats f{QLocale(locale)};
    QCOMPARE(f.longTime(time), stamp);
}

// The stamp is built from the long time format taken apart once; QLocale
// builds it from the same format at every call. Both agree on every second
// of a day, on 24- and 12-hour clocks, designators before and after the time,
// quoted words and digits other than ASCII.
void FormatsTest::longTimeWholeDay_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("twelveHour");
    QTest::newRow("ru_RU") << u"ru_RU"_s << false;
    QTest::newRow("en_US") << u"en_US"_s << true;
    QTest::newRow("de_DE") << u"de_DE"_s << false;
    QTest::newRow("C") << u"C"_s << false;
    QTest::newRow("ca_ES, no leading zero") << u"ca_ES"_s << false;
    QTest::newRow("zh_HK, designator first") << u"zh_HK"_s << true;
    QTest::newRow("ko_KR") << u"ko_KR"_s << true;
    QTest::newRow("sq_AL, designator after a blank") << u"sq_AL"_s << true;
    QTest::newRow("nds_DE, quoted word") << u"nds_DE"_s << false;
    QTest::newRow("ar_EG, Arabic digits") << u"ar_EG"_s << true;
    QTest::newRow("fa_IR, Persian digits") << u"fa_IR"_s << false;
}

void FormatsTest::longTimeWholeDay()
{
    QFETCH(QString, locale);
    QFETCH(bool, twelveHour);
    const Formats f{QLocale(locale)};
    QVERIFY2(f.longTimeTakenApart(), qPrintable(QLocale(locale).timeFormat(QLocale::LongFormat)));
    // The afternoon hour as a 24-hour clock writes it.
    const QString thirteen = QLocale(locale).toString(13);
    QCOMPARE(!f.longTime(QTime(13, 5, 7)).contains(thirteen), twelveHour);
    QString built;
    for (int second = 0; second < 24 * 3600; ++second) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(second * 1000);
        built.resize(0);
        f.appendLongTime(built, time);
        const QString byLocale = f.longTimeByLocale(time);
        if (built != byLocale)
            QFAIL(
                qPrintable(u"%1: \"%2\", QLocale: \"%3\""_s.arg(time.toString(), built, byLocale)));
    }
}

// The readouts written without QString::number: the same text for every level
// a bunker shows, every weight up to a large dose, and ties of two tenths.
void FormatsTest::fixed1LikeQString()
{
    const Formats f{QLocale(u"ru_RU"_s)};
    auto byQString = [](double value, int width) {
        return QString::number(value, 'f', 1).replace(u'.', u',').rightJustified(width, u' ');
    };
    QList<double> values;
    for (int level = 0; level <= 100; ++level)
        values << level / 0.79;
    for (int kg = 0; kg <= 5000; ++kg)
        values << kg << kg + 0.05 << kg + 0.25 << kg + 0.95 << kg / 3.0;
    values << 1e9 << 1e12 << 123456789.45 << 0.04999999999999999 << 5e-324;
    for (const double value : values)
        for (const int width : {5, 6})
            QCOMPARE(f.fixed1(value, width), byQString(value, width));
}

// A zone between two fields gives way to one blank.
void FormatsTest::zoneBetweenFields()
{
    QCOMPARE(withoutTimeZone(u"HH:mm:ss (t) AP"_s), u"HH:mm:ss AP"_s);
    QCOMPARE(withoutTimeZone(u"HH:mm:ss t 'Uhr'"_s), u"HH:mm:ss 'Uhr'"_s);
}

void FormatsTest::fixed1_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");

    QTest::newRow("full bunker") << u"ru_RU"_s << 79 / 0.79 << 5 << u"100,0"_s;
    QTest::newRow("bunker at level 1") << u"ru_RU"_s << 1 / 0.79 << 5 << u"  1,3"_s;
    QTest::newRow("bunker at level 77") << u"ru_RU"_s << 77 / 0.79 << 5 << u" 97,5"_s;
    QTest::newRow("empty scale") << u"ru_RU"_s << 0.0 << 6 << u"   0,0"_s;
    QTest::newRow("cement dose") << u"ru_RU"_s << 110.0 << 6 << u" 110,0"_s;
    // No grouping, and a number wider than the field is not cut.
    QTest::newRow("inert dose") << u"ru_RU"_s << 2600.0 << 6 << u"2600,0"_s;
    QTest::newRow("wider than the field") << u"ru_RU"_s << 12345.0 << 6 << u"12345,0"_s;
    QTest::newRow("inert dose, en_US") << u"en_US"_s << 2600.0 << 6 << u"2600.0"_s;
    QTest::newRow("inert dose, de_DE") << u"de_DE"_s << 2600.0 << 6 << u"2600,0"_s;
    QTest::newRow("bunker at level 1, C") << u"C"_s << 1 / 0.79 << 5 << u"  1.3"_s;
}

void FormatsTest::fixed1()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(Formats(QLocale(locale)).fixed1(value, width), text);
}

void FormatsTest::general_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("cement dose") << u"ru_RU"_s << 110.0 << u"110"_s;
    QTest::newRow("inert dose") << u"ru_RU"_s << 2600.0 << u"2600"_s;
    QTest::newRow("empty scale") << u"ru_RU"_s << 0.0 << u"0"_s;
    QTest::newRow("fraction") << u"ru_RU"_s << 12.5 << u"12,5"_s;
    QTest::newRow("fraction, en_US") << u"en_US"_s << 12.5 << u"12.5"_s;
    QTest::newRow("fraction, de_DE") << u"de_DE"_s << 12.5 << u"12,5"_s;
    QTest::newRow("no grouping") << u"ru_RU"_s << 1234567.0 << u"1234567"_s;
    QTest::newRow("no grouping, en_US") << u"en_US"_s << 1234567.0 << u"1234567"_s;
    // 0.1 + 0.2 is 0.30000000000000004: 15 significant digits round it off.
    QTest::newRow("15 significant digits") << u"ru_RU"_s << 0.1 + 0.2 << u"0,3"_s;
    QTest::newRow("fifteen digits whole")
        << u"ru_RU"_s << 123456789012345.0 << u"123456789012345"_s;
}

void FormatsTest::general()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Formats(QLocale(locale)).general(value), text);
}

void FormatsTest::shortDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("15.12.26") << QDate(2026, 12, 15) << u"15.12.26"_s;
    QTest::newRow("leading zeros") << QDate(2003, 2, 1) << u"01.02.03"_s;
    QTest::newRow("last century") << QDate(1999, 1, 9) << u"09.01.99"_s;
}

void FormatsTest::shortDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(Formats::shortDate(date), text);
}

void FormatsTest::consoleTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QString>("zeroStamp"); // a click before the first tick
    QTest::addColumn<QString>("statusTime"); // after the first tick
    QTest::addColumn<QString>("bunkerReadout"); // bunker 2 after the first tick
    QTest::addColumn<QString>("doseLine"); // the cement dose ended by the tick
    QTest::addColumn<QString>("doseReadout");

    QTest::newRow("ru_RU") << u"ru_RU"_s << QTime(8, 0) << u"00:00:00"_s << u"  Время :08:00:01"_s
                           << u"  6,3 %"_s << u"08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s
                           << u" 110,0 кГ"_s;
    QTest::newRow("en_US") << u"en_US"_s << QTime(8, 0) << u"12:00:00 AM"_s
                           << u"  Время :8:00:01 AM"_s << u"  6.3 %"_s
                           << u"8:00:11 AM: Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s
                           << u" 110.0 кГ"_s;
    QTest::newRow("en_US afternoon")
        << u"en_US"_s << QTime(13, 0) << u"12:00:00 AM"_s << u"  Время :1:00:01 PM"_s
        << u"  6.3 %"_s << u"1:00:11 PM: Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s << u" 110.0 кГ"_s;
    QTest::newRow("de_DE") << u"de_DE"_s << QTime(8, 0) << u"00:00:00"_s << u"  Время :08:00:01"_s
                           << u"  6,3 %"_s << u"08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s
                           << u" 110,0 кГ"_s;
    QTest::newRow("C") << u"C"_s << QTime(8, 0) << u"00:00:00"_s << u"  Время :08:00:01"_s
                       << u"  6.3 %"_s << u"08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)"_s
                       << u" 110.0 кГ"_s;
}

// The console in several locales: the date in the status bar is always
// "dd.mm.yy"; stamps, the status bar time and the readouts follow the locale.
void FormatsTest::consoleTexts()
{
    QFETCH(QString, locale);
    QFETCH(QTime, start);
    QFETCH(QString, zeroStamp);
    QFETCH(QString, statusTime);
    QFETCH(QString, bunkerReadout);
    QFETCH(QString, doseLine);
    QFETCH(QString, doseReadout);

    TestConsole c(QLocale(locale), QDateTime(QDate(2026, 12, 15), start));
    c.core().CementStartPanelClick();
    QCOMPARE(c.newLines(), QStringList{zeroStamp + u": Вкл. терминал ЦЕМЕНТ (руч.режим)"_s});

    c.tick();
    QCOMPARE(c.display().statusText(4), u"  Сегодня :15.12.26"_s);
    QCOMPARE(c.display().statusText(5), statusTime);
    QCOMPARE(c.get(u"CmntBunk2LavelPanel.Caption"), u'"' + bunkerReadout + u'"');
    // The other status bar panels stay empty.
    for (int panel = 0; panel < 4; ++panel)
        QCOMPARE(c.display().statusText(panel), QString());

    c.tick(10);
    QCOMPARE(c.newLines().value(0), doseLine);
    QCOMPARE(c.get(u"CementWeightPanel.Caption"), u'"' + doseReadout + u'"');
}

QTEST_GUILESS_MAIN(FormatsTest)
#include "tst_formats.moc"
