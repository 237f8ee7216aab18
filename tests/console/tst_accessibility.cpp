// What a screen reader or a UI automation client finds in the console window:
// every command panel a button named by its caption and described by its
// hint, readouts named after what they read with the number as their value,
// the motors, level bars, memos, status bar panels and menu commands; states
// and values that follow the core; and the tree from the main window down to
// the command panels. The announcements of changes are caught on their way
// to Qt, which delivers none while no assistive technology runs.
// Over 500 lines: one program for every kind of widget a client meets, so that
// the tree, the keyboard and the announcements are tested on one window the
// way a client meets them together.
#include "windowtest.h"

#include "access/accessibility.h"
#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::WindowFixture;

Q_DECLARE_METATYPE(QAccessible::Role)
Q_DECLARE_METATYPE(Qt::Key)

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
    void panelAskedForBeforeItIsNamed();
    void windowNamedByItsTitle();
    void memoCloseAction_data();
    void memoCloseAction();
    void memoTextThroughItsInterface();
    void journalLinesThroughItsInterface();
    void journalScrolledToALine();
    void tabGoesThroughControlsInReadingOrder();
    void keysPressTheFocusedPanel_data();
    void keysPressTheFocusedPanel();
    void disabledPanelRefusesKeys();
    void focusMarkShowsOnlyAfterAKey();
    void mouseLeavesNoFocusMark();
    void tabLeavesMemos_data();
    void tabLeavesMemos();
    void escapeClosesFocusedMemo_data();
    void escapeClosesFocusedMemo();
    void manualDoseAndBatchByKeyboard();

private:
    // The window on the screen and active, so that keys reach it.
    [[nodiscard]] bool showActive()
    {
        if (!fixture->showWholeDiagram())
            return false;
        fixture->window().activateWindow();
        return QTest::qWaitForWindowActive(&fixture->window());
    }
    static QString focused()
    {
        const QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    }
    // Tab until the focus is on `name`, as an operator would; false if it
    // never gets there.
    [[nodiscard]] static bool tabTo(const QString &name)
    {
        for (int i = 0; i < 40 && focused() != name; ++i)
            key(Qt::Key_Tab);
        return focused() == name;
    }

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
    // A readout's description says its name and what it shows; %1 stands
    // for a level as the locale writes it.
    row("CementWeightPanel", R::StaticText, u"ЦЕМЕНТ"_s, u"ЦЕМЕНТ: 0 кГ"_s);
    row("WaterWeightPanel", R::StaticText, u"ВОДА, ДОБАВКИ"_s, u"ВОДА, ДОБАВКИ: 0 кГ"_s);
    row("WeightTrnsprtPanel", R::StaticText, u"Транспортер весов"_s, u"Транспортер весов: 0 кГ"_s);
    row("CementPlumpPanel", R::StaticText, u"Цемент, Отвесов"_s, u"Цемент, Отвесов: 0"_s);
    row("WaterPlumpPanel", R::StaticText, u"Вода / Добавки, Отвесов"_s,
        u"Вода / Добавки, Отвесов: 0"_s);
    row("InertPlumpPanel", R::StaticText, u"Щебень / Песок, Отвесов"_s,
        u"Щебень / Песок, Отвесов: 0"_s);
    row("PlumpSumPanel", R::StaticText, u"Отгружено замесов"_s, u"Отгружено замесов: 0"_s);
    row("SumPlumpPanel", R::StaticText, u"Загружено отвесов"_s, u"Загружено отвесов: 0"_s);
    row("RegimPanel", R::StaticText, u"Режим"_s, u"РУЧНОЙ Режим"_s);
    row("CmntBunk1LavelPanel", R::Button, u"цемент 1"_s,
        u"цемент 1: %1. Переход на бункер ЦЕМЕНТ 2"_s);
    row("CmntBunk2LavelPanel", R::Button, u"цемент 2"_s,
        u"цемент 2: %1. Переход на бункер ЦЕМЕНТ 1"_s);
    row("CementCmpnt1Panel", R::ProgressBar, u"цемент 1"_s, QString());
    row("MotorM4Panel", R::Graphic, u"M4"_s, u"работает"_s);
    row("MotorM1Panel", R::Graphic, u"M1"_s, u"остановлен"_s);
    row("CementHeadPanel", R::StaticText, u"Цемент"_s, QString());
    row("CementWghtHeadPanel", R::StaticText, u"ЦЕМЕНТ"_s, QString());
    row("NameRecipePanel", R::StaticText, u"Загружен рецепт : ПРОБА 1"_s, QString());
    row("DosatorPanel", R::Grouping, u"Панель управления"_s, QString());
    row("TrmnlCementPanel", R::Grouping, u"Цемент"_s, QString());
    row("TrmnlWaterPanel", R::Grouping, u"Вода / Добавки"_s, QString());
    row("TrmnlInertPanel", R::Grouping, u"Щебень / Песок"_s, QString());
    row("MixerBoltPanel", R::Grouping, u"Задвижка смесителя"_s, QString());
    row("CementBoltPanel", R::Grouping, u"Задвижка Цемента"_s, QString());
    row("WeighTrmnlTrnsprtPanel", R::Grouping, u"Транспортер весов"_s, QString());
    row("CementBunkPanel", R::Pane, QString(), QString());
    row("RecipeMemo", R::EditableText, u"Рецепты"_s, u"Работа с РЕЦЕПТАМИ"_s);
    row("ReportMemo", R::EditableText, u"Отчеты"_s, u"Просмотр ОТЧЕТОВ"_s);
    row("MemoJournal", R::EditableText, u"Оперативный журнал"_s, QString());
    row("StatusBar", R::StatusBar, u"Строка состояния"_s, u"Сегодня: 07.07.07, Время: 20:15:00"_s);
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
    if (description.contains(u"%1"))
        description
            = description.arg(accessibility::spoken(fixture->find<Panel>(component)->caption()));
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
        QVERIFY2(i->actionInterface(), qPrintable(item.name.toString()));
        QVERIFY(i->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        ++buttons;
    }
    // Every command panel of the core's list that carries a command: five on
    // each terminal, the common start and stop, the mixer gate's pair.
    const auto commands = std::ranges::count_if(componentList, [](const ListedComponent &c) {
        return c.properties == carries::CommandPanel && c.input == Input::Click;
    });
    QCOMPARE(buttons, int(commands));
}

// The common start makes the common stop active and the start panels
// inactive; the interfaces say so. The press stays on offer either way: an
// inactive button refuses it.
void Accessibility::panelStateFollowsCore()
{
    QAccessibleInterface *stop = iface(u"StopPanel"_s);
    QAccessibleInterface *start = iface(u"CementStartPanel"_s);
    const QString &press = QAccessibleActionInterface::pressAction();
    QVERIFY(stop->state().disabled);
    QVERIFY(!start->state().disabled);
    QVERIFY(stop->actionInterface()->actionNames().contains(press));
    QVERIFY(start->actionInterface()->actionNames().contains(press));
    const QString journal = fixture->journalText();
    stop->actionInterface()->doAction(press);
    QCOMPARE(fixture->journalText(), journal);
    QVERIFY(!fixture->core().state().AutoRegim);

    fixture->click(u"StartingPanel"_s);
    QVERIFY(!stop->state().disabled);
    QVERIFY(start->state().disabled);
    QVERIFY(stop->actionInterface()->actionNames().contains(press));
    QVERIFY(start->actionInterface()->actionNames().contains(press));

    stop->actionInterface()->doAction(press);
    QVERIFY(!fixture->core().state().AutoRegim);
    QVERIFY(fixture->journalText().contains(u"Нажата кнопка ОБЩИЙ СТОП !"_s));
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
    // What a screen reader speaks: the name and the weight.
    QCOMPARE(readout->text(QAccessible::Description), u"ЦЕМЕНТ: "_s + filling);
    QCOMPARE(announcedFor(panel, QAccessible::DescriptionChanged).size(), 3u);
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
    QCOMPARE(mode->text(QAccessible::Description), u"Режим ДОЗИРОВАНИЯ"_s);
    QCOMPARE(
        announcedFor(fixture->find(u"RegimPanel"_s), QAccessible::DescriptionChanged).size(), 1u);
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
    QAccessibleInterface *i = iface(u"StatusBar"_s);
    // The four panels that stay empty are no objects of their own.
    QCOMPARE(i->childCount(), 2);
    QAccessibleInterface *date = i->child(0);
    QAccessibleInterface *time = i->child(1);
    QVERIFY(date && time);
    QVERIFY(!i->child(2));
    QCOMPARE(date->text(QAccessible::Name), u"Сегодня"_s);
    QCOMPARE(time->text(QAccessible::Name), u"Время"_s);
    QCOMPARE(time->role(), QAccessible::StaticText);
    QCOMPARE(time->parent(), i);
    QCOMPARE(i->indexOfChild(time), 1);

    fixture->tick();
    const QString first = time->text(QAccessible::Value);
    QVERIFY2(first.contains(u"08"_s) && first.contains(u"01"_s), qPrintable(first));
    fixture->tick();
    QVERIFY(time->text(QAccessible::Value) != first);
    QCOMPARE(time->text(QAccessible::Name), u"Время"_s);
    QCOMPARE(time->textInterface()->text(0, time->textInterface()->characterCount()),
        time->text(QAccessible::Value));
    QCOMPARE(time->text(QAccessible::Description), u"Время: "_s + time->text(QAccessible::Value));
    QVERIFY(i->text(QAccessible::Description).endsWith(time->text(QAccessible::Description)));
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

// Qt may ask for a panel's interface while the panel is still being built,
// before it has its name (a widget built disabled announces that at once).
// The interface it gets then is the console's, and it knows the panel once
// the panel is named.
void Accessibility::panelAskedForBeforeItIsNamed()
{
    Panel panel;
    panel.setEnabled(false);
    QAccessibleInterface *early = QAccessible::queryAccessibleInterface(&panel);
    panel.setObjectName(u"StopPanel"_s);
    panel.setCaption(u"ОБЩИЙ  С Т О П"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(&panel), early);
    QCOMPARE(early->role(), QAccessible::Button);
    QCOMPARE(early->text(QAccessible::Name), u"ОБЩИЙ СТОП"_s);
    QCOMPARE(early->text(QAccessible::Description), u"Прервать Дозирование"_s);
    QVERIFY(early->state().disabled);
    QVERIFY(early->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

void Accessibility::windowNamedByItsTitle()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&fixture->window());
    QCOMPARE(window->text(QAccessible::Name), u"= РаствороБетонный  узел ="_s);
    // The title bar still shows the title as laid out.
    QCOMPARE(fixture->window().windowTitle(), QString(77, u' ') + u"= РаствороБетонный  узел ="_s);
}

void Accessibility::memoCloseAction_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    QTest::newRow("recipes") << u"RecipeItemMenu"_s << u"RecipeMemo"_s;
    QTest::newRow("parameters") << u"ParamItemMenu"_s << u"ParamMemo"_s;
    QTest::newRow("reports") << u"ReportItemMenu"_s << u"ReportMemo"_s;
}

// An information memo closes through its interface as by its double-click;
// the journal offers no close.
void Accessibility::memoCloseAction()
{
    QFETCH(QString, item);
    QFETCH(QString, memo);
    const QString close = u"Close"_s;
    QAccessibleInterface *journal = iface(u"MemoJournal"_s);
    QVERIFY(!journal->actionInterface()->actionNames().contains(close));

    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    QVERIFY(fixture->window().click(item));
    QWidget *shown = fixture->find(memo);
    QVERIFY(shown->isVisible());
    QAccessibleInterface *i = iface(memo);
    QVERIFY(i->actionInterface()->actionNames().contains(close));
    QCOMPARE(i->actionInterface()->localizedActionName(close), u"Закрыть"_s);
    i->actionInterface()->doAction(close);
    QVERIFY(!shown->isVisible());
    QVERIFY(i->state().invisible);
    QCOMPARE(fixture->journalText(), QString()); // no journal line, as the double-click
}

// A client reads the journal and an information memo as text, line breaks
// included, and edits a memo as the operator would type.
void Accessibility::memoTextThroughItsInterface()
{
    fixture->click(u"StartingPanel"_s);
    QAccessibleInterface *journal = iface(u"MemoJournal"_s);
    QAccessibleTextInterface *text = journal->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), fixture->journalText().size());
    QCOMPARE(text->text(0, text->characterCount()), fixture->journalText());
    QVERIFY(text->text(0, -1).contains(u"Нажата кнопка ОБЩИЙ ПУСК.\n"_s));
    QCOMPARE(journal->childCount(), 0);
    QVERIFY(journal->state().multiLine);
    QVERIFY(journal->state().editable);

    auto *recipe = fixture->find<Memo>(u"RecipeMemo"_s);
    QAccessibleInterface *memo = iface(u"RecipeMemo"_s);
    QVERIFY(memo->editableTextInterface());
    memo->editableTextInterface()->insertText(0, u"ПРОБА "_s);
    QVERIFY(recipe->toPlainText().startsWith(u"ПРОБА          = Функция меню"_s));
    QCOMPARE(memo->textInterface()->text(0, 5), u"ПРОБА"_s);
}

// The journal keeps several lines in one paragraph of its text; a client
// reads the same text and the same lines as the memo shows, line breaks as
// '\n', wherever the paragraphs end.
void Accessibility::journalLinesThroughItsInterface()
{
    auto *memo = fixture->find<Memo>(u"MemoJournal"_s);
    QStringList lines;
    for (int i = 0; i < 2 * Memo::LinesPerParagraph + 2; ++i) {
        lines.append(u"08:00:%1: Нажата кнопка ТАРА ЦЕМЕНТ."_s.arg(i, 2, 10, QChar(u'0')));
        memo->appendLine(lines.last());
    }
    const QString all = lines.join(u'\n');
    QAccessibleTextInterface *text = iface(u"MemoJournal"_s)->textInterface();
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, -1), all);
    int start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line with its line break, the last without.
        const QString line = i + 1 < lines.size() ? lines[i] + u'\n' : lines[i];
        const auto end = start + static_cast<int>(line.size());
        for (const int offset : {start, end - 1}) {
            int lineStart = -1;
            int lineEnd = -1;
            QCOMPARE(
                text->textAtOffset(offset, QAccessible::LineBoundary, &lineStart, &lineEnd), line);
            QCOMPARE(lineStart, start);
            QCOMPARE(lineEnd, end);
        }
        start = end;
    }
}

// A client asks for a line in the middle of a paragraph of the journal: that
// line comes to the top.
void Accessibility::journalScrolledToALine()
{
    fixture->window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture->window()));
    auto *memo = fixture->find<Memo>(u"MemoJournal"_s);
    const int n = Memo::LinesPerParagraph;
    QStringList lines;
    for (int i = 0; i < std::max(3 * n, 30); ++i) { // more than the memo shows
        lines.append(u"08:00:%1: Нажата кнопка ТАРА ЦЕМЕНТ."_s.arg(i, 2, 10, QChar(u'0')));
        memo->appendLine(lines.last());
    }
    QCoreApplication::processEvents();
    const int wanted = n + n / 2 + 1;
    const auto offset = static_cast<int>(lines.first(wanted).join(u'\n').size() + 1 + 3);
    iface(u"MemoJournal"_s)->textInterface()->scrollToSubstring(offset, offset + 1);
    QCoreApplication::processEvents();
    const QTextCursor top = memo->cursorForPosition(QPoint(8, memo->fontMetrics().height() / 2));
    QCOMPARE(memo->toPlainText().left(top.position()).count(u'\n'), wanted);
}

// From the diagram, which holds the focus when the window opens, Tab goes
// through the active command panels in reading order, the bunker readouts
// and the journal, and round again; Shift+Tab goes back.
void Accessibility::tabGoesThroughControlsInReadingOrder()
{
    QVERIFY(showActive());
    QCOMPARE(focused(), u"ClientScrollArea"_s);
    // The layout's keyboard order, passing over what is inactive at start,
    // and round again.
    QStringList order;
    for (const QStringView name : layout::keyboardOrder())
        if (const layout::Item *item = layout::find(name); item->enabled && item->visible)
            order.append(name.toString());
    order.append(order.first());
    QStringList forward;
    for (qsizetype i = 0; i < order.size(); ++i) {
        key(Qt::Key_Tab);
        forward.append(focused());
    }
    QCOMPARE(forward, order);
    QStringList back;
    for (qsizetype i = 0; i < order.size() - 1; ++i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        back.append(focused());
    }
    QStringList reversed(order.rbegin() + 1, order.rend());
    QCOMPARE(back, reversed);

    // In the automatic cycle the common stop is the only active command of
    // the dosing panel.
    fixture->click(u"StartingPanel"_s);
    QVERIFY(tabTo(u"MemoJournal"_s));
    key(Qt::Key_Tab);
    QCOMPARE(focused(), u"StopPanel"_s);
}

void Accessibility::keysPressTheFocusedPanel_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("space") << Qt::Key_Space << Qt::KeyboardModifiers();
    QTest::newRow("return") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("keypad enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void Accessibility::keysPressTheFocusedPanel()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(showActive());
    QVERIFY(tabTo(u"StartingPanel"_s));
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QVERIFY(fixture->core().state().AutoRegim);
    QVERIFY(fixture->journalText().contains(u"Нажата кнопка ОБЩИЙ ПУСК."_s));
    // The pressed panel is inactive now; the focus went on to the next
    // active one.
    QCOMPARE(focused(), u"StopPanel"_s);

    // The same key on the common stop ends the cycle; the key held down
    // (repeated by the keyboard) presses nothing more.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QVERIFY(!fixture->core().state().AutoRegim);
    const QString once = fixture->journalText();
    QVERIFY(once.contains(u"Нажата кнопка ОБЩИЙ СТОП !"_s));
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
    QApplication::sendEvent(fixture->find(u"StartingPanel"_s), &repeat);
    QCOMPARE(fixture->journalText(), once);
    QVERIFY(!fixture->core().state().AutoRegim);
}

// A disabled panel takes no keys, as it takes no clicks.
void Accessibility::disabledPanelRefusesKeys()
{
    QVERIFY(showActive());
    auto *stop = fixture->find<Panel>(u"StopPanel"_s);
    QVERIFY(!stop->isEnabled());
    stop->setFocus(Qt::TabFocusReason);
    QVERIFY(!stop->hasFocus());
    QTest::keyClick(stop, Qt::Key_Space);
    QTest::keyClick(stop, Qt::Key_Return);
    QCOMPARE(fixture->journalText(), QString());
}

// The focus mark: none on the first frame or after clicks; once Tab has
// put the focus on a panel, a dotted ring inside its bevels, under the
// caption (every pixel the caption draws in full stays), and gone again when
// the focus moves on.
void Accessibility::focusMarkShowsOnlyAfterAKey()
{
    QVERIFY(showActive());
    auto *panel = fixture->find<Panel>(u"StartingPanel"_s);
    const QImage unfocused = panel->grab().toImage();
    fixture->click(u"CementStartPanel"_s);
    fixture->click(u"CementStopPanel"_s);
    QVERIFY(!qobject_cast<Panel *>(QApplication::focusWidget()));
    QCOMPARE(panel->grab().toImage(), unfocused);

    QVERIFY(tabTo(u"StartingPanel"_s));
    const QImage marked = panel->grab().toImage();
    QCOMPARE(marked.size(), unfocused.size());
    const QRect inside = panel->clientRect();
    const QRgb background = rbu::test::rgb(panel->color());
    const QRgb ink = rbu::test::rgb(panel->fontColor());
    int dots = 0;
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            if (unfocused.pixel(x, y) == ink)
                QCOMPARE(marked.pixel(x, y), ink);
            if (marked.pixel(x, y) == unfocused.pixel(x, y))
                continue;
            const bool onRing = inside.contains(x, y)
                && (x == inside.left() || x == inside.right() || y == inside.top()
                    || y == inside.bottom());
            QVERIFY2(onRing, qPrintable(u"changed at %1,%2"_s.arg(x).arg(y)));
            if (unfocused.pixel(x, y) == background)
                ++dots;
        }
    }
    // Every other pixel of the ring, less what the caption covers.
    QVERIFY2(dots > inside.width(), qPrintable(QString::number(dots)));

    key(Qt::Key_Tab);
    QCOMPARE(panel->grab().toImage(), unfocused);
}

// An information memo clicked into takes the focus; closed by its
// double-click, it leaves the focus to the journal, never to a panel.
void Accessibility::mouseLeavesNoFocusMark()
{
    QVERIFY(showActive());
    fixture->clickMenu(u"ReportItemMenu"_s);
    auto *memo = fixture->find<Memo>(u"ReportMemo"_s);
    QVERIFY(memo->isVisible());
    const QPoint onMemo = fixture->centreOf(u"ReportMemo"_s);
    fixture->clickAt(onMemo);
    QVERIFY(memo->hasFocus());
    fixture->doubleClickAt(onMemo);
    QVERIFY(!memo->isVisible());
    QVERIFY(!qobject_cast<Panel *>(QApplication::focusWidget()));
}

void Accessibility::tabLeavesMemos_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("item");
    QTest::newRow("journal") << u"MemoJournal"_s << QString();
    QTest::newRow("recipes") << u"RecipeMemo"_s << u"RecipeItemMenu"_s;
    QTest::newRow("reports") << u"ReportMemo"_s << u"ReportItemMenu"_s;
}

// Tab moves on from a memo instead of typing a tab into it.
void Accessibility::tabLeavesMemos()
{
    QFETCH(QString, memo);
    QFETCH(QString, item);
    QVERIFY(showActive());
    if (!item.isEmpty())
        QVERIFY(fixture->window().click(item));
    auto *box = fixture->find<Memo>(memo);
    const QString text = box->toPlainText();
    QVERIFY(tabTo(memo));
    key(Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QCOMPARE(box->toPlainText(), text);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->toPlainText(), text);
}

void Accessibility::escapeClosesFocusedMemo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    QTest::newRow("recipes") << u"RecipeItemMenu"_s << u"RecipeMemo"_s;
    QTest::newRow("parameters") << u"ParamItemMenu"_s << u"ParamMemo"_s;
    QTest::newRow("reports") << u"ReportItemMenu"_s << u"ReportMemo"_s;
}

// Escape closes the memo that has the focus, and only that one; the
// journal stays whatever Escape does.
void Accessibility::escapeClosesFocusedMemo()
{
    QFETCH(QString, item);
    QFETCH(QString, memo);
    QVERIFY(showActive());
    for (const QString &menu : {u"RecipeItemMenu"_s, u"ParamItemMenu"_s, u"ReportItemMenu"_s})
        QVERIFY(fixture->window().click(menu));
    QVERIFY(tabTo(memo));
    key(Qt::Key_Escape);
    for (const QString &other : {u"RecipeMemo"_s, u"ParamMemo"_s, u"ReportMemo"_s})
        QCOMPARE(fixture->find(other)->isVisible(), other != memo);
    QVERIFY(!qobject_cast<Panel *>(QApplication::focusWidget()));

    QVERIFY(tabTo(u"MemoJournal"_s));
    key(Qt::Key_Escape);
    QVERIFY(fixture->find(u"MemoJournal"_s)->isVisible());
    QVERIFY(fixture->find(u"MemoJournal"_s)->hasFocus());
}

// The whole console without a mouse: a manual cement dose (start, stop,
// open and close the gate) and an automatic batch started and stopped.
void Accessibility::manualDoseAndBatchByKeyboard()
{
    QVERIFY(showActive());
    const auto press = [](const QString &name) {
        if (!tabTo(name))
            return false;
        key(Qt::Key_Space);
        return true;
    };
    QVERIFY(press(u"CementStartPanel"_s));
    QVERIFY(fixture->core().state().Dosing[CementChannel]);
    fixture->tick(3);
    QVERIFY(press(u"CementStopPanel"_s));
    QVERIFY(!fixture->core().state().Dosing[CementChannel]);
    QVERIFY(press(u"CementBoltInPanel"_s));
    fixture->tick(2);
    QVERIFY(press(u"CementBoltOutPanel"_s));
    for (const QString &line :
        {u"Вкл. терминал ЦЕМЕНТ (руч.режим)"_s, u"Откл. терминал ЦЕМЕНТ (руч.режим)"_s})
        QVERIFY2(fixture->journalText().contains(line), qPrintable(line));
    QVERIFY(fixture->find(u"CementBoltInPanel"_s)->isEnabled());

    QVERIFY(press(u"StartingPanel"_s));
    QVERIFY(fixture->core().state().AutoRegim);
    fixture->tick(5);
    QVERIFY(press(u"StopPanel"_s));
    QVERIFY(!fixture->core().state().AutoRegim);
    QVERIFY(fixture->journalText().contains(u"Нажата кнопка ОБЩИЙ СТОП !"_s));
}

QTEST_MAIN(Accessibility)
#include "tst_accessibility.moc"
