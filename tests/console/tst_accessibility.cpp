// What a screen reader or a UI automation client finds in the console window:
// every command panel a button named by its caption and described by its
// hint, readouts named after what they read with the number as their value,
// the motors, level bars, memos, status bar panels and menu commands; states
// and values that follow the core; and the tree from the main window down to
// the command panels. The announcements of changes are caught on their way
// to Qt, which delivers none while no assistive technology runs.
#include "windowtest.h"

#include "accessibility.h"
#include "layout.h"
#include "memo.h"
#include "panel.h"
#include "shape.h"
#include "statusbar.h"

#include <QAccessible>
#include <QAction>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <deque>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::WindowFixture;

Q_DECLARE_METATYPE(QAccessible::Role)

namespace
{

struct Announcement {
    QAccessible::Event type;
    QObject *object;
    QString textRemoved;
    QString textInserted;
    QVariant value;
    QAccessible::State changed;
};

std::vector<Announcement> &announcements()
{
    static std::vector<Announcement> list;
    return list;
}

void record(QAccessibleEvent *event)
{
    Announcement a{event->type(), event->object(), {}, {}, {}, {}};
    if (event->type() == QAccessible::TextUpdated) {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        a.textRemoved = update->textRemoved();
        a.textInserted = update->textInserted();
    } else if (event->type() == QAccessible::ValueChanged) {
        a.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    } else if (event->type() == QAccessible::StateChanged) {
        a.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    }
    announcements().push_back(a);
}

std::vector<Announcement> announcedFor(const QObject *object, QAccessible::Event type)
{
    std::vector<Announcement> found;
    for (const Announcement &a : announcements())
        if (a.object == object && a.type == type)
            found.push_back(a);
    return found;
}

// Every interface under `root`, breadth first, as a client walking the tree
// from the window would meet them.
std::vector<QAccessibleInterface *> walk(QAccessibleInterface *root)
{
    std::vector<QAccessibleInterface *> seen;
    std::deque<QAccessibleInterface *> queue{root};
    while (!queue.empty()) {
        QAccessibleInterface *iface = queue.front();
        queue.pop_front();
        seen.push_back(iface);
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *child = iface->child(i))
                queue.push_back(child);
    }
    return seen;
}

bool isCommandPanel(const layout::Item &item)
{
    return item.kind == layout::Kind::Panel && item.event == layout::Event::Click
        && !item.name.endsWith(u"LavelPanel");
}

} // namespace

class Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        announcements().clear();
        previous = accessibility::installAnnouncer(&record);
        fixture = std::make_unique<WindowFixture>();
        announcements().clear(); // what start-up showed
    }
    void cleanup()
    {
        fixture.reset();
        accessibility::installAnnouncer(previous);
    }

    void spokenCaptions_data();
    void spokenCaptions();
    void componentsDescribed_data();
    void componentsDescribed();
    void commandPanelsAreButtons();
    void panelStateFollowsCore();
    void pressingAButtonClicksIt();
    void readoutValueFollowsTicks();
    void modeLineKeepsItsName();
    void levelBarValueFollowsLevel();
    void motorSaysWhetherItRuns();
    void selectedBunkerIsChecked();
    void statusBarPanels();
    void menuCommands_data();
    void menuCommands();
    void treeReachesCommandPanels();

private:
    QAccessibleInterface *iface(const QString &name) const
    {
        QObject *object = fixture->find<QObject>(name);
        Q_ASSERT_X(object, "iface", qPrintable(name));
        return QAccessible::queryAccessibleInterface(object);
    }

    std::unique_ptr<WindowFixture> fixture;
    accessibility::Announcer previous = nullptr;
};

void Accessibility::spokenCaptions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("letter-spaced word") << u"П У С К"_s << u"ПУСК"_s;
    QTest::newRow("word and letter-spaced word") << u"ОБЩИЙ   П У С К"_s << u"ОБЩИЙ ПУСК"_s;
    QTest::newRow("recipe line") << u"Загружен рецепт :   П Р О Б А  1"_s
                                 << u"Загружен рецепт : ПРОБА 1"_s;
    QTest::newRow("framed heading") << u"= Панель  управления  ="_s << u"Панель управления"_s;
    QTest::newRow("counter caption") << u"  Отвесов :"_s << u"Отвесов"_s;
    QTest::newRow("colon on the word") << u" Отгружено замесов:"_s << u"Отгружено замесов"_s;
    QTest::newRow("two letters stay apart") << u"Р А"_s << u"Р А"_s;
    QTest::newRow("small letters stay apart") << u"а в с д"_s << u"а в с д"_s;
    QTest::newRow("letters two blanks apart") << u"П  У  С"_s << u"П У С"_s;
    QTest::newRow("no blanks") << u"Задв.Воды/Добавок"_s << u"Задв.Воды/Добавок"_s;
    QTest::newRow("a value") << u" 110,0 кГ"_s << u"110,0 кГ"_s;
    QTest::newRow("empty") << QString() << QString();
}

void Accessibility::spokenCaptions()
{
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    QCOMPARE(accessibility::spoken(caption), spoken);
}

void Accessibility::componentsDescribed_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    using R = QAccessible::Role;
    const auto row = [](const char *component, R role, const QString &name,
                         const QString &description) {
        QTest::newRow(component) << QString::fromLatin1(component) << role << name << description;
    };
    row("CementStartPanel", R::Button, u"ПУСК"_s, u"Запуск Дозатора  ЦЕМЕНТ"_s);
    row("StartingPanel", R::Button, u"ОБЩИЙ ПУСК"_s, u"Запуск дозирования"_s);
    row("StopPanel", R::Button, u"ОБЩИЙ СТОП"_s, u"Прервать Дозирование"_s);
    row("StopCyclePanel", R::Button, u"Стоп очередной замес"_s, u"Прервать цикл"_s);
    row("WeightTrnsprtStopPanel", R::Button, u"СТОП"_s, u"Выкл.Весовой Транс-р"_s);
    row("MixerBoltInPanel", R::Button, u"Открыть"_s, u"Открыть ЗАДВИЖКУ смесителя"_s);
    row("CementWeightPanel", R::StaticText, u"ЦЕМЕНТ"_s, QString());
    row("WaterWeightPanel", R::StaticText, u"ВОДА, ДОБАВКИ"_s, QString());
    row("WeightTrnsprtPanel", R::StaticText, u"Транспортер весов"_s, QString());
    row("CementPlumpPanel", R::StaticText, u"Цемент, Отвесов"_s, QString());
    row("InertPlumpPanel", R::StaticText, u"Щебень / Песок, Отвесов"_s, QString());
    row("PlumpSumPanel", R::StaticText, u"Отгружено замесов"_s, QString());
    row("SumPlumpPanel", R::StaticText, u"Загружено отвесов"_s, QString());
    row("RegimPanel", R::StaticText, u"Режим"_s, QString());
    row("CmntBunk1LavelPanel", R::Button, u"цемент 1"_s, u"Переход на бункер ЦЕМЕНТ 2"_s);
    row("CmntBunk2LavelPanel", R::Button, u"цемент 2"_s, u"Переход на бункер ЦЕМЕНТ 1"_s);
    row("CementCmpnt1Panel", R::ProgressBar, u"цемент 1"_s, QString());
    row("MotorM4Panel", R::Graphic, u"M4"_s, u"работает"_s);
    row("MotorM1Panel", R::Graphic, u"M1"_s, u"остановлен"_s);
    row("CementHeadPanel", R::StaticText, u"Цемент"_s, QString());
    row("CementWghtHeadPanel", R::StaticText, u"ЦЕМЕНТ"_s, QString());
    row("NameRecipePanel", R::StaticText, u"Загружен рецепт : ПРОБА 1"_s, QString());
    row("TrmnlCementPanel", R::Pane, QString(), QString());
    row("RecipeMemo", R::EditableText, u"Рецепты"_s, u"Работа с РЕЦЕПТАМИ"_s);
    row("ReportMemo", R::EditableText, u"Отчеты"_s, u"Просмотр ОТЧЕТОВ"_s);
    row("MemoJournal", R::EditableText, u"Оперативный журнал"_s, QString());
    row("StatusBar", R::StatusBar, QString(), QString());
}

void Accessibility::componentsDescribed()
{
    QFETCH(QString, component);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QAccessibleInterface *i = iface(component);
    QVERIFY(i);
    QVERIFY(i->isValid());
    QCOMPARE(i->role(), role);
    QCOMPARE(i->text(QAccessible::Name), name);
    QCOMPARE(i->text(QAccessible::Description), description);
}

// All of them, straight from the layout: a button named by what its caption
// says and described by its hint.
void Accessibility::commandPanelsAreButtons()
{
    int buttons = 0;
    for (const layout::Item &item : layout::components()) {
        if (!isCommandPanel(item))
            continue;
        QAccessibleInterface *i = iface(item.name.toString());
        QCOMPARE(i->role(), QAccessible::Button);
        QCOMPARE(i->text(QAccessible::Name), accessibility::spoken(item.captionText));
        QVERIFY2(!i->text(QAccessible::Name).isEmpty(), qPrintable(item.name.toString()));
        QCOMPARE(i->text(QAccessible::Description), item.hintText.toString());
        QCOMPARE(i->state().disabled, !item.enabled);
        ++buttons;
    }
    // Five on each terminal, the common start and stop, the mixer gate's pair.
    QCOMPARE(buttons, 19);
}

// The common start makes the common stop active and the start panels
// inactive; the interfaces say so, and a press is offered only while active.
void Accessibility::panelStateFollowsCore()
{
    QAccessibleInterface *stop = iface(u"StopPanel"_s);
    QAccessibleInterface *start = iface(u"CementStartPanel"_s);
    QVERIFY(stop->state().disabled);
    QVERIFY(!start->state().disabled);
    QVERIFY(!stop->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    QVERIFY(start->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    fixture->click(u"StartingPanel"_s);
    QVERIFY(!stop->state().disabled);
    QVERIFY(start->state().disabled);
    QVERIFY(
        stop->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(!start->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    fixture->click(u"StopPanel"_s);
    QVERIFY(stop->state().disabled);
    QVERIFY(!start->state().disabled);
}

// A client's press is the operator's click: the cement terminal starts, and
// pressing an inactive button does nothing.
void Accessibility::pressingAButtonClicksIt()
{
    QAccessibleInterface *start = iface(u"CementStartPanel"_s);
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(fixture->core().state().Dosing[CementChannel]);
    QVERIFY(fixture->journalText().contains(u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s));

    const QString journal = fixture->journalText();
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(fixture->journalText(), journal);
}

// The weight readout keeps its name while its value follows the scale, and
// each change is announced as the text replaced.
void Accessibility::readoutValueFollowsTicks()
{
    auto *panel = fixture->find<Panel>(u"CementWeightPanel"_s);
    QAccessibleInterface *readout = iface(u"CementWeightPanel"_s);
    const QString atStart = readout->text(QAccessible::Value);
    QCOMPARE(atStart, accessibility::spoken(panel->caption()));
    QVERIFY(readout->textInterface());
    QCOMPARE(
        readout->textInterface()->text(0, readout->textInterface()->characterCount()), atStart);

    fixture->click(u"CementStartPanel"_s);
    fixture->tick(3);
    const QString filling = readout->text(QAccessible::Value);
    QVERIFY2(filling != atStart, qPrintable(filling));
    QCOMPARE(filling, accessibility::spoken(panel->caption()));
    QVERIFY2(filling.contains(u"30"_s), qPrintable(filling));
    QCOMPARE(readout->text(QAccessible::Name), u"ЦЕМЕНТ"_s);
    QCOMPARE(readout->textInterface()->characterCount(), filling.size());

    const auto updates = announcedFor(panel, QAccessible::TextUpdated);
    QCOMPARE(updates.size(), 3u);
    QCOMPARE(updates.front().textRemoved, atStart);
    QCOMPARE(updates.back().textInserted, filling);
    QVERIFY(announcedFor(panel, QAccessible::NameChanged).empty());
}

void Accessibility::modeLineKeepsItsName()
{
    QAccessibleInterface *mode = iface(u"RegimPanel"_s);
    QCOMPARE(mode->text(QAccessible::Value), u"РУЧНОЙ Режим"_s);
    fixture->click(u"StartingPanel"_s);
    QCOMPARE(mode->text(QAccessible::Value), u"Режим ДОЗИРОВАНИЯ"_s);
    QCOMPARE(mode->text(QAccessible::Name), u"Режим"_s);
    const auto updates = announcedFor(fixture->find(u"RegimPanel"_s), QAccessible::TextUpdated);
    QCOMPARE(updates.size(), 1u);
    QCOMPARE(updates.front().textInserted, u"Режим ДОЗИРОВАНИЯ"_s);
}

// Bunker 2 refills a step a tick: its bar's value rises with it.
void Accessibility::levelBarValueFollowsLevel()
{
    auto *bar = fixture->find<Panel>(u"CementCmpnt2Panel"_s);
    QAccessibleInterface *i = iface(u"CementCmpnt2Panel"_s);
    QVERIFY(i->valueInterface());
    QCOMPARE(i->valueInterface()->maximumValue().toInt(), 79);
    QCOMPARE(i->valueInterface()->minimumValue().toInt(), 0);
    fixture->tick();
    const int first = i->valueInterface()->currentValue().toInt();
    QCOMPARE(first, bar->height());
    fixture->tick(2);
    const int later = i->valueInterface()->currentValue().toInt();
    QVERIFY2(later > first, qPrintable(u"%1 then %2"_s.arg(first).arg(later)));
    QCOMPARE(i->text(QAccessible::Value), QString::number(later));
    const auto changes = announcedFor(bar, QAccessible::ValueChanged);
    QVERIFY(!changes.empty());
    QCOMPARE(changes.back().value.toInt(), later);
}

void Accessibility::motorSaysWhetherItRuns()
{
    QAccessibleInterface *motor = iface(u"MotorM1Panel"_s);
    QCOMPARE(motor->childCount(), 0);
    QCOMPARE(motor->text(QAccessible::Description), u"остановлен"_s);
    fixture->click(u"CementStartPanel"_s);
    fixture->tick();
    QCOMPARE(motor->text(QAccessible::Description), u"работает"_s);
    QCOMPARE(motor->text(QAccessible::Name), u"M1"_s);
    QCOMPARE(
        announcedFor(fixture->find(u"MotorM1Panel"_s), QAccessible::DescriptionChanged).size(), 1u);
    fixture->click(u"CementStopPanel"_s);
    fixture->tick();
    QCOMPARE(motor->text(QAccessible::Description), u"остановлен"_s);
}

// The bunker in service is the one whose readout is pressed in.
void Accessibility::selectedBunkerIsChecked()
{
    QAccessibleInterface *one = iface(u"CmntBunk1LavelPanel"_s);
    QAccessibleInterface *two = iface(u"CmntBunk2LavelPanel"_s);
    QVERIFY(one->state().checkable);
    QVERIFY(one->state().checked);
    QVERIFY(!two->state().checked);
    QVERIFY(!one->state().disabled);
    QVERIFY(!one->text(QAccessible::Value).isEmpty());
    two->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!one->state().checked);
    QVERIFY(two->state().checked);
    const auto changes
        = announcedFor(fixture->find(u"CmntBunk2LavelPanel"_s), QAccessible::StateChanged);
    QCOMPARE(changes.size(), 1u);
    QVERIFY(changes.front().changed.checked);
}

// The date and time panels are named by their labels; their values follow
// the clock.
void Accessibility::statusBarPanels()
{
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    QAccessibleInterface *i = iface(u"StatusBar"_s);
    QCOMPARE(i->childCount(), bar->panelCount());
    QAccessibleInterface *date = i->child(4);
    QAccessibleInterface *time = i->child(5);
    QVERIFY(date && time);
    QCOMPARE(date->text(QAccessible::Name), u"Сегодня"_s);
    QCOMPARE(time->text(QAccessible::Name), u"Время"_s);
    QCOMPARE(time->role(), QAccessible::StaticText);
    QCOMPARE(time->parent(), i);
    QCOMPARE(i->indexOfChild(time), 5);
    QCOMPARE(i->child(0)->text(QAccessible::Name), QString());

    fixture->tick();
    const QString first = time->text(QAccessible::Value);
    QVERIFY2(first.contains(u"08"_s) && first.contains(u"01"_s), qPrintable(first));
    fixture->tick();
    QVERIFY(time->text(QAccessible::Value) != first);
    QCOMPARE(time->text(QAccessible::Name), u"Время"_s);
    QCOMPARE(time->textInterface()->text(0, time->textInterface()->characterCount()),
        time->text(QAccessible::Value));
    bool announced = false;
    for (const Announcement &a : announcements())
        announced = announced
            || (a.type == QAccessible::TextUpdated && a.textRemoved == first
                && a.textInserted == time->text(QAccessible::Value));
    QVERIFY(announced);
}

void Accessibility::menuCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("memo");
    QTest::newRow("recipes") << u"RecipeItemMenu"_s << u"Рецепты"_s << u"Работа с РЕЦЕПТАМИ"_s
                             << u"RecipeMemo"_s;
    QTest::newRow("parameters") << u"ParamItemMenu"_s << u"Параметры"_s << u"Работа с ПАРАМЕТРАМИ"_s
                                << u"ParamMemo"_s;
    QTest::newRow("reports") << u"ReportItemMenu"_s << u"Отчеты"_s << u"Просмотр ОТЧЕТОВ"_s
                             << u"ReportMemo"_s;
    QTest::newRow("exit") << u"ExitItemMenu"_s << u"Выход"_s << u"Окончание работы с программой"_s
                          << QString();
}

// Found through the menu bar as a client finds them; pressing one runs it.
void Accessibility::menuCommands()
{
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, memo);
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(fixture->window().menuBar());
    QVERIFY(bar);
    QAccessibleInterface *command = nullptr;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *child = bar->child(i);
        QVERIFY(child);
        if (child->text(QAccessible::Name) == name)
            command = child;
    }
    if (!command)
        QFAIL(qPrintable(u"no menu command is named "_s + name));
    QCOMPARE(command->role(), QAccessible::MenuItem);
    QCOMPARE(command->object(), fixture->find<QAction>(item));
    QCOMPARE(command->text(QAccessible::Description), description);
    QCOMPARE(command->parent(), bar);
    QCOMPARE(bar->indexOfChild(command),
        fixture->window().menuBar()->actions().indexOf(fixture->find<QAction>(item)));
    if (memo.isEmpty())
        return; // pressing it would close the window
    QVERIFY(!fixture->find(memo)->isVisibleTo(&fixture->window()));
    command->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(fixture->find(memo)->isVisibleTo(&fixture->window()));
}

// From the main window down, a client finds every command panel by its name
// and hint. Four buttons say "ПУСК": the three terminals' start panels and
// the weighing conveyor's; their descriptions tell them apart.
void Accessibility::treeReachesCommandPanels()
{
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    const std::vector<QAccessibleInterface *> tree
        = walk(QAccessible::queryAccessibleInterface(&fixture->window()));
    for (const layout::Item &item : layout::components()) {
        if (!isCommandPanel(item))
            continue;
        const QString name = accessibility::spoken(item.captionText);
        const QString hint = item.hintText.toString();
        bool found = false;
        for (QAccessibleInterface *i : tree)
            found = found
                || (i->role() == QAccessible::Button && i->text(QAccessible::Name) == name
                    && i->text(QAccessible::Description) == hint
                    && i->object() == fixture->find(item.name.toString()));
        QVERIFY2(found, qPrintable(item.name.toString()));
    }
    QStringList starts;
    QSet<QString> descriptions;
    for (QAccessibleInterface *i : tree)
        if (i->role() == QAccessible::Button && i->text(QAccessible::Name) == u"ПУСК") {
            starts.append(i->object()->objectName());
            descriptions.insert(i->text(QAccessible::Description));
        }
    starts.sort();
    QCOMPARE(starts,
        QStringList({u"CementStartPanel"_s, u"InertStartPanel"_s, u"WaterStartPanel"_s,
            u"WeightTrnsprtStartPanel"_s}));
    QCOMPARE(descriptions.size(), starts.size());
}

QTEST_MAIN(Accessibility)
#include "tst_accessibility.moc"
