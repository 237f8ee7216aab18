// The window's layout table. It is one file of over 500 lines on purpose: it
// is a table, one row per component of the window with the builders the rows
// are written with and the compile-time checks that hold them against the
// core's list. A row is read beside its parent and siblings, and the checks
// need the whole table in one constant; split, a change would again mean
// hunting through files.
#include "window/layout.h"

namespace rbu::console::layout
{

namespace
{

using enum Color;
using enum Bevel;
using enum PictureFile;
using enum Component;

// The base of every builder: a row of the given kind, name, parent and bounds, with every other
// field at Item's defaults. The builders below return the Item by value, and the setters chained
// after them (.noOuter(), .color() and the like) refine it, so each row of the table is written as
// one constexpr expression.
constexpr Item make(Kind kind, QStringView name, QStringView parent, int l, int t, int w, int h)
{
    Item i;
    i.kind = kind;
    i.name = name;
    i.parent = parent;
    i.left = l;
    i.top = t;
    i.width = w;
    i.height = h;
    return i;
}

// One of the core's components: its name from the core's list.
constexpr Item make(Kind kind, Component c, QStringView parent, int l, int t, int w, int h)
{
    // Taking the name from the core's list keeps the row's spelling and the core's the same. The
    // enumerator stored in i.component is what withCoreStart reads start values by and what
    // laysOutEveryCoreComponent compares. A core component written with a string name instead
    // would keep no component and fail that check.
    Item i = make(kind, listed(c).name, parent, l, t, w, h);
    i.component = c;
    return i;
}

// The builders below take a name for the window's own components, or the
// enumerator of one of the core's.
template <typename Name>
constexpr Item panel(Name name, QStringView parent, int l, int t, int w, int h)
{
    // Name picks the make overload. A QStringView gives one of the window's own rows, with no
    // component, which withCoreStart leaves as written. A Component gives a row that takes the
    // core's start values.
    return make(Kind::Panel, name, parent, l, t, w, h);
}
// A panel aligned in its parent: .alTop(h), .alBottom(h) or .alClient().
template <typename Name> constexpr Item panel(Name name, QStringView parent)
{
    // The bounds are left at zero; every call of it in this file is followed by .alTop or
    // .alBottom.
    return make(Kind::Panel, name, parent, 0, 0, 0, 0);
}
template <typename Name>
constexpr Item image(Name name, QStringView parent, int l, int t, int w, int h)
{
    // The open and closed bolt images of a vessel share one place, e.g. both at (33, 93) in
    // Macadam1Panel. What each shows comes from the core's start values and display changes for
    // those components.
    return make(Kind::Image, name, parent, l, t, w, h);
}
template <typename Name>
constexpr Item memo(Name name, QStringView parent, int l, int t, int w, int h)
{
    // A memo takes its text by .text() from a MemoLine array. A core memo also takes
    // Event::DblClick from withCoreStart when the core's list gives it Input::DblClick, and
    // bindEvents then connects its double-click and its close request.
    return make(Kind::Memo, name, parent, l, t, w, h);
}

// A name plate: no outer bevel, white bold letters on the desktop colour.
template <typename Name>
constexpr Item plate(Name name, QStringView parent, int l, int t, int w, int h)
{
    // A plate named by a Component gets no caption here (CementWghtHeadPanel below). withCoreStart
    // gives it the core's start caption when that component carries Property::Caption, and
    // likewise replaces the colour and font colour set here if it carries those.
    return panel(name, parent, l, t, w, h)
        .noOuter()
        .color(clBackground)
        .font(12, clWhite)
        .as(Role::Caption);
}
constexpr Item plate(
    QStringView name, QStringView parent, int l, int t, int w, int h, QStringView caption)
{
    // Only for the window's own plates: the caption is fixed, since no core component stands
    // behind them.
    return plate(name, parent, l, t, w, h).caption(caption);
}

// A readout of a number the console writes: white ground, the window font.
constexpr Item readout(Component c, QStringView parent, int l, int t, int w, int h)
{
    // Always a core component, so withCoreStart may replace the colour and the font colour. The
    // 10-pixel size stays, because withCoreStart keeps the row's pixels and takes only the core's
    // colour: Font{10, clNavy} with a start font colour X becomes Font{10, X}.
    return panel(c, parent, l, t, w, h).color(clCaptionText).font(10, clNavy).as(Role::Readout);
}

// A bunker's level bar: its top and height show the level.
constexpr Item levelBar(Component c, QStringView parent, int width)
{
    // Top and height start at zero. withCoreStart puts in the core's start top and height when the
    // component carries Top and Height, and showComponent later moves the bar with setGeometry,
    // keeping its left and width. The width is per bunker: 73 and 67 in the table.
    return panel(c, parent, 0, 0, width, 0).noOuter().color(clMoneyGreen).as(Role::LevelBar);
}

// The parts of a motor symbol. The panel's own caption lies under the circle.
constexpr Item motorPanel(QStringView name, QStringView parent, int l, int t, int w, int h)
{
    // Every motor panel gets the covered caption "MotorM1Panel", whatever its own name; the
    // circle, laid over the whole panel by alClient, lies over it.
    return panel(name, parent, l, t, w, h)
        .noOuter()
        .color(clBackground)
        .coveredCaption(u"MotorM1Panel")
        .as(Role::Motor);
}
constexpr Item motorCircle(Component c, QStringView parent)
{
    // alClient gives the circle the whole motor panel (37 by 37, or 36 wide). The pen is fixed
    // red, while the brush colour comes from the core's list if the shape carries BrushColor, and
    // showComponent sets it again with setBrushColor.
    return make(Kind::Shape, c, parent, 0, 0, 0, 0).alClient().circle().pen(clRed);
}
constexpr Item motorBase(Component c, QStringView parent)
{
    // A 32 by 3 bar at (2, 33): in a 37-pixel-high panel it runs down to y 36, along the bottom of
    // the circle.
    return make(Kind::Shape, c, parent, 2, 33, 32, 3).pen(clRed);
}
constexpr Item motorLabel(QStringView name, QStringView parent, QStringView caption)
{
    // The motor's number, an 18 by 13 label at (10, 11) inside the circle. It is not a core
    // component, so withCoreStart and the core's display state leave it as written.
    return make(Kind::Label, name, parent, 10, 11, 18, 13)
        .color(clBackground)
        .font(12, clWhite)
        .caption(caption);
}

constexpr Item menuItem(QStringView name, QStringView caption, int tag, QStringView hint)
{
    // Menu items hang from MainMenu and need no bounds. onClick sets Event::Click, which
    // clicksOnlyWhereTheCoreHasHandlers accepts only when the name is one of the core's
    // menuItemNames. bindEvents connects it to QAction::triggered through clickHandler. The tag is
    // carried as given: 10, 20, 30 and 90 in the table.
    return make(Kind::MenuItem, name, u"MainMenu", 0, 0, 0, 0)
        .caption(caption)
        .withTag(tag)
        .hint(hint)
        .onClick();
}

// What a component of the core's shows when the window first opens, and the
// event it takes, as the core's list has them; only the properties its kind
// carries come from there, the rest is the row's look.
constexpr Item withCoreStart(Item i)
{
    // Window-only rows have no component and keep every field as written.
    if (!i.component)
        return i;
    // Each property is copied only when the component's kind carries it. A start value for a
    // property the kind lacks is never read, so the row's own look stays there.
    const ListedComponent &c = listed(*i.component);
    const StartValues &start = c.start;
    const auto carries = [&c](Property p) { return hasProperty(c.id, p); };
    if (carries(Property::Caption))
        i.captionText = start.caption;
    if (carries(Property::Enabled))
        i.enabled = start.enabled;
    if (carries(Property::BevelInner))
        i.bevelInner = start.bevelInner;
    if (carries(Property::Visible))
        i.visible = start.visible;
    if (carries(Property::Color))
        i.background = start.color;
    // The pixel size is the row's, or Font{}'s default if the row set no font; only the colour is
    // the core's.
    if (carries(Property::FontColor))
        i.fontSpec = Font{i.fontSpec.value_or(Font{}).pixels, start.fontColor};
    if (carries(Property::BrushColor))
        i.brushColor = start.brushColor;
    if (carries(Property::Top))
        i.top = start.top;
    if (carries(Property::Height))
        i.height = start.height;
    // Only Click and DblClick set an event. Any other input leaves the row's event as it was.
    if (c.input == Input::Click)
        i.event = Event::Click;
    else if (c.input == Input::DblClick)
        i.event = Event::DblClick;
    return i;
}

// Run once over the whole joined table, at compile time: the array is taken by value, each row is
// rewritten, and the copy is returned as the table.
template <std::size_t N> constexpr std::array<Item, N> withCoreStarts(std::array<Item, N> items)
{
    for (Item &i : items)
        i = withCoreStart(i);
    return items;
}

// Each memo line is written as its count of leading blanks, then the text. The second line of every
// memo is this rule.
constexpr QStringView Rule
    = u"----------------------------------------------------------------------------------------";
// The build fails if a dash is added to or dropped from the rule.
static_assert(Rule.size() == 88);

// Each row is {blanks, text}. Each memo's second row is Rule with no blanks, and its last row has
// no blanks and no text.
constexpr MemoLine recipeLines[] = {
    {9, u"= Функция меню работы со списком рецептов ="},
    {0, Rule},
    {10, u"Функция выводит список рецептов и позволяет :"},
    {12, u"1. Добовлять новые рецепты ."},
    {12, u"2. Корректировать рецепты."},
    {12, u"3. Удалять рецепты ."},
    {12, u"4.Загружать рецепты в дозатор."},
    {0, u""},
};

// Its first row has no leading blanks, where the other two memos' first rows have 9.
constexpr MemoLine paramLines[] = {
    {0, u"= Функция меню корректировки параметров дозатора ="},
    {0, Rule},
    {1, u"Функция выводит список параметров дозатора и позволяет :"},
    {12, u"1. Просмотреть параметры дозатора ."},
    {12, u"2. Изменять параметры."},
    {0, u""},
};

// Its third and fourth rows are one sentence broken over two lines, the second indented 25 blanks.
constexpr MemoLine reportLines[] = {
    {9, u"= Функция меню вывода отчетов на экран дисплея ="},
    {0, Rule},
    {0, u"Функция позволяет установить период просмотра отчетов и"},
    {25, u"выводит их на экран дисплея."},
    {7, u"Список отчетов :"},
    {12, u"1. Оперативный журнал ."},
    {12, u"2. Журнал аварий ."},
    {12, u"3. Список и количество асходованных компонетов ."},
    {12, u"4. Список и количество компонентов по рецептам."},
    {0, u""},
};

// The control panel's columns: the dosing control and the three dispenser
// terminals are laid out alike. From the top: a heading, three command buttons
// (the last, the stop, in red), a box that holds two buttons under a heading
// of its own, and at the bottom a line with the count of doses.
struct Heading {
    // The panel's object name, which the column's group() and namedAfter() calls also refer to.
    QStringView name;
    QStringView caption;
};
struct Button {
    // The core's component; its object name comes from the core's list, not from here.
    Component id;
    QStringView caption;
    QStringView hint;
};
struct Place {
    // Bounds inside the box or the count line.
    int left, top, width, height;
};
struct ButtonBox {
    QStringView name;
    // Passed to coveredCaption(): the cement terminal's box passes its own name, the other boxes
    // "Panel1".
    QStringView coveredCaption;
    Heading heading;
    std::array<Button, 2> buttons;
    // places[k] is where buttons[k] sits in the box.
    std::array<Place, 2> places;
};
struct CountLine {
    Heading line;
    // The height of the count line, aligned to the column's bottom: 21 for the dosing control, 20
    // for the terminals.
    int height;
    Component count;
    // Where the count's readout sits inside the count line.
    Place countPlace;
    // The terminals' lines all read "Отвесов :": a screen reader names
    // their counts after the column's heading first.
    bool sharedCaption = false;
};
struct ControlColumn {
    // The object name of the panel the column's rows hang in, laid out by its own row elsewhere in
    // the table.
    QStringView parent;
    Heading heading;
    std::array<Button, 3> commands;
    ButtonBox box;
    CountLine countLine;
};

constexpr Item heading(const Heading &h, QStringView parent)
{
    // Used both for a column's heading and for its box's heading.
    return panel(h.name, parent).alTop(20).inner(bvLowered).font(12, clBlue).caption(h.caption);
}

constexpr Item button(const Button &b, QStringView parent, int height)
{
    // Top-aligned at the given height; controlColumn passes 20, 21 and 20 for its three commands.
    return panel(b.id, parent)
        .alTop(height)
        .thickBevels()
        .caption(b.caption)
        .hint(b.hint)
        .as(Role::Command);
}

constexpr Item button(const Button &b, QStringView parent, Place at)
{
    // For a box's buttons, placed at fixed bounds instead of aligned.
    return panel(b.id, parent, at.left, at.top, at.width, at.height)
        .thickBevels()
        .caption(b.caption)
        .hint(b.hint)
        .as(Role::Command);
}

// Exactly ten rows per column, each listed after the row of its parent. First come the heading,
// the three commands, the box and the count line in the column's panel. Then come the box's
// heading and two buttons, and last the count's readout in the count line. The top-aligned heights
// add up to 20 + 20 + 21 + 20 + 45 = 126 pixels. With its count line the dosing column needs 147
// of its panel's 151, a terminal 146 of 150.
constexpr std::array<Item, 10> controlColumn(const ControlColumn &c)
{
    // Bound by position: the third command is the stop, and only it gets red letters.
    const auto &[start, second, stop] = c.commands;
    const ButtonBox &box = c.box;
    const CountLine &count = c.countLine;
    // The readout's place inside the count line; for the dosing control, (135, 3, 20, 14).
    const Place at = count.countPlace;
    // With sharedCaption the readout is named after the column's heading first and its own line
    // second. The cement terminal's count is read after "CementHeadPanel", then "CmntPlumpPanel".
    // Without it, the readout is named after its line only, with an empty second namer that
    // namersAreLaidOut skips.
    return {
        heading(c.heading, c.parent),
        button(start, c.parent, 20),
        button(second, c.parent, 21),
        button(stop, c.parent, 20).font(12, clRed),
        panel(box.name, c.parent)
            .alTop(45)
            .inner(bvLowered)
            .coveredCaption(box.coveredCaption)
            .group(box.heading.name),
        panel(count.line.name, c.parent)
            .alBottom(count.height)
            .inner(bvLowered)
            .color(clCaptionText)
            .font(12, clBlue)
            .caption(count.line.caption)
            .leftJustify(),
        heading(box.heading, box.name),
        button(box.buttons[0], box.name, box.places[0]),
        button(box.buttons[1], box.name, box.places[1]),
        readout(count.count, count.line.name, at.left, at.top, at.width, at.height)
            .noOuter()
            .namedAfter(count.sharedCaption ? c.heading.name : count.line.name,
                count.sharedCaption ? count.line.name : QStringView()),
    };
}

// clang-format off
constexpr ControlColumn dosingControl{
    .parent = u"DosatorPanel",
    .heading = {u"DosatorHeadPanel", u"= Панель  управления  ="},
    .commands = {{{StartingPanel, u"ОБЩИЙ   П У С К", u"Запуск дозирования"},
                  {StopCyclePanel, u"Стоп очередной  замес", u"Прервать цикл"},
                  {StopPanel, u"ОБЩИЙ  С Т О П", u"Прервать Дозирование"}}},
    .box = {.name = u"MixerBoltPanel", .coveredCaption = u"Panel1",
            .heading = {u"MixerBoltHeadPanel", u"Задвижка смесителя"},
            .buttons = {{{MixerBoltInPanel, u"Открыть", u"Открыть ЗАДВИЖКУ смесителя"},
                         {MixerBoltOutPanel, u"Закрыть", u"Закрыть ЗАДВИЖКУ смесителя"}}},
            .places = {{{2, 22, 79, 20}, {80, 22, 80, 20}}}},
    .countLine = {{u"HeadSumPlumpPanel", u" Загружено отвесов :"}, 21, SumPlumpPanel, {135, 3, 20, 14}},
};

// Its box's two buttons sit side by side at x 2 and 70, each 68 wide, so the first ends where the
// second begins. Its count line is 20 high, with sharedCaption set.
constexpr ControlColumn cementTerminal{
    .parent = u"TrmnlCementPanel",
    .heading = {u"CementHeadPanel", u"= Цемент ="},
    .commands = {{{CementStartPanel, u"П У С К", u"Запуск Дозатора  ЦЕМЕНТ"},
                  {CementTaraPanel, u"ТАРА", u"Обнулить Дозатор  ЦЕМЕНТ"},
                  {CementStopPanel, u"С Т О П", u"Прервать Дозирование  ЦЕМЕНТ"}}},
    .box = {.name = u"CementBoltPanel", .coveredCaption = u"CementBoltPanel",
            .heading = {u"BoltHeadPanel", u" Задвижка Цемента"},
            .buttons = {{{CementBoltInPanel, u"Открыть", u"Открыть Задвижку Дозатора ЦЕМЕНТ"},
                         {CementBoltOutPanel, u"Закрыть", u"Закрыть Задвижку Дозатора ЦЕМЕНТ"}}},
            .places = {{{2, 22, 68, 20}, {70, 22, 68, 20}}}},
    .countLine = {{u"CmntPlumpPanel", u"  Отвесов :"}, 20, CementPlumpPanel, {70, 3, 68, 14}, true},
};

// The same places as the cement terminal's; only the names, captions and hints differ.
constexpr ControlColumn waterTerminal{
    .parent = u"TrmnlWaterPanel",
    .heading = {u"WaterHeadPanel", u"= Вода / Добавки ="},
    .commands = {{{WaterStartPanel, u"П У С К", u"Запуск Дозатора  ВОДА/ДОБАВКИ"},
                  {WaterTaraPanel, u"ТАРА", u"Обнулить Дозатор  ВОДА/ДОБАВКИ"},
                  {WaterStopPanel, u"С Т О П", u"Прервать Дозирование  ВОДА/ДОБАВКИ"}}},
    .box = {.name = u"WaterBoltPanel", .coveredCaption = u"Panel1",
            .heading = {u"WaterBoltHeadPanel", u"Задв.Воды/Добавок"},
            .buttons = {{{WaterBoltInPanel, u"Открыть", u"Открыть Задвижку Дозатора ВОДА/ДОБАВКИ"},
                         {WaterBoltOutPanel, u"Закрыть", u"Закрыть Задвижку Дозатора ВОДА/ДОБАВКИ"}}},
            .places = {{{2, 22, 68, 20}, {70, 22, 68, 20}}}},
    .countLine = {{u"WrtCmntPlumpPanel", u"  Отвесов :"}, 20, WaterPlumpPanel, {70, 3, 68, 14}, true},
};

// Its box holds the weighing conveyor's buttons, not a gate's.
constexpr ControlColumn inertTerminal{
    .parent = u"TrmnlInertPanel",
    .heading = {u"TrmnlInertHeadPanel", u"= Щебень / Песок ="},
    .commands = {{{InertStartPanel, u"П У С К", u"Запуск Дозатора  ПЕСОК/ЩЕБЕНЬ"},
                  {InertTaraPanel, u"ТАРА", u"Обнулить Дозатор  ПЕСОК/ЩЕБЕНЬ"},
                  {InertStopPanel, u"С Т О П", u"Прервать Дозирование  ПЕСОК/ЩЕБЕНЬ"}}},
    .box = {.name = u"WeighTrmnlTrnsprtPanel", .coveredCaption = u"Panel1",
            .heading = {u"WeightHeadTrnsprtPanel", u"Транспортер весов"},
            .buttons = {{{WeightTrnsprtStartPanel, u"ПУСК", u"Вкл.Весовой Транс-р"},
                         {WeightTrnsprtStopPanel, u"СТОП", u"Выкл.Весовой Транс-р"}}},
            .places = {{{2, 22, 70, 20}, {70, 22, 68, 20}}}},
    .countLine = {{u"InrtPlumpPanel", u" Отвесов :"}, 20, InertPlumpPanel, {70, 3, 65, 14}, true},
};
// clang-format on

// The table's parts, one after the other.
template <std::size_t... N>
constexpr std::array<Item, (N + ...)> join(const std::array<Item, N> &...parts)
{
    // The parts are copied in the order given, each after the last. next starts at the front and
    // moves past every part, and the comma fold keeps them left to right. The size is the sum: the
    // first part's rows plus 10, 4, 30 and 2 for the parts after it.
    std::array<Item, (N + ...)> all{};
    auto next = all.begin();
    ((next = std::copy(parts.begin(), parts.end(), next)), ...);
    return all;
}

// clang-format off
constexpr std::array table = withCoreStarts(join(std::array{
    // The window's own components, bottom first.
    panel(u"MacadamPanel", FrmMain, 447, 197, 366, 154).noOuter().coveredCaption(u"MacadamPanel"),
    make(Kind::StatusBar, u"StatusBar", FrmMain, 0, 0, 0, 0).alBottom(18).color(clWhite).font(12, clNavy),
    panel(u"CementBunkPanel", FrmMain, 2, 77, 180, 180).noOuter(),
    panel(u"CementPanel", FrmMain, 146, 260, 220, 118).noOuter(),
    panel(u"WaterBunkPanel", FrmMain, 220, 203, 195, 55).noOuter().coveredCaption(u"WaterBunkPanel"),
    panel(u"TrnsprtrBasePanel", FrmMain, 366, 349, 160, 33).noOuter(),
    readout(WeightTrnsprtPanel, FrmMain, 589, 350, 81, 20).inner(bvLowered).namedAfter(u"WeightHeadTrnsprtPanel"),
    panel(u"MixerPanel", FrmMain, 148, 382, 240, 105).noOuter().coveredCaption(u"MixerPanel"),
    panel(u"CompressorPanel", FrmMain, 73, 0, 94, 58).noOuter(),
    motorPanel(u"MotorM5Panel", FrmMain, 233, 355, 37, 37),
    panel(u"DosatorPanel", FrmMain, 231, 41, 164, 151).inner(bvLowered).coveredCaption(u"DosatorPanel")
        .group(u"DosatorHeadPanel"),
    panel(u"NameRecipePanel", FrmMain, 231, 0, 593, 20).inner(bvLowered).color(clCaptionText)
        .font(12, clRed).caption(u"Загружен рецепт :   П Р О Б А  1"),
    panel(u"TrmnlPanel", FrmMain, 396, 20, 429, 172).inner(bvLowered).coveredCaption(u"TrmnlPanel"),
    panel(u"InformationPanel", FrmMain, 495, 390, 420, 171).inner(bvLowered).coveredCaption(u"InformationPanel"),
    motorPanel(u"MotorM6Panel", FrmMain, 450, 382, 37, 37),
    motorPanel(u"MotorM7Panel", FrmMain, 752, 350, 37, 36),
    panel(u"HeadPlumpSumPanel", FrmMain, 231, 21, 164, 20).inner(bvLowered).color(clCaptionText)
        .font(12, clBlue).caption(u" Отгружено замесов:").leftJustify(),
    memo(RecipeMemo, FrmMain, 0, 0, 361, 113).text(recipeLines).namedAfter(u"RecipeItemMenu"),
    memo(ParamMemo, FrmMain, 0, 0, 385, 81).text(paramLines).namedAfter(u"ParamItemMenu"),
    memo(ReportMemo, FrmMain, 0, 0, 385, 137).text(reportLines).namedAfter(u"ReportItemMenu"),
    make(Kind::Timer, u"Timer", FrmMain, 0, 0, 0, 0).onTimer(1000),
    make(Kind::MainMenu, u"MainMenu", FrmMain, 0, 0, 0, 0),

    // Menu bar: four commands, no drop-downs.
    menuItem(u"RecipeItemMenu", u"Рецепты", 10, u"Работа с РЕЦЕПТАМИ"),
    menuItem(u"ParamItemMenu", u"Параметры", 20, u"Работа с ПАРАМЕТРАМИ"),
    menuItem(u"ReportItemMenu", u"Отчеты", 30, u"Просмотр ОТЧЕТОВ"),
    menuItem(u"ExitItemMenu", u"Выход", 90, u"Окончание работы с программой"),

    // Aggregate bins and the weighing conveyor.
    panel(u"Macadam1Panel", u"MacadamPanel", 0, 0, 122, 115).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"Macadam2Panel", u"MacadamPanel", 122, 0, 122, 115).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"SandPanel", u"MacadamPanel", 244, 0, 122, 115).noOuter().coveredCaption(u"SandPanel"),
    panel(u"TrnsprtrWghtPanel", u"MacadamPanel", 33, 122, 315, 33).noOuter(),

    image(u"Macadam1Image", u"Macadam1Panel", 0, 0, 122, 98),
    image(Macadam1OpenImage, u"Macadam1Panel", 33, 93, 60, 19).picture(BoltOpen),
    image(Macadam1CloseImage, u"Macadam1Panel", 33, 93, 60, 21).picture(BoltClose),
    plate(u"Macadam1HeadPanel", u"Macadam1Panel", 19, 8, 85, 20, u"ЩЕБЕНЬ 1"),

    image(u"Macadam2Image", u"Macadam2Panel", 0, 0, 122, 98),
    image(Macadam2OpenImage, u"Macadam2Panel", 33, 93, 60, 19).picture(BoltOpen),
    image(Macadam2CloseImage, u"Macadam2Panel", 33, 93, 60, 19).picture(BoltClose),
    plate(u"Macadam2HeadPanel", u"Macadam2Panel", 19, 8, 85, 20, u"ЩЕБЕНЬ 2"),

    image(u"SandImage", u"SandPanel", 0, 0, 122, 98),
    image(SandOpenImage, u"SandPanel", 33, 93, 60, 19).picture(BoltOpen),
    image(SandCloseImage, u"SandPanel", 33, 93, 60, 21).picture(BoltClose),
    plate(u"SandHeadPanel", u"SandPanel", 19, 8, 85, 20, u"ПЕСОК"),

    image(u"WghtTrnsprtLeftImage", u"TrnsprtrWghtPanel", 2, 2, 31, 31).picture(TrnsprtLeft),
    image(u"WghtTrnsprt1Image", u"TrnsprtrWghtPanel", 33, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt2Image", u"TrnsprtrWghtPanel", 64, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt3Image", u"TrnsprtrWghtPanel", 95, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt4Image", u"TrnsprtrWghtPanel", 126, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt5Image", u"TrnsprtrWghtPanel", 157, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt6Image", u"TrnsprtrWghtPanel", 188, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt7Image", u"TrnsprtrWghtPanel", 219, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprt8Image", u"TrnsprtrWghtPanel", 250, 2, 31, 31).picture(Trnsprt),
    image(u"WghtTrnsprtRightImage", u"TrnsprtrWghtPanel", 281, 2, 35, 31).picture(TrnsprtRight),

    // Cement bunkers and motor M1.
    image(u"CementBunkImage", u"CementBunkPanel", 0, 120, 178, 49),
    panel(u"CementBunk1Panel", u"CementBunkPanel", 0, 0, 73, 120).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"CementBunk2Panel", u"CementBunkPanel", 81, 0, 73, 120).noOuter().coveredCaption(u"Macadam1Panel"),
    motorPanel(u"MotorM1Panel", u"CementBunkPanel", 0, 144, 37, 37),

    image(CementBunk1OpenImage, u"CementBunk1Panel", 5, 98, 60, 21).picture(BoltOpen),
    image(u"CementBunk1Image", u"CementBunk1Panel", 0, 0, 73, 97),
    image(CementBunk1CloseImage, u"CementBunk1Panel", 5, 98, 60, 21).picture(BoltClose),
    plate(u"CementBunk1HeadPanel", u"CementBunk1Panel", 9, 82, 57, 14, u"цемент 1"),
    panel(u"Cement1LavelPanel", u"CementBunk1Panel", 3, 1, 68, 81).noOuter(),
    levelBar(CementCmpnt1Panel, u"Cement1LavelPanel", 73).namedAfter(u"CementBunk1HeadPanel"),
    readout(CmntBunk1LavelPanel, u"Cement1LavelPanel", 1, 40, 65, 20).thickBevels()
        .hint(u"Переход на бункер ЦЕМЕНТ 2").namedAfter(u"CementBunk1HeadPanel"),

    image(CementBunk2OpenImage, u"CementBunk2Panel", 5, 98, 60, 21).picture(BoltOpen),
    image(u"CementBunk2Image", u"CementBunk2Panel", 0, 0, 73, 97),
    image(CementBunk2CloseImage, u"CementBunk2Panel", 5, 98, 60, 21).picture(BoltClose),
    plate(u"CementBunk2HeadPanel", u"CementBunk2Panel", 9, 82, 57, 14, u"цемент 2"),
    panel(u"Cement2LavelPanel", u"CementBunk2Panel", 3, 1, 68, 81).noOuter(),
    levelBar(CementCmpnt2Panel, u"Cement2LavelPanel", 67).namedAfter(u"CementBunk2HeadPanel"),
    readout(CmntBunk2LavelPanel, u"Cement2LavelPanel", 0, 40, 65, 20).thickBevels()
        .hint(u"Переход на бункер ЦЕМЕНТ 1").namedAfter(u"CementBunk2HeadPanel"),

    // Cement and water dispensers.
    panel(u"CementWghtPanel", u"CementPanel", 0, 0, 85, 117).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"WaterWghtPanel", u"CementPanel", 126, 0, 85, 117).noOuter().coveredCaption(u"Macadam1Panel"),

    image(CementWghtOpenImage, u"CementWghtPanel", 11, 98, 60, 18).picture(BoltOpen),
    image(u"CementWghtImage", u"CementWghtPanel", 0, 0, 85, 98),
    image(CementWghtCloseImage, u"CementWghtPanel", 11, 98, 60, 21).picture(BoltClose),
    plate(CementWghtHeadPanel, u"CementWghtPanel", 1, 16, 84, 14),
    readout(CementWeightPanel, u"CementWghtPanel", 1, 37, 83, 20).inner(bvLowered)
        .namedAfter(u"CementWghtHeadPanel"),

    image(WaterWghtOpenImage, u"WaterWghtPanel", 11, 98, 60, 18).picture(BoltOpen),
    image(u"WaterWghtImage", u"WaterWghtPanel", 0, 0, 85, 98),
    image(WaterWghtCloseImage, u"WaterWghtPanel", 11, 98, 60, 21).picture(BoltClose),
    plate(u"WaterWghtHeadPanel", u"WaterWghtPanel", 1, 8, 84, 14, u"ВОДА"),
    plate(u"AdditiveHeadPanel", u"WaterWghtPanel", 1, 23, 84, 14, u"ДОБАВКИ"),
    readout(WaterWeightPanel, u"WaterWghtPanel", 1, 37, 83, 20).inner(bvLowered)
        .namedAfter(u"WaterWghtHeadPanel", u"AdditiveHeadPanel"),

    // Water tank and pumps M2, M3.
    image(u"WaterBunkImage", u"WaterBunkPanel", 37, 0, 118, 55),
    motorPanel(u"MotorM2Panel", u"WaterBunkPanel", 0, 0, 37, 37),
    motorPanel(u"MotorM3Panel", u"WaterBunkPanel", 155, 0, 36, 37),

    // Collecting conveyor.
    image(u"Trnsprt1Image", u"TrnsprtrBasePanel", 33, 2, 31, 31).picture(Trnsprt),
    image(u"TrnsprtLeftImage", u"TrnsprtrBasePanel", 2, 2, 31, 31).picture(TrnsprtLeft),
    image(u"Trnsprt2Image", u"TrnsprtrBasePanel", 64, 2, 31, 31).picture(Trnsprt),
    image(u"Trnsprt3Image", u"TrnsprtrBasePanel", 95, 2, 31, 31).picture(Trnsprt),
    image(u"TrnsprtRightImage", u"TrnsprtrBasePanel", 126, 2, 35, 31).picture(TrnsprtRight),

    // Mixer.
    image(u"MixerImage", u"MixerPanel", 0, 0, 236, 81),
    image(MixerOpenImage, u"MixerPanel", 166, 81, 60, 21).picture(BoltOpen),
    image(MixerCloseImage, u"MixerPanel", 166, 81, 60, 21).picture(BoltClose),
    plate(u"MixerHeadPanel", u"MixerPanel", 70, 30, 84, 14, u"СМЕСИТЕЛЬ"),

    // Compressor.
    motorPanel(u"MotorM4Panel", u"CompressorPanel", 28, 0, 36, 37),
    panel(u"CompressorHeadPanel", u"CompressorPanel", 1, 37, 91, 20).inner(bvLowered).caption(u"Компрессор"),

    // Motor symbols: circle, base, number.
    motorCircle(MotorM1Shape, u"MotorM1Panel"),
    motorBase(BaseM1Shape, u"MotorM1Panel"),
    motorLabel(u"MotorM1Label", u"MotorM1Panel", u"M1"),
    motorCircle(MotorM2Shape, u"MotorM2Panel"),
    motorBase(BaseM2Shape, u"MotorM2Panel"),
    motorLabel(u"MotorM2Label", u"MotorM2Panel", u"M2"),
    motorCircle(MotorM3Shape, u"MotorM3Panel"),
    motorBase(BaseM3Shape, u"MotorM3Panel"),
    motorLabel(u"MotorM3Label", u"MotorM3Panel", u"M3"),
    motorCircle(MotorM4Shape, u"MotorM4Panel"),
    motorBase(BaseM4Shape, u"MotorM4Panel"),
    motorLabel(u"MotorM4Label", u"MotorM4Panel", u"M4"),
    motorCircle(MotorM5Shape, u"MotorM5Panel"),
    motorBase(BaseM5Shape, u"MotorM5Panel"),
    motorLabel(u"MotorM5Label", u"MotorM5Panel", u"M5"),
    motorCircle(MotorM6Shape, u"MotorM6Panel"),
    motorBase(BaseM6Shape, u"MotorM6Panel"),
    motorLabel(u"MotorM6Label", u"MotorM6Panel", u"M6"),
    motorCircle(MotorM7Shape, u"MotorM7Panel"),
    motorBase(BaseM7Shape, u"MotorM7Panel"),
    motorLabel(u"MotorM7Label", u"MotorM7Panel", u"M7"),

    // Batch counter.
    readout(PlumpSumPanel, u"HeadPlumpSumPanel", 134, 2, 29, 18).font(12, clNavy).namedAfter(u"HeadPlumpSumPanel"),
},
    // Dosing control panel.
    controlColumn(dosingControl),
std::array{
    // Mode line and the three dispenser terminals.
    // The mode line has no heading; the word both its captions share names it
    // ("= РУЧНОЙ Режим =", "= Режим ДОЗИРОВАНИЯ =").
    panel(RegimPanel, u"TrmnlPanel").alTop(20).inner(bvLowered).color(clCaptionText).font(12, clRed)
        .as(Role::Readout).spokenAs(u"Режим"),
    panel(u"TrmnlCementPanel", u"TrmnlPanel", 2, 20, 143, 150).inner(bvLowered).coveredCaption(u"ManagementPanel")
        .group(u"CementHeadPanel"),
    panel(u"TrmnlWaterPanel", u"TrmnlPanel", 145, 20, 143, 150).inner(bvLowered).coveredCaption(u"ManagementPanel")
        .group(u"WaterHeadPanel"),
    panel(u"TrmnlInertPanel", u"TrmnlPanel", 288, 20, 141, 150).inner(bvLowered).coveredCaption(u"ManagementPanel")
        .group(u"TrmnlInertHeadPanel"),
},
    controlColumn(cementTerminal), controlColumn(waterTerminal), controlColumn(inertTerminal),
std::array{
    // Operational journal.
    panel(u"JournalHeadPanel", u"InformationPanel").alTop(20).inner(bvLowered).color(clCaptionText)
        .caption(u"Оперативный журнал"),
    memo(u"MemoJournal", u"InformationPanel", 0, 0, 0, 0).alClient().noBorder().font(11, clNavy)
        .namedAfter(u"JournalHeadPanel").keyboardStop(),
}));
// clang-format on

constexpr bool sameName(QStringView a, QStringView b)
{
    // Exact comparison, code unit by code unit, after the lengths: names that differ only in case
    // are different.
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Counts every row with that exact name in the finished table: 0 means missing, 2 or more means
// repeated.
constexpr int rowsNamed(QStringView name)
{
    int rows = 0;
    for (const Item &i : table)
        rows += sameName(i.name, name) ? 1 : 0;
    return rows;
}

// Whether the name is one of the core's menu commands.
constexpr bool isMenuItemOfCore(QStringView name)
{
    for (QStringView menuItem : menuItemNames)
        if (sameName(menuItem, name))
            return true;
    return false;
}

// The window and the core agree: every component of the core's has one row,
// listed by its enumerator, and every menu command one menu item.
constexpr bool laysOutEveryCoreComponent()
{
    for (const ListedComponent &c : componentList) {
        // Exactly one row per core component, neither missing nor repeated.
        if (rowsNamed(c.name) != 1)
            return false;
        // That row must also carry the component's enumerator, which only the Component overloads
        // of make set.
        for (const Item &i : table)
            if (sameName(i.name, c.name) && i.component != c.id)
                return false;
    }
    // Each of the core's menu commands likewise needs exactly one row.
    for (QStringView menuItem : menuItemNames)
        if (rowsNamed(menuItem) != 1)
            return false;
    return true;
}
static_assert(laysOutEveryCoreComponent(), "every component of the core's is laid out once");

// A click on the window reaches a handler of the core's: only its components
// and its menu commands take clicks.
constexpr bool clicksOnlyWhereTheCoreHasHandlers()
{
    for (const Item &i : table) {
        // Timer rows and rows that take no input are skipped.
        if (i.event != Event::Click && i.event != Event::DblClick)
            continue;
        // A menu item counts as bound by its name, any other row by having a core component, since
        // withCoreStart gives Click and DblClick only to rows that have one.
        const bool bound
            = i.kind == Kind::MenuItem ? isMenuItemOfCore(i.name) : i.component.has_value();
        if (!bound)
            return false;
    }
    return true;
}
static_assert(clicksOnlyWhereTheCoreHasHandlers(), "every click of the window has a handler");

// A screen reader's names come from rows that are there.
constexpr bool namersAreLaidOut()
{
    // Both namers of every row are checked. An empty one, as the readouts pass with QStringView(),
    // is skipped. A menu command of the core's passes even without a row.
    for (const Item &i : table)
        for (const QStringView namer : {i.namer, i.secondNamer})
            if (!namer.isEmpty() && rowsNamed(namer) != 1 && !isMenuItemOfCore(namer))
                return false;
    return true;
}
static_assert(namersAreLaidOut(), "every component that names another is laid out");

constexpr bool takesKeyboard(const ListedComponent &c)
{
    // The core's components the keyboard stops at are those that take a click or a double-click.
    return c.input == Input::Click || c.input == Input::DblClick;
}

constexpr std::size_t keyboardStopCount()
{
    // Core components with input, plus every table row marked with keyboardStop(), such as the
    // journal memo. The result sizes keyboardStops, so it must be a constant.
    std::size_t n = 0;
    for (const ListedComponent &c : componentList)
        n += takesKeyboard(c) ? 1U : 0U;
    for (const Item &i : table)
        n += i.tabStop ? 1U : 0U;
    return n;
}

// The core's list gives the order: the dosing panel's commands, the three
// terminals left to right, each from top to bottom, the two bunker readouts,
// the information memos; then the journal, the window's own stop.
constexpr auto keyboardStops = [] {
    // Filled with the same tests keyboardStopCount uses, so n ends at the array's size: first the
    // core's list in its own order, then the table's marked rows.
    std::array<QStringView, keyboardStopCount()> stops{};
    std::size_t n = 0;
    for (const ListedComponent &c : componentList)
        if (takesKeyboard(c))
            stops[n++] = c.name;
    for (const Item &i : table)
        if (i.tabStop)
            stops[n++] = i.name;
    return stops;
}();

// The texts at start are the core's.
constexpr std::array<StatusPanel, StatusPanelCount> statusBarPanels{{
    {145, Alignment::taCenter, statusStartTexts[0]},
    {190, Alignment::taCenter, statusStartTexts[1]},
    {200, Alignment::taCenter, statusStartTexts[2]},
    {215, Alignment::taLeftJustify, statusStartTexts[3]},
    {145, Alignment::taLeftJustify, statusStartTexts[4]},
    {150, Alignment::taLeftJustify, statusStartTexts[5]},
}};

} // namespace

// The table is a constant with static storage, so the span stays valid for the whole run.
std::span<const Item> components() { return table; }

// A linear search for the first row with that name; nullptr when there is none, which TFrmMain's
// constructor takes as a status bar of height 0.
const Item *find(QStringView name)
{
    for (const Item &item : table)
        if (item.name == name)
            return &item;
    return nullptr;
}

// Six panels, 145, 190, 200, 215, 145 and 150 pixels wide (1045 in all): the first three are
// centred, the last three left-justified.
std::span<const StatusPanel> statusPanels() { return statusBarPanels; }

// The Tab order built at compile time: the core's input components, then the window's own stops.
std::span<const QStringView> keyboardOrder() { return keyboardStops; }

} // namespace rbu::console::layout
