/*
 * Describes the console's main window as data, built entirely at compile time: one flat array of
 * items, each with a kind (panel, image, memo, shape, label, menu item, timer, main menu or status
 * bar), its own name, the name of the item it sits in, a left/top/width/height rectangle, and the
 * properties chained onto it. Items refer to their parent by name rather than by pointer, and the
 * table lists each parent ahead of the items placed in it. Callers read the whole array through
 * components(), look up single items with find(), and take the status bar's six panels from
 * statusPanels(). Nothing here changes after compilation.
 */
#include "layout.h"

namespace rbu::console::layout
{

namespace
{

using enum Color;
using enum Bevel;
using enum Picture;

// Every helper below starts here. It fills the fields that all kinds share and returns the Item by
// value, so the caller can chain Item's setters on that copy inside a constant expression. Zero
// sizes mark items whose place comes from an alignment, and items with no area of their own, such
// as the timer and the main menu.
constexpr Item make(Kind kind, QStringView name, QStringView parent, int l, int t, int w, int h)
{
    // Fields not assigned below keep Item's defaults until a chained setter fills them in.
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

// A panel at a fixed rectangle inside its parent, in pixels from the parent's top left corner; its
// bevels, colour, font and caption are chained on by the caller.
constexpr Item panel(QStringView name, QStringView parent, int l, int t, int w, int h)
{
    return make(Kind::Panel, name, parent, l, t, w, h);
}
// A panel aligned in its parent: .alTop(h), .alBottom(h) or .alClient().
constexpr Item panel(QStringView name, QStringView parent)
{
    // Position and size start at zero, so the panel has no place until the alignment call gives it
    // one. For example, StartingPanel is chained with .alTop(20) inside DosatorPanel and so takes
    // a 20-pixel strip below DosatorHeadPanel, the earlier top-aligned item.
    return make(Kind::Panel, name, parent, 0, 0, 0, 0);
}
// An image at a fixed rectangle. A picture comes only from a chained .picture(...); the bin and
// bunker bodies, such as Macadam1Image, get none from this table.
constexpr Item image(QStringView name, QStringView parent, int l, int t, int w, int h)
{
    return make(Kind::Image, name, parent, l, t, w, h);
}
// A memo at a fixed rectangle. The three menu memos are placed at 0,0 with only a size and start
// hidden, while MemoJournal gets zero geometry and fills its parent through .alClient() instead.
constexpr Item memo(QStringView name, QStringView parent, int l, int t, int w, int h)
{
    return make(Kind::Memo, name, parent, l, t, w, h);
}

// A name plate: no outer bevel, white bold letters on the desktop colour.
constexpr Item plate(
    QStringView name, QStringView parent, int l, int t, int w, int h, QStringView caption)
{
    // Used for the head plates of bins and dispensers. For example, "ЩЕБЕНЬ 1" sits at 19,8 and is
    // 85 wide inside the 122-wide Macadam1Panel, which leaves 19 pixels on its left and 18 on its
    // right (122 − 19 − 85).
    return panel(name, parent, l, t, w, h)
        .noOuter()
        .color(clBackground)
        .font(12, clWhite)
        .caption(caption);
}

// A readout of a number the console writes: white ground, the window font.
constexpr Item readout(
    QStringView name, QStringView parent, int l, int t, int w, int h, QStringView caption)
{
    // Each readout in the table starts with a zero text ("0 кГ", "0%" or "0"). Callers chain on
    // what each place needs: a lowered or raised inner bevel, .noOuter(), .disabled(), or another
    // font, as PlumpSumPanel does with 12.
    return panel(name, parent, l, t, w, h).color(clCaptionText).font(10, clNavy).caption(caption);
}

// The parts of a motor symbol. The panel's own caption lies under the circle.
constexpr Item motorPanel(QStringView name, QStringView parent, int l, int t, int w, int h)
{
    // Every motor panel in the table is 36 or 37 pixels on a side, and the circle, base and label
    // below are sized for that square. Its desktop colour matches the ground of the motor label.
    return panel(name, parent, l, t, w, h)
        .noOuter()
        .color(clBackground)
        .coveredCaption(u"MotorM1Panel");
}
// The circle fills the whole motor panel through .alClient() with a red pen. The fill comes from
// the caller: clLime for M4 and M5 in the table, and clBtnFace for the other five motors.
constexpr Item motorCircle(QStringView name, QStringView parent, Color brush)
{
    return make(Kind::Shape, name, parent, 0, 0, 0, 0).alClient().circle().pen(clRed).brush(brush);
}
// A thin bar along the bottom of the motor square. Top 33 plus height 3 ends at 36, and left 2
// plus width 32 ends at 34, so the bar stays inside both the 36- and the 37-pixel panels. The
// table passes each motor's base the same brush as its circle.
constexpr Item motorBase(QStringView name, QStringView parent, Color brush)
{
    return make(Kind::Shape, name, parent, 2, 33, 32, 3).pen(clRed).brush(brush);
}
// The motor's number, "M1" to "M7" in the table, in an 18×13 box at 10,11 over the circle. It has
// the same desktop-colour ground and white 12 font as the name plates.
constexpr Item motorLabel(QStringView name, QStringView parent, QStringView caption)
{
    return make(Kind::Label, name, parent, 10, 11, 18, 13)
        .color(clBackground)
        .font(12, clWhite)
        .caption(caption);
}

// The caption is the menu bar text; the hint and the handler's name are stored as given. The
// handler is kept as a name, not a function.
constexpr Item menuItem(
    QStringView name, QStringView caption, int tag, QStringView hint, QStringView handler)
{
    // Every menu item's parent is fixed to the item named "MainMenu", which the table lists before
    // the four commands. The tags used are 10, 20, 30 and 90.
    return make(Kind::MenuItem, name, u"MainMenu", 0, 0, 0, 0)
        .caption(caption)
        .withTag(tag)
        .hint(hint)
        .onClick(handler);
}

// Each memo line is written as in the description of the memo: leading
// blanks, then the text. The second line of every memo is this rule.
constexpr QStringView Rule
    = u"----------------------------------------------------------------------------------------";
// Fails the build if a dash is added or lost while editing, so every memo's rule line keeps its 88
// characters.
static_assert(Rule.size() == 88);

// Each pair is the count of leading blanks and the text. For example, {12, "2. …"} is written as
// twelve blanks followed by the text, and {0, Rule} puts the rule at the margin. Each of the three
// lists ends with an empty line.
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

// Six lines, the fewest of the three memos. ParamMemo, which shows them, gets the lowest box in
// the table: 385×81.
constexpr MemoLine paramLines[] = {
    {0, u"= Функция меню корректировки параметров дозатора ="},
    {0, Rule},
    {1, u"Функция выводит список параметров дозатора и позволяет :"},
    {12, u"1. Просмотреть параметры дозатора ."},
    {12, u"2. Изменять параметры."},
    {0, u""},
};

// Ten lines, the most of the three, shown in the tallest memo box at 137 pixels. The fourth line
// continues the third sentence, and its 25 blanks indent the continuation.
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

// clang-format off
constexpr std::array table{
    // The window's own components, bottom first.
    panel(u"MacadamPanel", FrmMain, 447, 197, 366, 154).noOuter().coveredCaption(u"MacadamPanel"),
    make(Kind::StatusBar, u"StatusBar", FrmMain, 0, 0, 0, 0).alBottom(18).color(clWhite).font(12, clNavy),
    panel(u"CementBunkPanel", FrmMain, 2, 77, 180, 180).noOuter(),
    panel(u"CementPanel", FrmMain, 146, 260, 220, 118).noOuter(),
    panel(u"WaterBunkPanel", FrmMain, 220, 203, 195, 55).noOuter().coveredCaption(u"WaterBunkPanel"),
    panel(u"TrnsprtrBasePanel", FrmMain, 366, 349, 160, 33).noOuter(),
    readout(u"WeightTrnsprtPanel", FrmMain, 589, 350, 81, 20, u"0 кГ").inner(bvLowered),
    panel(u"MixerPanel", FrmMain, 148, 382, 240, 105).noOuter().coveredCaption(u"MixerPanel"),
    panel(u"CompressorPanel", FrmMain, 73, 0, 94, 58).noOuter(),
    motorPanel(u"MotorM5Panel", FrmMain, 233, 355, 37, 37),
    panel(u"DosatorPanel", FrmMain, 231, 41, 164, 151).inner(bvLowered).coveredCaption(u"DosatorPanel"),
    panel(u"NameRecipePanel", FrmMain, 231, 0, 593, 20).inner(bvLowered).color(clCaptionText)
        .font(12, clRed).caption(u"Загружен рецепт :   П Р О Б А  1"),
    panel(u"TrmnlPanel", FrmMain, 396, 20, 429, 172).inner(bvLowered).coveredCaption(u"TrmnlPanel"),
    panel(u"InformationPanel", FrmMain, 495, 390, 420, 171).inner(bvLowered).coveredCaption(u"InformationPanel"),
    motorPanel(u"MotorM6Panel", FrmMain, 450, 382, 37, 37),
    motorPanel(u"MotorM7Panel", FrmMain, 752, 350, 37, 36),
    panel(u"HeadPlumpSumPanel", FrmMain, 231, 21, 164, 20).inner(bvLowered).color(clCaptionText)
        .font(12, clBlue).caption(u" Отгружено замесов:").leftJustify(),
    memo(u"RecipeMemo", FrmMain, 0, 0, 361, 113).text(recipeLines).hidden().onDblClick(u"RecipeMemoDblClick"),
    memo(u"ParamMemo", FrmMain, 0, 0, 385, 81).text(paramLines).hidden().onDblClick(u"ParamMemoDblClick"),
    memo(u"ReportMemo", FrmMain, 0, 0, 385, 137).text(reportLines).hidden().onDblClick(u"ReportMemoDblClick"),
    make(Kind::Timer, u"Timer", FrmMain, 0, 0, 0, 0).onTimer(u"TimerTimer", 1000),
    make(Kind::MainMenu, u"MainMenu", FrmMain, 0, 0, 0, 0),

    // Menu bar: four commands, no drop-downs.
    menuItem(u"RecipeItemMenu", u"Рецепты", 10, u"Работа с РЕЦЕПТАМИ", u"RecipeItemMenuClick"),
    menuItem(u"ParamItemMenu", u"Параметры", 20, u"Работа с ПАРАМЕТРАМИ", u"ParamItemMenuClick"),
    menuItem(u"ReportItemMenu", u"Отчеты", 30, u"Просмотр ОТЧЕТОВ", u"ReportItemMenuClick"),
    menuItem(u"ExitItemMenu", u"Выход", 90, u"Окончание работы с программой", u"ExitItemMenuClick"),

    // Aggregate bins and the weighing conveyor.
    panel(u"Macadam1Panel", u"MacadamPanel", 0, 0, 122, 115).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"Macadam2Panel", u"MacadamPanel", 122, 0, 122, 115).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"SandPanel", u"MacadamPanel", 244, 0, 122, 115).noOuter().coveredCaption(u"SandPanel"),
    panel(u"TrnsprtrWghtPanel", u"MacadamPanel", 33, 122, 315, 33).noOuter(),

    image(u"Macadam1Image", u"Macadam1Panel", 0, 0, 122, 98),
    image(u"Macadam1OpenImage", u"Macadam1Panel", 33, 93, 60, 19).picture(BoltOpen).hidden(),
    image(u"Macadam1CloseImage", u"Macadam1Panel", 33, 93, 60, 21).picture(BoltClose),
    plate(u"Macadam1HeadPanel", u"Macadam1Panel", 19, 8, 85, 20, u"ЩЕБЕНЬ 1"),

    image(u"Macadam2Image", u"Macadam2Panel", 0, 0, 122, 98),
    image(u"Macadam2OpenImage", u"Macadam2Panel", 33, 93, 60, 19).picture(BoltOpen).hidden(),
    image(u"Macadam2CloseImage", u"Macadam2Panel", 33, 93, 60, 19).picture(BoltClose),
    plate(u"Macadam2HeadPanel", u"Macadam2Panel", 19, 8, 85, 20, u"ЩЕБЕНЬ 2"),

    image(u"SandImage", u"SandPanel", 0, 0, 122, 98),
    image(u"SandOpenImage", u"SandPanel", 33, 93, 60, 19).picture(BoltOpen).hidden(),
    image(u"SandCloseImage", u"SandPanel", 33, 93, 60, 21).picture(BoltClose),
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

    image(u"CementBunk1OpenImage", u"CementBunk1Panel", 5, 98, 60, 21).picture(BoltOpen),
    image(u"CementBunk1Image", u"CementBunk1Panel", 0, 0, 73, 97),
    image(u"CementBunk1CloseImage", u"CementBunk1Panel", 5, 98, 60, 21).picture(BoltClose).hidden(),
    plate(u"CementBunk1HeadPanel", u"CementBunk1Panel", 9, 82, 57, 14, u"цемент 1"),
    panel(u"Cement1LavelPanel", u"CementBunk1Panel", 3, 1, 68, 81).noOuter(),
    panel(u"CementCmpnt1Panel", u"Cement1LavelPanel", 0, 77, 73, 2).noOuter().color(clMoneyGreen),
    readout(u"CmntBunk1LavelPanel", u"Cement1LavelPanel", 1, 40, 65, 20, u"0%").inner(bvLowered, 2)
        .hint(u"Переход на бункер ЦЕМЕНТ 2").onClick(u"CmntBunk1LavelPanelClick"),

    image(u"CementBunk2OpenImage", u"CementBunk2Panel", 5, 98, 60, 21).picture(BoltOpen).hidden(),
    image(u"CementBunk2Image", u"CementBunk2Panel", 0, 0, 73, 97),
    image(u"CementBunk2CloseImage", u"CementBunk2Panel", 5, 98, 60, 21).picture(BoltClose),
    plate(u"CementBunk2HeadPanel", u"CementBunk2Panel", 9, 82, 57, 14, u"цемент 2"),
    panel(u"Cement2LavelPanel", u"CementBunk2Panel", 3, 1, 68, 81).noOuter(),
    panel(u"CementCmpnt2Panel", u"Cement2LavelPanel", 0, 77, 67, 4).noOuter().color(clMoneyGreen),
    readout(u"CmntBunk2LavelPanel", u"Cement2LavelPanel", 0, 40, 65, 20, u"0%").inner(bvRaised, 2)
        .hint(u"Переход на бункер ЦЕМЕНТ 1").onClick(u"CmntBunk2LavelPanelClick"),

    // Cement and water dispensers.
    panel(u"CementWghtPanel", u"CementPanel", 0, 0, 85, 117).noOuter().coveredCaption(u"Macadam1Panel"),
    panel(u"WaterWghtPanel", u"CementPanel", 126, 0, 85, 117).noOuter().coveredCaption(u"Macadam1Panel"),

    image(u"CementWghtOpenImage", u"CementWghtPanel", 11, 98, 60, 18).picture(BoltOpen).hidden(),
    image(u"CementWghtImage", u"CementWghtPanel", 0, 0, 85, 98),
    image(u"CementWghtCloseImage", u"CementWghtPanel", 11, 98, 60, 21).picture(BoltClose),
    plate(u"CementWghtHeadPanel", u"CementWghtPanel", 1, 16, 84, 14, u"ЦЕМЕНТ"),
    readout(u"CementWeightPanel", u"CementWghtPanel", 1, 37, 83, 20, u"0 кГ").inner(bvLowered),

    image(u"WaterWghtOpenImage", u"WaterWghtPanel", 11, 98, 60, 18).picture(BoltOpen).hidden(),
    image(u"WaterWghtImage", u"WaterWghtPanel", 0, 0, 85, 98),
    image(u"WaterWghtCloseImage", u"WaterWghtPanel", 11, 98, 60, 21).picture(BoltClose),
    plate(u"WaterWghtHeadPanel", u"WaterWghtPanel", 1, 8, 84, 14, u"ВОДА"),
    plate(u"AdditiveHeadPanel", u"WaterWghtPanel", 1, 23, 84, 14, u"ДОБАВКИ"),
    readout(u"WaterWeightPanel", u"WaterWghtPanel", 1, 37, 83, 20, u"0 кГ").inner(bvLowered),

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
    image(u"MixerOpenImage", u"MixerPanel", 166, 81, 60, 21).picture(BoltOpen).hidden(),
    image(u"MixerCloseImage", u"MixerPanel", 166, 81, 60, 21).picture(BoltClose),
    plate(u"MixerHeadPanel", u"MixerPanel", 70, 30, 84, 14, u"СМЕСИТЕЛЬ"),

    // Compressor.
    motorPanel(u"MotorM4Panel", u"CompressorPanel", 28, 0, 36, 37),
    panel(u"CompressorHeadPanel", u"CompressorPanel", 1, 37, 91, 20).inner(bvLowered).caption(u"Компрессор"),

    // Motor symbols: circle, base, number.
    motorCircle(u"MotorM1Shape", u"MotorM1Panel", clBtnFace),
    motorBase(u"BaseM1Shape", u"MotorM1Panel", clBtnFace),
    motorLabel(u"MotorM1Label", u"MotorM1Panel", u"M1"),
    motorCircle(u"MotorM2Shape", u"MotorM2Panel", clBtnFace),
    motorBase(u"BaseM2Shape", u"MotorM2Panel", clBtnFace),
    motorLabel(u"MotorM2Label", u"MotorM2Panel", u"M2"),
    motorCircle(u"MotorM3Shape", u"MotorM3Panel", clBtnFace),
    motorBase(u"BaseM3Shape", u"MotorM3Panel", clBtnFace),
    motorLabel(u"MotorM3Label", u"MotorM3Panel", u"M3"),
    motorCircle(u"MotorM4Shape", u"MotorM4Panel", clLime),
    motorBase(u"BaseM4Shape", u"MotorM4Panel", clLime),
    motorLabel(u"MotorM4Label", u"MotorM4Panel", u"M4"),
    motorCircle(u"MotorM5Shape", u"MotorM5Panel", clLime),
    motorBase(u"BaseM5Shape", u"MotorM5Panel", clLime),
    motorLabel(u"MotorM5Label", u"MotorM5Panel", u"M5"),
    motorCircle(u"MotorM6Shape", u"MotorM6Panel", clBtnFace),
    motorBase(u"BaseM6Shape", u"MotorM6Panel", clBtnFace),
    motorLabel(u"MotorM6Label", u"MotorM6Panel", u"M6"),
    motorCircle(u"MotorM7Shape", u"MotorM7Panel", clBtnFace),
    motorBase(u"BaseM7Shape", u"MotorM7Panel", clBtnFace),
    motorLabel(u"MotorM7Label", u"MotorM7Panel", u"M7"),

    // Batch counter.
    readout(u"PlumpSumPanel", u"HeadPlumpSumPanel", 134, 2, 29, 18, u"0").font(12, clNavy),

    // Dosing control panel, its children from top to bottom.
    panel(u"DosatorHeadPanel", u"DosatorPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"= Панель  управления  ="),
    panel(u"StartingPanel", u"DosatorPanel").alTop(20).inner(bvRaised, 2).caption(u"ОБЩИЙ   П У С К")
        .hint(u"Запуск дозирования").onClick(u"StartingPanelClick"),
    panel(u"StopCyclePanel", u"DosatorPanel").alTop(21).inner(bvLowered, 2).caption(u"Стоп очередной  замес")
        .hint(u"Прервать цикл").disabled(),
    panel(u"StopPanel", u"DosatorPanel").alTop(20).inner(bvLowered, 2).font(12, clRed)
        .caption(u"ОБЩИЙ  С Т О П").hint(u"Прервать Дозирование").disabled().onClick(u"StopPanelClick"),
    panel(u"MixerBoltPanel", u"DosatorPanel").alTop(45).inner(bvLowered).coveredCaption(u"Panel1"),
    panel(u"HeadSumPlumpPanel", u"DosatorPanel").alBottom(21).inner(bvLowered).font(12, clBlue)
        .color(clCaptionText).caption(u" Загружено отвесов :").leftJustify(),

    panel(u"MixerBoltHeadPanel", u"MixerBoltPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"Задвижка смесителя"),
    panel(u"MixerBoltInPanel", u"MixerBoltPanel", 2, 22, 79, 20).inner(bvRaised, 2).caption(u"Открыть")
        .hint(u"Открыть ЗАДВИЖКУ смесителя").onClick(u"MixerBoltInPanelClick"),
    panel(u"MixerBoltOutPanel", u"MixerBoltPanel", 80, 22, 80, 20).inner(bvLowered, 2).caption(u"Закрыть")
        .hint(u"Закрыть ЗАДВИЖКУ смесителя").disabled().onClick(u"MixerBoltOutPanelClick"),
    readout(u"SumPlumpPanel", u"HeadSumPlumpPanel", 135, 3, 20, 14, u"0").noOuter().disabled(),

    // Mode line and the three dispenser terminals.
    panel(u"RegimPanel", u"TrmnlPanel").alTop(20).inner(bvLowered).color(clCaptionText).font(12, clRed)
        .caption(u"УСТАНОВКА ПРОГРАММЫ.  ЖДИТЕ."),
    panel(u"TrmnlCementPanel", u"TrmnlPanel", 2, 20, 143, 150).inner(bvLowered).coveredCaption(u"ManagementPanel"),
    panel(u"TrmnlWaterPanel", u"TrmnlPanel", 145, 20, 143, 150).inner(bvLowered).coveredCaption(u"ManagementPanel"),
    panel(u"TrmnlInertPanel", u"TrmnlPanel", 288, 20, 141, 150).inner(bvLowered).coveredCaption(u"ManagementPanel"),

    panel(u"CementHeadPanel", u"TrmnlCementPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"= Цемент ="),
    panel(u"CementStartPanel", u"TrmnlCementPanel").alTop(20).inner(bvRaised, 2).caption(u"П У С К")
        .hint(u"Запуск Дозатора  ЦЕМЕНТ").onClick(u"CementStartPanelClick"),
    panel(u"CementTaraPanel", u"TrmnlCementPanel").alTop(21).inner(bvRaised, 2).caption(u"ТАРА")
        .hint(u"Обнулить Дозатор  ЦЕМЕНТ").disabled().onClick(u"CementTaraPanelClick"),
    panel(u"CementStopPanel", u"TrmnlCementPanel").alTop(20).inner(bvLowered, 2).font(12, clRed)
        .caption(u"С Т О П").hint(u"Прервать Дозирование  ЦЕМЕНТ").disabled().onClick(u"CementStopPanelClick"),
    panel(u"CementBoltPanel", u"TrmnlCementPanel").alTop(45).inner(bvLowered).coveredCaption(u"CementBoltPanel"),
    panel(u"CmntPlumpPanel", u"TrmnlCementPanel").alBottom(20).inner(bvLowered).color(clCaptionText)
        .font(12, clBlue).caption(u"  Отвесов :").leftJustify(),
    panel(u"BoltHeadPanel", u"CementBoltPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u" Задвижка Цемента"),
    panel(u"CementBoltInPanel", u"CementBoltPanel", 2, 22, 68, 20).inner(bvRaised, 2).caption(u"Открыть")
        .hint(u"Открыть Задвижку Дозатора ЦЕМЕНТ").onClick(u"CementBoltInPanelClick"),
    panel(u"CementBoltOutPanel", u"CementBoltPanel", 70, 22, 68, 20).inner(bvLowered, 2).caption(u"Закрыть")
        .hint(u"Закрыть Задвижку Дозатора ЦЕМЕНТ").disabled().onClick(u"CementBoltOutPanelClick"),
    readout(u"CementPlumpPanel", u"CmntPlumpPanel", 70, 3, 68, 14, u"0").noOuter().disabled(),

    panel(u"WaterHeadPanel", u"TrmnlWaterPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"= Вода / Добавки ="),
    panel(u"WaterStartPanel", u"TrmnlWaterPanel").alTop(20).inner(bvRaised, 2).caption(u"П У С К")
        .hint(u"Запуск Дозатора  ВОДА/ДОБАВКИ").onClick(u"WaterStartPanelClick"),
    panel(u"WaterTaraPanel", u"TrmnlWaterPanel").alTop(21).inner(bvRaised, 2).caption(u"ТАРА")
        .hint(u"Обнулить Дозатор  ВОДА/ДОБАВКИ").disabled().onClick(u"WaterTaraPanelClick"),
    panel(u"WaterStopPanel", u"TrmnlWaterPanel").alTop(20).inner(bvLowered, 2).font(12, clRed)
        .caption(u"С Т О П").hint(u"Прервать Дозирование  ВОДА/ДОБАВКИ").disabled().onClick(u"WaterStopPanelClick"),
    panel(u"WaterBoltPanel", u"TrmnlWaterPanel").alTop(45).inner(bvLowered).coveredCaption(u"Panel1"),
    panel(u"WrtCmntPlumpPanel", u"TrmnlWaterPanel").alBottom(20).inner(bvLowered).color(clCaptionText)
        .font(12, clBlue).caption(u"  Отвесов :").leftJustify(),
    panel(u"WaterBoltHeadPanel", u"WaterBoltPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"Задв.Воды/Добавок"),
    panel(u"WaterBoltInPanel", u"WaterBoltPanel", 2, 22, 68, 20).inner(bvRaised, 2).caption(u"Открыть")
        .hint(u"Открыть Задвижку Дозатора ВОДА/ДОБАВКИ").onClick(u"WaterBoltInPanelClick"),
    panel(u"WaterBoltOutPanel", u"WaterBoltPanel", 70, 22, 68, 20).inner(bvLowered, 2).caption(u"Закрыть")
        .hint(u"Закрыть Задвижку Дозатора ВОДА/ДОБАВКИ").disabled().onClick(u"WaterBoltOutPanelClick"),
    readout(u"WaterPlumpPanel", u"WrtCmntPlumpPanel", 70, 3, 68, 14, u"0").noOuter().disabled(),

    panel(u"TrmnlInertHeadPanel", u"TrmnlInertPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"= Щебень / Песок ="),
    panel(u"InertStartPanel", u"TrmnlInertPanel").alTop(20).inner(bvRaised, 2).caption(u"П У С К")
        .hint(u"Запуск Дозатора  ПЕСОК/ЩЕБЕНЬ").onClick(u"InertStartPanelClick"),
    panel(u"InertTaraPanel", u"TrmnlInertPanel").alTop(21).inner(bvRaised, 2).caption(u"ТАРА")
        .hint(u"Обнулить Дозатор  ПЕСОК/ЩЕБЕНЬ").disabled().onClick(u"InertTaraPanelClick"),
    panel(u"InertStopPanel", u"TrmnlInertPanel").alTop(20).inner(bvLowered, 2).font(12, clRed)
        .caption(u"С Т О П").hint(u"Прервать Дозирование  ПЕСОК/ЩЕБЕНЬ").disabled().onClick(u"InertStopPanelClick"),
    panel(u"WeighTrmnlTrnsprtPanel", u"TrmnlInertPanel").alTop(45).inner(bvLowered).coveredCaption(u"Panel1"),
    panel(u"InrtPlumpPanel", u"TrmnlInertPanel").alBottom(20).inner(bvLowered).color(clCaptionText)
        .font(12, clBlue).caption(u" Отвесов :").leftJustify(),
    panel(u"WeightHeadTrnsprtPanel", u"WeighTrmnlTrnsprtPanel").alTop(20).inner(bvLowered).font(12, clBlue)
        .caption(u"Транспортер весов"),
    panel(u"WeightTrnsprtStartPanel", u"WeighTrmnlTrnsprtPanel", 2, 22, 70, 20).inner(bvRaised, 2).caption(u"ПУСК")
        .hint(u"Вкл.Весовой Транс-р").onClick(u"WeightTrnsprtStartPanelClick"),
    panel(u"WeightTrnsprtStopPanel", u"WeighTrmnlTrnsprtPanel", 70, 22, 68, 20).inner(bvLowered, 2).caption(u"СТОП")
        .hint(u"Выкл.Весовой Транс-р").disabled().onClick(u"WeightTrnsprtStopPanelClick"),
    readout(u"InertPlumpPanel", u"InrtPlumpPanel", 70, 3, 65, 14, u"0").noOuter().disabled(),

    // Operational journal.
    panel(u"JournalHeadPanel", u"InformationPanel").alTop(20).inner(bvLowered).color(clCaptionText)
        .caption(u"Оперативный журнал"),
    memo(u"MemoJournal", u"InformationPanel", 0, 0, 0, 0).alClient().noBorder().font(11, clNavy),
};
// clang-format on

static_assert(table.size() == 165, "the window holds 165 components");

// The status bar's six panels, with widths in pixels summing to 1045 (145 + 190 + 200 + 215 + 145
// + 150). The first four start with no text, two centred and two left-justified; the last two
// start with day and time captions. The status bar item itself is aligned to the window's bottom
// and is 18 pixels high.
constexpr std::array<StatusPanel, 6> statusBarPanels{{
    {145, Alignment::taCenter, u""},
    {190, Alignment::taCenter, u""},
    {200, Alignment::taCenter, u""},
    {215, Alignment::taLeftJustify, u""},
    {145, Alignment::taLeftJustify, u" Сегодня: 07.07.07"},
    {150, Alignment::taLeftJustify, u" Время: 20:15:00"},
}};

} // namespace

// Hands out the whole table in its listed order. The span points at an array of static storage, so
// callers may keep it for as long as the program runs.
std::span<const Item> components() { return table; }

// A linear search over the 165 items that compares names exactly, so case and spacing must match.
// The first match wins, which is enough because no two items in the table share a name.
const Item *find(QStringView name)
{
    for (const Item &item : table)
        if (item.name == name)
            return &item;
    // Reached for any name the table lacks, the empty name included, since no item has one.
    // Callers must check for null before using the result.
    return nullptr;
}

// Like components(), the span stays valid for the whole run, because the six panels are a fixed
// array that never changes.
std::span<const StatusPanel> statusPanels() { return statusBarPanels; }

} // namespace rbu::console::layout
