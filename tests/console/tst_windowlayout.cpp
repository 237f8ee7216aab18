// The window as laid out: every component's tree, place, size, stacking,
// caption, hint and initial state, the looks of the panels, the window itself,
// the menu, the status bar and the information memos. The expected values are
// written out here from the plant's layout, not read from the console's own
// table, so a slip in either shows.
// Over 500 lines for that reason: the expected table of every component is
// most of the file, and it is read best in one piece beside its checks.
#include "windowtest.h"

#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace rbu;
using namespace rbu::console;
using rbu::test::WindowPerRow;

namespace
{

// Each kind names, through kindClass, the class a component must inherit. captionFits_data also
// filters on it: every L row is measured, but a P row only when it has a non-empty caption and is
// not covered.
enum Kind { P, I, S, L, M }; // panel, image, shape, label, memo
// Plain bool aliases so each table row reads as words. Shown and Hidden fill the visible column,
// On and Off the enabled column.
constexpr bool Shown = true, Hidden = false, On = true, Off = false;

// One row of the start-up table. component() checks every field of it, and everyComponentIsThere
// matches the set of names against the layout's own list in both directions.
struct Expected {
    // The object name. The window is searched for it, and it must equal the layout item's name,
    // since everyComponentIsThere compares the two sets by these strings.
    const char16_t *name;
    Kind kind;
    // The parent as the layout names it. Children of the diagram's client widget are written
    // "FrmMain", which layoutParent produces from the real parent and stackingOrder maps back to
    // the client widget.
    const char16_t *parent;
    // Position and size in the parent's coordinates, compared exactly with QWidget::geometry, so a
    // one-pixel shift in the layout fails its row.
    QRect geometry;
    bool visible;
    bool enabled;
    // A null caption means the row has no text to check; component() returns before the caption
    // step. An empty string instead demands an empty caption, as for CementCmpnt1Panel.
    const char16_t *caption; // "%" stands for the locale's decimal separator
    // Compared with the widget's toolTip; an empty string demands no tooltip at all, which holds
    // for every component that has no hint.
    const char16_t *hint;
};

// Every widget of the window with its state right after start-up, in the
// order of the layout's groups.
const Expected components[] = {
    // clang-format off
    // the window's own components
    {u"MacadamPanel", P, u"FrmMain", {447, 197, 366, 154}, Shown, On, u"MacadamPanel", u""},
    {u"CementBunkPanel", P, u"FrmMain", {2, 77, 180, 180}, Shown, On, u"", u""},
    {u"CementPanel", P, u"FrmMain", {146, 260, 220, 118}, Shown, On, u"", u""},
    {u"WaterBunkPanel", P, u"FrmMain", {220, 203, 195, 55}, Shown, On, u"WaterBunkPanel", u""},
    {u"TrnsprtrBasePanel", P, u"FrmMain", {366, 349, 160, 33}, Shown, On, u"", u""},
    {u"WeightTrnsprtPanel", P, u"FrmMain", {589, 350, 81, 20}, Shown, On, u"0 кГ", u""},
    {u"MixerPanel", P, u"FrmMain", {148, 382, 240, 105}, Shown, On, u"MixerPanel", u""},
    {u"CompressorPanel", P, u"FrmMain", {73, 0, 94, 58}, Shown, On, u"", u""},
    {u"MotorM5Panel", P, u"FrmMain", {233, 355, 37, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"DosatorPanel", P, u"FrmMain", {231, 41, 164, 151}, Shown, On, u"DosatorPanel", u""},
    {u"NameRecipePanel", P, u"FrmMain", {231, 0, 593, 20}, Shown, On, u"Загружен рецепт :   П Р О Б А  1", u""},
    {u"TrmnlPanel", P, u"FrmMain", {396, 20, 429, 172}, Shown, On, u"TrmnlPanel", u""},
    {u"InformationPanel", P, u"FrmMain", {495, 390, 420, 171}, Shown, On, u"InformationPanel", u""},
    {u"MotorM6Panel", P, u"FrmMain", {450, 382, 37, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"MotorM7Panel", P, u"FrmMain", {752, 350, 37, 36}, Shown, On, u"MotorM1Panel", u""},
    {u"HeadPlumpSumPanel", P, u"FrmMain", {231, 21, 164, 20}, Shown, On, u" Отгружено замесов:", u""},
    {u"RecipeMemo", M, u"FrmMain", {0, 0, 361, 113}, Hidden, On, nullptr, u""},
    {u"ParamMemo", M, u"FrmMain", {0, 0, 385, 81}, Hidden, On, nullptr, u""},
    {u"ReportMemo", M, u"FrmMain", {0, 0, 385, 137}, Hidden, On, nullptr, u""},

    // aggregate bins and the weighing conveyor
    {u"Macadam1Panel", P, u"MacadamPanel", {0, 0, 122, 115}, Shown, On, u"Macadam1Panel", u""},
    {u"Macadam2Panel", P, u"MacadamPanel", {122, 0, 122, 115}, Shown, On, u"Macadam1Panel", u""},
    {u"SandPanel", P, u"MacadamPanel", {244, 0, 122, 115}, Shown, On, u"SandPanel", u""},
    {u"TrnsprtrWghtPanel", P, u"MacadamPanel", {33, 122, 315, 33}, Shown, On, u"", u""},
    {u"Macadam1Image", I, u"Macadam1Panel", {0, 0, 122, 98}, Shown, On, nullptr, u""},
    {u"Macadam1OpenImage", I, u"Macadam1Panel", {33, 93, 60, 19}, Hidden, On, nullptr, u""},
    {u"Macadam1CloseImage", I, u"Macadam1Panel", {33, 93, 60, 21}, Shown, On, nullptr, u""},
    {u"Macadam1HeadPanel", P, u"Macadam1Panel", {19, 8, 85, 20}, Shown, On, u"ЩЕБЕНЬ 1", u""},
    {u"Macadam2Image", I, u"Macadam2Panel", {0, 0, 122, 98}, Shown, On, nullptr, u""},
    {u"Macadam2OpenImage", I, u"Macadam2Panel", {33, 93, 60, 19}, Hidden, On, nullptr, u""},
    {u"Macadam2CloseImage", I, u"Macadam2Panel", {33, 93, 60, 19}, Shown, On, nullptr, u""},
    {u"Macadam2HeadPanel", P, u"Macadam2Panel", {19, 8, 85, 20}, Shown, On, u"ЩЕБЕНЬ 2", u""},
    {u"SandImage", I, u"SandPanel", {0, 0, 122, 98}, Shown, On, nullptr, u""},
    {u"SandOpenImage", I, u"SandPanel", {33, 93, 60, 19}, Hidden, On, nullptr, u""},
    {u"SandCloseImage", I, u"SandPanel", {33, 93, 60, 21}, Shown, On, nullptr, u""},
    {u"SandHeadPanel", P, u"SandPanel", {19, 8, 85, 20}, Shown, On, u"ПЕСОК", u""},
    {u"WghtTrnsprtLeftImage", I, u"TrnsprtrWghtPanel", {2, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt1Image", I, u"TrnsprtrWghtPanel", {33, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt2Image", I, u"TrnsprtrWghtPanel", {64, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt3Image", I, u"TrnsprtrWghtPanel", {95, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt4Image", I, u"TrnsprtrWghtPanel", {126, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt5Image", I, u"TrnsprtrWghtPanel", {157, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt6Image", I, u"TrnsprtrWghtPanel", {188, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt7Image", I, u"TrnsprtrWghtPanel", {219, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprt8Image", I, u"TrnsprtrWghtPanel", {250, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"WghtTrnsprtRightImage", I, u"TrnsprtrWghtPanel", {281, 2, 35, 31}, Shown, On, nullptr, u""},

    // cement bunkers and motor M1; bar 1 shows the full bunker from start-up
    {u"CementBunkImage", I, u"CementBunkPanel", {0, 120, 178, 49}, Shown, On, nullptr, u""},
    {u"CementBunk1Panel", P, u"CementBunkPanel", {0, 0, 73, 120}, Shown, On, u"Macadam1Panel", u""},
    {u"CementBunk2Panel", P, u"CementBunkPanel", {81, 0, 73, 120}, Shown, On, u"Macadam1Panel", u""},
    {u"MotorM1Panel", P, u"CementBunkPanel", {0, 144, 37, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"CementBunk1OpenImage", I, u"CementBunk1Panel", {5, 98, 60, 21}, Shown, On, nullptr, u""},
    {u"CementBunk1Image", I, u"CementBunk1Panel", {0, 0, 73, 97}, Shown, On, nullptr, u""},
    {u"CementBunk1CloseImage", I, u"CementBunk1Panel", {5, 98, 60, 21}, Hidden, On, nullptr, u""},
    {u"CementBunk1HeadPanel", P, u"CementBunk1Panel", {9, 82, 57, 14}, Shown, On, u"цемент 1", u""},
    {u"Cement1LavelPanel", P, u"CementBunk1Panel", {3, 1, 68, 81}, Shown, On, u"", u""},
    {u"CementCmpnt1Panel", P, u"Cement1LavelPanel", {0, 0, 73, 79}, Shown, On, u"", u""},
    {u"CmntBunk1LavelPanel", P, u"Cement1LavelPanel", {1, 40, 65, 20}, Shown, On, u"100%0 %", u"Переход на бункер ЦЕМЕНТ 2"},
    {u"CementBunk2OpenImage", I, u"CementBunk2Panel", {5, 98, 60, 21}, Hidden, On, nullptr, u""},
    {u"CementBunk2Image", I, u"CementBunk2Panel", {0, 0, 73, 97}, Shown, On, nullptr, u""},
    {u"CementBunk2CloseImage", I, u"CementBunk2Panel", {5, 98, 60, 21}, Shown, On, nullptr, u""},
    {u"CementBunk2HeadPanel", P, u"CementBunk2Panel", {9, 82, 57, 14}, Shown, On, u"цемент 2", u""},
    {u"Cement2LavelPanel", P, u"CementBunk2Panel", {3, 1, 68, 81}, Shown, On, u"", u""},
    {u"CementCmpnt2Panel", P, u"Cement2LavelPanel", {0, 77, 67, 4}, Shown, On, u"", u""},
    {u"CmntBunk2LavelPanel", P, u"Cement2LavelPanel", {0, 40, 65, 20}, Shown, On, u"0%", u"Переход на бункер ЦЕМЕНТ 1"},

    // cement and water dispensers
    {u"CementWghtPanel", P, u"CementPanel", {0, 0, 85, 117}, Shown, On, u"Macadam1Panel", u""},
    {u"WaterWghtPanel", P, u"CementPanel", {126, 0, 85, 117}, Shown, On, u"Macadam1Panel", u""},
    {u"CementWghtOpenImage", I, u"CementWghtPanel", {11, 98, 60, 18}, Hidden, On, nullptr, u""},
    {u"CementWghtImage", I, u"CementWghtPanel", {0, 0, 85, 98}, Shown, On, nullptr, u""},
    {u"CementWghtCloseImage", I, u"CementWghtPanel", {11, 98, 60, 21}, Shown, On, nullptr, u""},
    {u"CementWghtHeadPanel", P, u"CementWghtPanel", {1, 16, 84, 14}, Shown, On, u"ЦЕМЕНТ", u""},
    {u"CementWeightPanel", P, u"CementWghtPanel", {1, 37, 83, 20}, Shown, On, u"0 кГ", u""},
    {u"WaterWghtOpenImage", I, u"WaterWghtPanel", {11, 98, 60, 18}, Hidden, On, nullptr, u""},
    {u"WaterWghtImage", I, u"WaterWghtPanel", {0, 0, 85, 98}, Shown, On, nullptr, u""},
    {u"WaterWghtCloseImage", I, u"WaterWghtPanel", {11, 98, 60, 21}, Shown, On, nullptr, u""},
    {u"WaterWghtHeadPanel", P, u"WaterWghtPanel", {1, 8, 84, 14}, Shown, On, u"ВОДА", u""},
    {u"AdditiveHeadPanel", P, u"WaterWghtPanel", {1, 23, 84, 14}, Shown, On, u"ДОБАВКИ", u""},
    {u"WaterWeightPanel", P, u"WaterWghtPanel", {1, 37, 83, 20}, Shown, On, u"0 кГ", u""},

    // water tank, pumps, collecting conveyor, mixer, compressor
    {u"WaterBunkImage", I, u"WaterBunkPanel", {37, 0, 118, 55}, Shown, On, nullptr, u""},
    {u"MotorM2Panel", P, u"WaterBunkPanel", {0, 0, 37, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"MotorM3Panel", P, u"WaterBunkPanel", {155, 0, 36, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"Trnsprt1Image", I, u"TrnsprtrBasePanel", {33, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"TrnsprtLeftImage", I, u"TrnsprtrBasePanel", {2, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"Trnsprt2Image", I, u"TrnsprtrBasePanel", {64, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"Trnsprt3Image", I, u"TrnsprtrBasePanel", {95, 2, 31, 31}, Shown, On, nullptr, u""},
    {u"TrnsprtRightImage", I, u"TrnsprtrBasePanel", {126, 2, 35, 31}, Shown, On, nullptr, u""},
    {u"MixerImage", I, u"MixerPanel", {0, 0, 236, 81}, Shown, On, nullptr, u""},
    {u"MixerOpenImage", I, u"MixerPanel", {166, 81, 60, 21}, Hidden, On, nullptr, u""},
    {u"MixerCloseImage", I, u"MixerPanel", {166, 81, 60, 21}, Shown, On, nullptr, u""},
    {u"MixerHeadPanel", P, u"MixerPanel", {70, 30, 84, 14}, Shown, On, u"СМЕСИТЕЛЬ", u""},
    {u"MotorM4Panel", P, u"CompressorPanel", {28, 0, 36, 37}, Shown, On, u"MotorM1Panel", u""},
    {u"CompressorHeadPanel", P, u"CompressorPanel", {1, 37, 91, 20}, Shown, On, u"Компрессор", u""},

    // motor symbols
    {u"MotorM1Shape", S, u"MotorM1Panel", {0, 0, 37, 37}, Shown, On, nullptr, u""},
    {u"BaseM1Shape", S, u"MotorM1Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM1Label", L, u"MotorM1Panel", {10, 11, 18, 13}, Shown, On, u"M1", u""},
    {u"MotorM2Shape", S, u"MotorM2Panel", {0, 0, 37, 37}, Shown, On, nullptr, u""},
    {u"BaseM2Shape", S, u"MotorM2Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM2Label", L, u"MotorM2Panel", {10, 11, 18, 13}, Shown, On, u"M2", u""},
    {u"MotorM3Shape", S, u"MotorM3Panel", {0, 0, 36, 37}, Shown, On, nullptr, u""},
    {u"BaseM3Shape", S, u"MotorM3Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM3Label", L, u"MotorM3Panel", {10, 11, 18, 13}, Shown, On, u"M3", u""},
    {u"MotorM4Shape", S, u"MotorM4Panel", {0, 0, 36, 37}, Shown, On, nullptr, u""},
    {u"BaseM4Shape", S, u"MotorM4Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM4Label", L, u"MotorM4Panel", {10, 11, 18, 13}, Shown, On, u"M4", u""},
    {u"MotorM5Shape", S, u"MotorM5Panel", {0, 0, 37, 37}, Shown, On, nullptr, u""},
    {u"BaseM5Shape", S, u"MotorM5Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM5Label", L, u"MotorM5Panel", {10, 11, 18, 13}, Shown, On, u"M5", u""},
    {u"MotorM6Shape", S, u"MotorM6Panel", {0, 0, 37, 37}, Shown, On, nullptr, u""},
    {u"BaseM6Shape", S, u"MotorM6Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM6Label", L, u"MotorM6Panel", {10, 11, 18, 13}, Shown, On, u"M6", u""},
    {u"MotorM7Shape", S, u"MotorM7Panel", {0, 0, 37, 36}, Shown, On, nullptr, u""},
    {u"BaseM7Shape", S, u"MotorM7Panel", {2, 33, 32, 3}, Shown, On, nullptr, u""},
    {u"MotorM7Label", L, u"MotorM7Panel", {10, 11, 18, 13}, Shown, On, u"M7", u""},

    // batch counter
    {u"PlumpSumPanel", P, u"HeadPlumpSumPanel", {134, 2, 29, 18}, Shown, On, u"0", u""},

    // dosing control panel: its client area lies 2 pixels inside its bevels
    {u"DosatorHeadPanel", P, u"DosatorPanel", {2, 2, 160, 20}, Shown, On, u"= Панель  управления  =", u""},
    {u"StartingPanel", P, u"DosatorPanel", {2, 22, 160, 20}, Shown, On, u"ОБЩИЙ   П У С К", u"Запуск дозирования"},
    {u"StopCyclePanel", P, u"DosatorPanel", {2, 42, 160, 21}, Shown, Off, u"Стоп очередной  замес", u"Прервать цикл"},
    {u"StopPanel", P, u"DosatorPanel", {2, 63, 160, 20}, Shown, Off, u"ОБЩИЙ  С Т О П", u"Прервать Дозирование"},
    {u"MixerBoltPanel", P, u"DosatorPanel", {2, 83, 160, 45}, Shown, On, u"Panel1", u""},
    {u"HeadSumPlumpPanel", P, u"DosatorPanel", {2, 128, 160, 21}, Shown, On, u" Загружено отвесов :", u""},
    {u"MixerBoltHeadPanel", P, u"MixerBoltPanel", {2, 2, 156, 20}, Shown, On, u"Задвижка смесителя", u""},
    {u"MixerBoltInPanel", P, u"MixerBoltPanel", {2, 22, 79, 20}, Shown, On, u"Открыть", u"Открыть ЗАДВИЖКУ смесителя"},
    {u"MixerBoltOutPanel", P, u"MixerBoltPanel", {80, 22, 80, 20}, Shown, Off, u"Закрыть", u"Закрыть ЗАДВИЖКУ смесителя"},
    {u"SumPlumpPanel", P, u"HeadSumPlumpPanel", {135, 3, 20, 14}, Shown, Off, u"0", u""},

    // mode line and the dispenser terminals
    {u"RegimPanel", P, u"TrmnlPanel", {2, 2, 425, 20}, Shown, On, u"= РУЧНОЙ Режим =", u""},
    {u"TrmnlCementPanel", P, u"TrmnlPanel", {2, 20, 143, 150}, Shown, On, u"ManagementPanel", u""},
    {u"TrmnlWaterPanel", P, u"TrmnlPanel", {145, 20, 143, 150}, Shown, On, u"ManagementPanel", u""},
    {u"TrmnlInertPanel", P, u"TrmnlPanel", {288, 20, 141, 150}, Shown, On, u"ManagementPanel", u""},

    {u"CementHeadPanel", P, u"TrmnlCementPanel", {2, 2, 139, 20}, Shown, On, u"= Цемент =", u""},
    {u"CementStartPanel", P, u"TrmnlCementPanel", {2, 22, 139, 20}, Shown, On, u"П У С К", u"Запуск Дозатора  ЦЕМЕНТ"},
    {u"CementTaraPanel", P, u"TrmnlCementPanel", {2, 42, 139, 21}, Shown, Off, u"ТАРА", u"Обнулить Дозатор  ЦЕМЕНТ"},
    {u"CementStopPanel", P, u"TrmnlCementPanel", {2, 63, 139, 20}, Shown, Off, u"С Т О П", u"Прервать Дозирование  ЦЕМЕНТ"},
    {u"CementBoltPanel", P, u"TrmnlCementPanel", {2, 83, 139, 45}, Shown, On, u"CementBoltPanel", u""},
    {u"CmntPlumpPanel", P, u"TrmnlCementPanel", {2, 128, 139, 20}, Shown, On, u"  Отвесов :", u""},
    {u"BoltHeadPanel", P, u"CementBoltPanel", {2, 2, 135, 20}, Shown, On, u" Задвижка Цемента", u""},
    {u"CementBoltInPanel", P, u"CementBoltPanel", {2, 22, 68, 20}, Shown, On, u"Открыть", u"Открыть Задвижку Дозатора ЦЕМЕНТ"},
    {u"CementBoltOutPanel", P, u"CementBoltPanel", {70, 22, 68, 20}, Shown, Off, u"Закрыть", u"Закрыть Задвижку Дозатора ЦЕМЕНТ"},
    {u"CementPlumpPanel", P, u"CmntPlumpPanel", {70, 3, 68, 14}, Shown, Off, u"0", u""},

    {u"WaterHeadPanel", P, u"TrmnlWaterPanel", {2, 2, 139, 20}, Shown, On, u"= Вода / Добавки =", u""},
    {u"WaterStartPanel", P, u"TrmnlWaterPanel", {2, 22, 139, 20}, Shown, On, u"П У С К", u"Запуск Дозатора  ВОДА/ДОБАВКИ"},
    {u"WaterTaraPanel", P, u"TrmnlWaterPanel", {2, 42, 139, 21}, Shown, Off, u"ТАРА", u"Обнулить Дозатор  ВОДА/ДОБАВКИ"},
    {u"WaterStopPanel", P, u"TrmnlWaterPanel", {2, 63, 139, 20}, Shown, Off, u"С Т О П", u"Прервать Дозирование  ВОДА/ДОБАВКИ"},
    {u"WaterBoltPanel", P, u"TrmnlWaterPanel", {2, 83, 139, 45}, Shown, On, u"Panel1", u""},
    {u"WrtCmntPlumpPanel", P, u"TrmnlWaterPanel", {2, 128, 139, 20}, Shown, On, u"  Отвесов :", u""},
    {u"WaterBoltHeadPanel", P, u"WaterBoltPanel", {2, 2, 135, 20}, Shown, On, u"Задв.Воды/Добавок", u""},
    {u"WaterBoltInPanel", P, u"WaterBoltPanel", {2, 22, 68, 20}, Shown, On, u"Открыть", u"Открыть Задвижку Дозатора ВОДА/ДОБАВКИ"},
    {u"WaterBoltOutPanel", P, u"WaterBoltPanel", {70, 22, 68, 20}, Shown, Off, u"Закрыть", u"Закрыть Задвижку Дозатора ВОДА/ДОБАВКИ"},
    {u"WaterPlumpPanel", P, u"WrtCmntPlumpPanel", {70, 3, 68, 14}, Shown, Off, u"0", u""},

    {u"TrmnlInertHeadPanel", P, u"TrmnlInertPanel", {2, 2, 137, 20}, Shown, On, u"= Щебень / Песок =", u""},
    {u"InertStartPanel", P, u"TrmnlInertPanel", {2, 22, 137, 20}, Shown, On, u"П У С К", u"Запуск Дозатора  ПЕСОК/ЩЕБЕНЬ"},
    {u"InertTaraPanel", P, u"TrmnlInertPanel", {2, 42, 137, 21}, Shown, Off, u"ТАРА", u"Обнулить Дозатор  ПЕСОК/ЩЕБЕНЬ"},
    {u"InertStopPanel", P, u"TrmnlInertPanel", {2, 63, 137, 20}, Shown, Off, u"С Т О П", u"Прервать Дозирование  ПЕСОК/ЩЕБЕНЬ"},
    {u"WeighTrmnlTrnsprtPanel", P, u"TrmnlInertPanel", {2, 83, 137, 45}, Shown, On, u"Panel1", u""},
    {u"InrtPlumpPanel", P, u"TrmnlInertPanel", {2, 128, 137, 20}, Shown, On, u" Отвесов :", u""},
    {u"WeightHeadTrnsprtPanel", P, u"WeighTrmnlTrnsprtPanel", {2, 2, 133, 20}, Shown, On, u"Транспортер весов", u""},
    {u"WeightTrnsprtStartPanel", P, u"WeighTrmnlTrnsprtPanel", {2, 22, 70, 20}, Shown, On, u"ПУСК", u"Вкл.Весовой Транс-р"},
    {u"WeightTrnsprtStopPanel", P, u"WeighTrmnlTrnsprtPanel", {70, 22, 68, 20}, Shown, Off, u"СТОП", u"Выкл.Весовой Транс-р"},
    {u"InertPlumpPanel", P, u"InrtPlumpPanel", {70, 3, 65, 14}, Shown, Off, u"0", u""},

    // operational journal
    {u"JournalHeadPanel", P, u"InformationPanel", {2, 2, 416, 20}, Shown, On, u"Оперативный журнал", u""},
    {u"MemoJournal", M, u"InformationPanel", {2, 22, 416, 147}, Shown, On, nullptr, u""},
    // clang-format on
};

// Each parent's children from the bottom of the stack to the top: graphic
// controls under windowed ones, later-listed ones above earlier ones.
const std::pair<const char16_t *, std::vector<const char16_t *>> stacking[] = {
    // clang-format off
    {u"FrmMain", {u"MacadamPanel", u"CementBunkPanel", u"CementPanel", u"WaterBunkPanel", u"TrnsprtrBasePanel",
        u"WeightTrnsprtPanel", u"MixerPanel", u"CompressorPanel", u"MotorM5Panel", u"DosatorPanel",
        u"NameRecipePanel", u"TrmnlPanel", u"InformationPanel", u"MotorM6Panel", u"MotorM7Panel",
        u"HeadPlumpSumPanel", u"RecipeMemo", u"ParamMemo", u"ReportMemo"}},
    {u"MacadamPanel", {u"Macadam1Panel", u"Macadam2Panel", u"SandPanel", u"TrnsprtrWghtPanel"}},
    {u"Macadam1Panel", {u"Macadam1Image", u"Macadam1OpenImage", u"Macadam1CloseImage", u"Macadam1HeadPanel"}},
    {u"Macadam2Panel", {u"Macadam2Image", u"Macadam2OpenImage", u"Macadam2CloseImage", u"Macadam2HeadPanel"}},
    {u"SandPanel", {u"SandImage", u"SandOpenImage", u"SandCloseImage", u"SandHeadPanel"}},
    {u"TrnsprtrWghtPanel", {u"WghtTrnsprtLeftImage", u"WghtTrnsprt1Image", u"WghtTrnsprt2Image", u"WghtTrnsprt3Image",
        u"WghtTrnsprt4Image", u"WghtTrnsprt5Image", u"WghtTrnsprt6Image", u"WghtTrnsprt7Image", u"WghtTrnsprt8Image",
        u"WghtTrnsprtRightImage"}},
    {u"CementBunkPanel", {u"CementBunkImage", u"CementBunk1Panel", u"CementBunk2Panel", u"MotorM1Panel"}},
    {u"CementBunk1Panel", {u"CementBunk1OpenImage", u"CementBunk1Image", u"CementBunk1CloseImage",
        u"CementBunk1HeadPanel", u"Cement1LavelPanel"}},
    {u"CementBunk2Panel", {u"CementBunk2OpenImage", u"CementBunk2Image", u"CementBunk2CloseImage",
        u"CementBunk2HeadPanel", u"Cement2LavelPanel"}},
    {u"Cement1LavelPanel", {u"CementCmpnt1Panel", u"CmntBunk1LavelPanel"}},
    {u"Cement2LavelPanel", {u"CementCmpnt2Panel", u"CmntBunk2LavelPanel"}},
    {u"CementPanel", {u"CementWghtPanel", u"WaterWghtPanel"}},
    {u"CementWghtPanel", {u"CementWghtOpenImage", u"CementWghtImage", u"CementWghtCloseImage",
        u"CementWghtHeadPanel", u"CementWeightPanel"}},
    {u"WaterWghtPanel", {u"WaterWghtOpenImage", u"WaterWghtImage", u"WaterWghtCloseImage",
        u"WaterWghtHeadPanel", u"AdditiveHeadPanel", u"WaterWeightPanel"}},
    {u"WaterBunkPanel", {u"WaterBunkImage", u"MotorM2Panel", u"MotorM3Panel"}},
    {u"TrnsprtrBasePanel", {u"Trnsprt1Image", u"TrnsprtLeftImage", u"Trnsprt2Image", u"Trnsprt3Image",
        u"TrnsprtRightImage"}},
    {u"MixerPanel", {u"MixerImage", u"MixerOpenImage", u"MixerCloseImage", u"MixerHeadPanel"}},
    {u"CompressorPanel", {u"MotorM4Panel", u"CompressorHeadPanel"}},
    {u"MotorM1Panel", {u"MotorM1Shape", u"BaseM1Shape", u"MotorM1Label"}},
    {u"MotorM2Panel", {u"MotorM2Shape", u"BaseM2Shape", u"MotorM2Label"}},
    {u"MotorM3Panel", {u"MotorM3Shape", u"BaseM3Shape", u"MotorM3Label"}},
    {u"MotorM4Panel", {u"MotorM4Shape", u"BaseM4Shape", u"MotorM4Label"}},
    {u"MotorM5Panel", {u"MotorM5Shape", u"BaseM5Shape", u"MotorM5Label"}},
    {u"MotorM6Panel", {u"MotorM6Shape", u"BaseM6Shape", u"MotorM6Label"}},
    {u"MotorM7Panel", {u"MotorM7Shape", u"BaseM7Shape", u"MotorM7Label"}},
    {u"HeadPlumpSumPanel", {u"PlumpSumPanel"}},
    {u"DosatorPanel", {u"DosatorHeadPanel", u"StartingPanel", u"StopCyclePanel", u"StopPanel", u"MixerBoltPanel",
        u"HeadSumPlumpPanel"}},
    {u"MixerBoltPanel", {u"MixerBoltHeadPanel", u"MixerBoltInPanel", u"MixerBoltOutPanel"}},
    {u"HeadSumPlumpPanel", {u"SumPlumpPanel"}},
    {u"TrmnlPanel", {u"RegimPanel", u"TrmnlCementPanel", u"TrmnlWaterPanel", u"TrmnlInertPanel"}},
    {u"TrmnlCementPanel", {u"CementHeadPanel", u"CementStartPanel", u"CementTaraPanel", u"CementStopPanel",
        u"CementBoltPanel", u"CmntPlumpPanel"}},
    {u"CementBoltPanel", {u"BoltHeadPanel", u"CementBoltInPanel", u"CementBoltOutPanel"}},
    {u"CmntPlumpPanel", {u"CementPlumpPanel"}},
    {u"TrmnlWaterPanel", {u"WaterHeadPanel", u"WaterStartPanel", u"WaterTaraPanel", u"WaterStopPanel",
        u"WaterBoltPanel", u"WrtCmntPlumpPanel"}},
    {u"WaterBoltPanel", {u"WaterBoltHeadPanel", u"WaterBoltInPanel", u"WaterBoltOutPanel"}},
    {u"WrtCmntPlumpPanel", {u"WaterPlumpPanel"}},
    {u"TrmnlInertPanel", {u"TrmnlInertHeadPanel", u"InertStartPanel", u"InertTaraPanel", u"InertStopPanel",
        u"WeighTrmnlTrnsprtPanel", u"InrtPlumpPanel"}},
    {u"WeighTrmnlTrnsprtPanel", {u"WeightHeadTrnsprtPanel", u"WeightTrnsprtStartPanel", u"WeightTrnsprtStopPanel"}},
    {u"InrtPlumpPanel", {u"InertPlumpPanel"}},
    {u"InformationPanel", {u"JournalHeadPanel", u"MemoJournal"}},
    // clang-format on
};

using enum Color;
using enum Bevel;
// Short names for the two alignments the looks table uses, so each row stays on one line.
constexpr auto Left = layout::Alignment::taLeftJustify;
constexpr auto Centre = layout::Alignment::taCenter;

// How one panel is drawn, checked field by field in panelLook against the Panel found by name;
// only Panels appear in the looks table.
struct Look {
    const char16_t *name;
    Bevel outer;
    Bevel inner;
    // Compared with Panel::bevelWidth; the table uses 1 for most panels and 2 for the clickable
    // buttons and bunker readouts.
    int bevelWidth;
    Color color;
    // Compared with font().pixelSize(), so the value is a pixel height, not a point size; a font
    // set in points would fail here.
    int fontPixels;
    Color fontColor;
    // The five left-justified panels are the heads that hold a count readout, and captionFits_data
    // gives each of them an extra row measuring the caption only up to that readout.
    layout::Alignment alignment;
};

// How each panel is drawn at start-up.
const Look looks[] = {
    // clang-format off
    {u"MacadamPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementBunkPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"WaterBunkPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"TrnsprtrBasePanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"WeightTrnsprtPanel", bvRaised, bvLowered, 1, clCaptionText, 10, clNavy, Centre},
    {u"MixerPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CompressorPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"DosatorPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"NameRecipePanel", bvRaised, bvLowered, 1, clCaptionText, 12, clRed, Centre},
    {u"TrmnlPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"InformationPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"HeadPlumpSumPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clBlue, Left},
    {u"Macadam1Panel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"Macadam2Panel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"SandPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"TrnsprtrWghtPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementBunk1Panel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementBunk2Panel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"Cement1LavelPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"Cement2LavelPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementCmpnt1Panel", bvNone, bvNone, 1, clMoneyGreen, 10, clNavy, Centre},
    {u"CementCmpnt2Panel", bvNone, bvNone, 1, clMoneyGreen, 10, clNavy, Centre},
    {u"CementWghtPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    {u"WaterWghtPanel", bvNone, bvNone, 1, clBtnFace, 10, clNavy, Centre},
    // name plates
    {u"Macadam1HeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"Macadam2HeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"SandHeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"CementBunk1HeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"CementBunk2HeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"CementWghtHeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"WaterWghtHeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"AdditiveHeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    {u"MixerHeadPanel", bvNone, bvNone, 1, clBackground, 12, clWhite, Centre},
    // readouts; the bunker readouts show bunker 1 selected
    {u"CmntBunk1LavelPanel", bvRaised, bvLowered, 2, clCaptionText, 10, clNavy, Centre},
    {u"CmntBunk2LavelPanel", bvRaised, bvRaised, 2, clCaptionText, 10, clNavy, Centre},
    {u"CementWeightPanel", bvRaised, bvLowered, 1, clCaptionText, 10, clNavy, Centre},
    {u"WaterWeightPanel", bvRaised, bvLowered, 1, clCaptionText, 10, clNavy, Centre},
    {u"PlumpSumPanel", bvRaised, bvNone, 1, clCaptionText, 12, clNavy, Centre},
    {u"SumPlumpPanel", bvNone, bvNone, 1, clCaptionText, 10, clNavy, Centre},
    {u"CementPlumpPanel", bvNone, bvNone, 1, clCaptionText, 10, clNavy, Centre},
    {u"WaterPlumpPanel", bvNone, bvNone, 1, clCaptionText, 10, clNavy, Centre},
    {u"InertPlumpPanel", bvNone, bvNone, 1, clCaptionText, 10, clNavy, Centre},
    // motor panels
    {u"MotorM1Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM2Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM3Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM4Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM5Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM6Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"MotorM7Panel", bvNone, bvNone, 1, clBackground, 10, clNavy, Centre},
    {u"CompressorHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    // dosing control panel
    {u"DosatorHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"StartingPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"StopCyclePanel", bvRaised, bvLowered, 2, clBtnFace, 10, clNavy, Centre},
    {u"StopPanel", bvRaised, bvLowered, 2, clBtnFace, 12, clRed, Centre},
    {u"MixerBoltPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"HeadSumPlumpPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clBlue, Left},
    {u"MixerBoltHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"MixerBoltInPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"MixerBoltOutPanel", bvRaised, bvLowered, 2, clBtnFace, 10, clNavy, Centre},
    // mode line and terminals
    {u"RegimPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clRed, Centre},
    {u"TrmnlCementPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"TrmnlWaterPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"TrmnlInertPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"CementHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"CementStartPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"CementTaraPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"CementStopPanel", bvRaised, bvLowered, 2, clBtnFace, 12, clRed, Centre},
    {u"CementBoltPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"CmntPlumpPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clBlue, Left},
    {u"BoltHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"CementBoltInPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"CementBoltOutPanel", bvRaised, bvLowered, 2, clBtnFace, 10, clNavy, Centre},
    {u"WaterHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"WaterStartPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"WaterTaraPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"WaterStopPanel", bvRaised, bvLowered, 2, clBtnFace, 12, clRed, Centre},
    {u"WaterBoltPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"WrtCmntPlumpPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clBlue, Left},
    {u"WaterBoltHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"WaterBoltInPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"WaterBoltOutPanel", bvRaised, bvLowered, 2, clBtnFace, 10, clNavy, Centre},
    {u"TrmnlInertHeadPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"InertStartPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"InertTaraPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"InertStopPanel", bvRaised, bvLowered, 2, clBtnFace, 12, clRed, Centre},
    {u"WeighTrmnlTrnsprtPanel", bvRaised, bvLowered, 1, clBtnFace, 10, clNavy, Centre},
    {u"InrtPlumpPanel", bvRaised, bvLowered, 1, clCaptionText, 12, clBlue, Left},
    {u"WeightHeadTrnsprtPanel", bvRaised, bvLowered, 1, clBtnFace, 12, clBlue, Centre},
    {u"WeightTrnsprtStartPanel", bvRaised, bvRaised, 2, clBtnFace, 10, clNavy, Centre},
    {u"WeightTrnsprtStopPanel", bvRaised, bvLowered, 2, clBtnFace, 10, clNavy, Centre},
    // journal
    {u"JournalHeadPanel", bvRaised, bvLowered, 1, clCaptionText, 10, clNavy, Centre},
    // clang-format on
};

// Containers whose caption their children cover: it never shows.
const char16_t *const covered[] = {u"MacadamPanel", u"SandPanel", u"WaterBunkPanel", u"MixerPanel",
    u"DosatorPanel", u"TrmnlPanel", u"InformationPanel", u"CementBoltPanel", u"TrmnlCementPanel",
    u"TrmnlWaterPanel", u"TrmnlInertPanel", u"MixerBoltPanel", u"WaterBoltPanel",
    u"WeighTrmnlTrnsprtPanel", u"MotorM1Panel", u"MotorM2Panel", u"MotorM3Panel", u"MotorM4Panel",
    u"MotorM5Panel", u"MotorM6Panel", u"MotorM7Panel", u"Macadam1Panel", u"Macadam2Panel",
    u"CementBunk1Panel", u"CementBunk2Panel", u"CementWghtPanel", u"WaterWghtPanel"};

// Linear scan of the covered list, comparing by content through QStringView, so a name built at
// run time matches as well as the literal itself.
bool isCovered(const char16_t *name)
{
    return std::any_of(std::begin(covered), std::end(covered),
        [name](const char16_t *c) { return QStringView(c) == QStringView(name); });
}

// A component's parent as the layout names it: the diagram is the window's
// client area.
QString layoutParent(const QWidget *w)
{
    // Diagram widgets sit inside a widget named ClientArea, which the layout calls FrmMain. So
    // MacadamPanel reports FrmMain, while Macadam1Image keeps its real parent, Macadam1Panel.
    const QWidget *parent = w->parentWidget();
    return parent->objectName() == u"ClientArea"_s ? u"FrmMain"_s : parent->objectName();
}

// Maps a kind to the class name handed to QObject::inherits. That call walks the meta-object
// chain, so a subclass of the named class passes as well.
const char *kindClass(Kind kind)
{
    switch (kind) {
    case P:
        return "rbu::console::Panel";
    case I:
        return "rbu::console::Picture";
    case S:
        return "rbu::console::Shape";
    case L:
        return "QLabel";
    case M:
        return "rbu::console::Memo";
    }
    // Reached only for a value outside the five enumerators; it keeps the function returning on
    // every path.
    return "";
}

// Turns a null-terminated UTF-16 literal from the tables into a QString. component() checks a
// caption for null before calling it.
QString text(const char16_t *s) { return QString::fromUtf16(s); }

// Appends one line, made of the given number of spaces and then the text, to a list taken by
// value, and returns the new list. Chaining builds a memo: memoLines(12, u"2. ...", recipe) adds
// twelve spaces before "2. ...". The default empty list starts a new memo.
QStringList memoLines(int blanks, const char16_t *line, QStringList lines = {})
{
    lines.append(QString(blanks, u' ') + text(line));
    return lines;
}

} // namespace

// Start-up layout tests. Most are data-driven, with one row per table entry, and find widgets by
// object name through the shared fixture.
class WindowLayout : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around every test function and every data row, so each row gets
    // its window from renew and gives it back through release.
    void init() { fixture.renew(); }
    void cleanup() { fixture.release(); }
    // Runs once after the last test, letting the fixture drop whatever it still holds.
    void cleanupTestCase() { fixture.reset(); }

    void everyComponentIsThere();
    void component_data();
    void component();
    void stackingOrder_data();
    void stackingOrder();
    void panelLook_data();
    void panelLook();
    void captionFits_data();
    void captionFits();
    void coveredCaptionNeverShows_data();
    void coveredCaptionNeverShows();
    void motorColoursAtStart_data();
    void motorColoursAtStart();
    void theWindow();
    void restoredWindow_data();
    void restoredWindow();
    void statusBar();
    void menu_data();
    void menu();
    void timerTicksEverySecond();
    void memoText_data();
    void memoText();
    void memosAreTextBoxes_data();
    void memosAreTextBoxes();

private:
    // The rows of these only look at the window as it opens.
    WindowPerRow fixture{
        "component", "stackingOrder", "panelLook", "captionFits", "motorColoursAtStart"};
};

// Every row of the layout: the widgets of the table above, the status bar,
// the timer, the menu bar and its four commands.
void WindowLayout::everyComponentIsThere()
{
    // The expected names: every table row plus the rows the table has no geometry for, which are
    // the status bar, the timer, the menu bar and its four commands.
    QSet<QString> names;
    for (const Expected &e : components)
        names.insert(text(e.name));
    names.insert(u"StatusBar"_s);
    names.insert(u"Timer"_s);
    names.insert(u"MainMenu"_s);
    for (const char16_t *item :
        {u"RecipeItemMenu", u"ParamItemMenu", u"ReportItemMenu", u"ExitItemMenu"})
        names.insert(text(item));
    // The names the layout itself builds, taken from layout::components(), so the table is checked
    // against the layout's list and not against the window alone.
    QSet<QString> built;
    for (const layout::Item &item : layout::components())
        built.insert(item.name.toString());
    // By name, so that a component added to one list and not the other is
    // named.
    const QStringList notHere = QStringList((built - names).values());
    // Set difference in both directions. A row added only to this table lands in notBuilt; an item
    // added only to the layout lands in notHere, and each message lists the names.
    const QStringList notBuilt = QStringList((names - built).values());
    QVERIFY2(notHere.isEmpty(),
        qPrintable(u"the layout builds components this table lacks: "_s + notHere.join(u", "_s)));
    QVERIFY2(notBuilt.isEmpty(),
        qPrintable(u"the layout lacks components of this table: "_s + notBuilt.join(u", "_s)));
    // Every expected name must also exist under the window. findChild searches recursively, so
    // nested components count, and the failure message names the missing one.
    for (const QString &name : names)
        QVERIFY2(fixture->window().findChild<QObject *>(name), qPrintable(name));
    // The status bar and timer must be found with their proper types, not only as objects with
    // those names.
    QVERIFY(fixture->find<QStatusBar>(u"StatusBar"_s));
    QVERIFY(fixture->find<QTimer>(u"Timer"_s));
    // The menu bar is checked as the window's own menuBar(), so a separate bar with the right name
    // would fail.
    QCOMPARE(fixture->window().menuBar()->objectName(), u"MainMenu"_s);
}

// One row per table entry, named after the component and carrying only its index, so the Expected
// row itself stays in the table.
void WindowLayout::component_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(components)); ++i)
        QTest::newRow(qPrintable(text(components[i].name))) << i;
}

// Checks one component: its class, its layout parent, geometry, visibility, enabled state, tooltip
// and, when the row has one, its caption.
void WindowLayout::component()
{
    QFETCH(int, row);
    const Expected &e = components[row];
    const QString name = text(e.name);
    QWidget *w = fixture->find(name);
    QVERIFY(w);
    // inherits accepts subclasses, so a widget derived from the expected class still passes.
    QVERIFY(w->inherits(kindClass(e.kind)));
    QCOMPARE(layoutParent(w), text(e.parent));
    QCOMPARE(w->geometry(), e.geometry);
    // isVisibleTo asks whether the widget would show once the window is shown, so start-up
    // visibility is checked without ever showing the window.
    QCOMPARE(w->isVisibleTo(&fixture->window()), e.visible);
    QCOMPARE(w->isEnabled(), e.enabled);
    QCOMPARE(w->toolTip(), text(e.hint));
    // Images, shapes and memos have no caption to compare; the row ends here.
    if (!e.caption)
        return;
    QString caption = text(e.caption);
    // Only the two characters "%0" are replaced. "100%0 %" becomes "100,0 %" under a comma locale
    // and "100.0 %" under a point locale, while "0%" has no "%0" and stays as written.
    caption.replace(u"%0"_s, QLocale::system().decimalPoint() + u"0"_s);
    // Panels are compared through caption(). Labels are the only other kind with a caption in the
    // table, so the cast in the else branch finds a QLabel.
    if (auto *panel = qobject_cast<Panel *>(w))
        QCOMPARE(panel->caption(), caption);
    else
        QCOMPARE(qobject_cast<QLabel *>(w)->text(), caption);
}

// One row per parent of the stacking table, named after that parent.
void WindowLayout::stackingOrder_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(stacking)); ++i)
        QTest::newRow(qPrintable(text(stacking[i].first))) << i;
}

void WindowLayout::stackingOrder()
{
    QFETCH(int, row);
    const auto &[parentName, expectedOrder] = stacking[row];
    const QString name = text(parentName);
    // FrmMain stands for the client widget, mirroring layoutParent; every other parent is looked
    // up by name.
    QWidget *parent = name == u"FrmMain"_s ? fixture->client() : fixture->find(name);
    QStringList expected;
    for (const char16_t *child : expectedOrder)
        expected.append(text(child));
    // A widget's children are kept in stacking order, bottom first.
    QStringList actual;
    // Non-widget children are skipped, so only widgets are compared against the expected order.
    for (QObject *child : parent->children())
        if (child->isWidgetType())
            actual.append(child->objectName());
    // Comparing the whole list checks membership and order together; an extra child widget, a
    // missing one or two swapped ones each fail.
    QCOMPARE(actual, expected);
}

// One row per looks entry, named after the panel.
void WindowLayout::panelLook_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(looks)); ++i)
        QTest::newRow(qPrintable(text(looks[i].name))) << i;
}

// Checks one panel's bevels, colour, font and alignment, then its focus policy against the event
// its layout item handles.
void WindowLayout::panelLook()
{
    QFETCH(int, row);
    const Look &look = looks[row];
    auto *panel = fixture->find<Panel>(text(look.name));
    QVERIFY(panel);
    QCOMPARE(panel->bevelOuter(), look.outer);
    QCOMPARE(panel->bevelInner(), look.inner);
    QCOMPARE(panel->bevelWidth(), look.bevelWidth);
    QCOMPARE(panel->color(), look.color);
    QCOMPARE(panel->font().pixelSize(), look.fontPixels);
    // Every panel in the looks table must draw its caption in bold; the table has no column for
    // it.
    QVERIFY(panel->font().bold());
    QCOMPARE(panel->fontColor(), look.fontColor);
    QCOMPARE(panel->alignment(), look.alignment);
    // A click never takes the focus; only Tab gives it, and only to a panel
    // that takes clicks.
    const layout::Item *item = layout::find(text(look.name));
    QVERIFY(item);
    QCOMPARE(
        panel->focusPolicy(), item->event == layout::Event::Click ? Qt::TabFocus : Qt::NoFocus);
}

// Every caption that shows must show whole: its width within the space
// between the bevels (for a left-justified one, up to the readout it holds),
// its height within the panel.
void WindowLayout::captionFits_data()
{
    // The widget to measure, found by name.
    QTest::addColumn<QString>("name");
    // Empty for a plain row; otherwise the name of the child readout whose left edge bounds the
    // caption.
    QTest::addColumn<QString>("room"); // a child readout the caption stops at, if any
    // Every label, and every panel with a non-empty caption that is not covered.
    // CementCmpnt1Panel, with an empty caption, and MacadamPanel, which is covered, get no row,
    // while Macadam1HeadPanel does.
    for (const Expected &e : components)
        if (e.kind == L || (e.kind == P && e.caption && *e.caption && !isCovered(e.name)))
            QTest::newRow(qPrintable(text(e.name))) << text(e.name) << QString();
    // The five left-justified heads are also measured by the loop above against their whole client
    // width. These extra rows, under different names, measure them a second time only up to their
    // readout.
    QTest::newRow("HeadPlumpSumPanel before its readout")
        << u"HeadPlumpSumPanel"_s << u"PlumpSumPanel"_s;
    QTest::newRow("HeadSumPlumpPanel before its readout")
        << u"HeadSumPlumpPanel"_s << u"SumPlumpPanel"_s;
    QTest::newRow("CmntPlumpPanel before its readout")
        << u"CmntPlumpPanel"_s << u"CementPlumpPanel"_s;
    QTest::newRow("WrtCmntPlumpPanel before its readout")
        << u"WrtCmntPlumpPanel"_s << u"WaterPlumpPanel"_s;
    QTest::newRow("InrtPlumpPanel before its readout")
        << u"InrtPlumpPanel"_s << u"InertPlumpPanel"_s;
}

// Measures the shown caption against its room: the full rectangle for a label, the client
// rectangle for a panel, cut at the readout when one is given.
void WindowLayout::captionFits()
{
    QFETCH(QString, name);
    QFETCH(QString, room);
    QWidget *w = fixture->find(name);
    // Labels are measured against their whole rectangle, since they have no bevels.
    QRect space = w->rect();
    QString caption;
    if (auto *panel = qobject_cast<Panel *>(w)) {
        // A panel row must actually draw its caption; a covered panel drawn without it would
        // otherwise pass the width test for nothing.
        QVERIFY(panel->captionShown());
        caption = panel->caption();
        space = panel->clientRect();
    } else {
        caption = qobject_cast<QLabel *>(w)->text();
    }
    if (!room.isEmpty())
        space.setRight(fixture->find(room)->geometry().left() - 1);
    // Measured with the widget's own font, so a change in pixel size in the looks table changes
    // the room needed.
    const QFontMetrics metrics(w->font());
    // The failure message gives the caption's width and the room's width, both in pixels.
    QVERIFY2(metrics.horizontalAdvance(caption) <= space.width(),
        qPrintable(
            u"%1 px for %2 px"_s.arg(metrics.horizontalAdvance(caption)).arg(space.width())));
    // Capitals and digits within the panel's height (descenders of the small
    // name plates may touch the edge).
    QVERIFY(metrics.capHeight() <= w->height());
}

// Containers whose caption the children cover: it must never show. Rendered
// with and without it, the container looks the same.
void WindowLayout::coveredCaptionNeverShows_data()
{
    // One row per covered container.
    QTest::addColumn<QString>("name");
    for (const char16_t *name : covered)
        QTest::newRow(qPrintable(text(name))) << text(name);
}

// Renders a covered container with its caption and without it; identical images show that no pixel
// of the caption reaches the screen.
void WindowLayout::coveredCaptionNeverShows()
{
    QFETCH(QString, name);
    auto *panel = fixture->find<Panel>(name);
    const QString caption = panel->caption();
    // The caption must not be empty, or clearing it would change nothing and the image comparison
    // would prove nothing.
    QVERIFY(!caption.isEmpty());
    QVERIFY(!panel->captionShown());
    // grab renders the panel with its children, so the covering children are part of both images.
    const QImage withCaption = panel->grab().toImage();
    panel->setCaption({});
    const QImage without = panel->grab().toImage();
    // The caption is put back, so the panel is left as it was found.
    panel->setCaption(caption);
    // Pixel-for-pixel equality; a single visible pixel of caption text makes the images differ.
    QCOMPARE(withCaption, without);
}

// Expected brush colour per motor at start-up; every motor's pen is red whatever the brush.
void WindowLayout::motorColoursAtStart_data()
{
    QTest::addColumn<QString>("motor");
    QTest::addColumn<Color>("brush");
    // Start-up shows M1, M2, M3, M6 and M7 stopped; M4 and M5 always run.
    QTest::newRow("M1") << u"M1"_s << clBackground;
    QTest::newRow("M2") << u"M2"_s << clBackground;
    QTest::newRow("M3") << u"M3"_s << clBackground;
    QTest::newRow("M4") << u"M4"_s << clLime;
    QTest::newRow("M5") << u"M5"_s << clLime;
    QTest::newRow("M6") << u"M6"_s << clBackground;
    QTest::newRow("M7") << u"M7"_s << clBackground;
}

// Checks both shapes of one motor: the circle body over a rectangle base, sharing one brush and a
// red pen, and its label, white on the background colour.
void WindowLayout::motorColoursAtStart()
{
    QFETCH(QString, motor);
    QFETCH(Color, brush);
    // The motor name fills the pattern, so "M4" gives MotorM4Shape and BaseM4Shape.
    for (const QString &part : {u"Motor%1Shape"_s, u"Base%1Shape"_s}) {
        auto *shape = fixture->find<Shape>(part.arg(motor));
        QCOMPARE(shape->brushColor(), brush);
        QCOMPARE(shape->penColor(), clRed);
    }
    QCOMPARE(fixture->find<Shape>(u"Motor%1Shape"_s.arg(motor))->shapeType(),
        layout::ShapeType::stCircle);
    QCOMPARE(fixture->find<Shape>(u"Base%1Shape"_s.arg(motor))->shapeType(),
        layout::ShapeType::stRectangle);
    // The label carries the motor's name, as its caption row in the components table shows.
    auto *label = fixture->find<QLabel>(u"Motor%1Label"_s.arg(motor));
    QCOMPARE(label->font().pixelSize(), 12);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(rbu::test::rgb(clWhite)));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(rbu::test::rgb(clBackground)));
    // A label paints its Window colour only when it fills its background, so without this the
    // colour compared above would never show.
    QVERIFY(label->autoFillBackground());
}

// Checks the window's name, title, icons, palette and client size before showing it, then that it
// opens maximized with its restored bounds remembered.
void WindowLayout::theWindow()
{
    TFrmMain &window = fixture->window();
    QCOMPARE(window.objectName(), u"FrmMain"_s);
    // The title is 77 spaces followed by the text, compared exactly, so trimming the padding
    // fails.
    QCOMPARE(window.windowTitle(), QString(77, u' ') + u"= РаствороБетонный  узел ="_s);
    // The icon must offer both the 32 and the 16 pixel size.
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(rbu::test::rgb(clBtnFace)));
    QCOMPARE(fixture->client()->font().pixelSize(), 10);
    QVERIFY(fixture->client()->font().bold());
    // The client area is the diagram's size. 604 minus the 18-pixel status bar checked in
    // statusBar gives 586, the height restoredWindow scrolls against.
    QCOMPARE(fixture->client()->size(), QSize(915, 604 - 18));

    // Maximizing and the normal bounds take effect only once the window is shown and exposed.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.isMaximized());
    // normalGeometry is where the window returns when restored, even while it is maximized.
    QCOMPARE(window.normalGeometry(), QRect(334, 78, 683, 666));
}

// The window's own restored size, and a smaller one that needs both scroll bars.
void WindowLayout::restoredWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("restored bounds") << QSize(683, 666);
    QTest::newRow("smaller still") << QSize(400, 300);
}

// Restored, the window is narrower than the diagram and scrolls over it: the
// scroll bars reach every part of the diagram, and only the parts that do not
// fit need them.
void WindowLayout::restoredWindow()
{
    // Shows, leaves the maximized state, resizes, and then checks that the scroll area covers the
    // 915 by 586 diagram.
    QFETCH(QSize, size);
    TFrmMain &window = fixture->window();
    window.show();
    // The window opens maximized, so showNormal is needed before resize can give it the row's
    // size.
    window.showNormal();
    window.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The new size may take effect only once events are processed, so the comparison retries until
    // it holds or times out.
    QTRY_COMPARE(window.size(), size);
    auto *scroller = fixture->find<QScrollArea>(u"ClientScrollArea"_s);
    const QSize viewport = scroller->viewport()->size();
    // Both sizes are narrower than the 915-pixel diagram, so the horizontal bar must always
    // appear.
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    // Scrolling fully right must bring the diagram's right edge to the viewport's: a viewport 600
    // pixels wide needs a maximum of 315.
    QCOMPARE(scroller->horizontalScrollBar()->maximum(), 915 - viewport.width());
    // The vertical bar shows only when the viewport is shorter than the 586-pixel diagram.
    QCOMPARE(scroller->verticalScrollBar()->isVisible(), viewport.height() < 586);
    // A viewport taller than 586 gives a maximum of 0, not a negative one.
    QCOMPARE(scroller->verticalScrollBar()->maximum(), std::max(0, 586 - viewport.height()));
    // The diagram starts at the top-left corner of the client area.
    QCOMPARE(
        fixture->client()->mapTo(&window, QPoint(0, 0)), scroller->mapTo(&window, QPoint(0, 0)));
}

// Checks the status bar's place, height and font, its six panels' edges, and the texts it shows
// before the first tick.
void WindowLayout::statusBar()
{
    TFrmMain &window = fixture->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = fixture->find<StatusBar>(u"StatusBar"_s);
    QCOMPARE(window.statusBar(), bar);
    // 18 pixels high, which is the amount theWindow subtracts from the client height.
    QCOMPARE(bar->height(), 18);
    QCOMPARE(bar->width(), window.width());
    // Mapping the bar's bottom edge into the window must land on the window's height, so the bar
    // sits flush with the bottom.
    QCOMPARE(bar->mapTo(&window, QPoint(0, bar->height())).y(), window.height());
    QCOMPARE(bar->font().pixelSize(), 12);
    QVERIFY(bar->toolTip().isEmpty());
    // Five panels of fixed width, and a sixth that takes the rest of the bar.
    QCOMPARE(bar->panelCount(), 6);
    // Slot widths of the first five panels. Their left edges fall at 0, 145, 335, 535 and 750, and
    // the sixth starts at 895.
    const int widths[] = {145, 190, 200, 215, 145};
    int left = 0;
    // Each panel must start where the previous slot ends and stay inside its own slot; it may be
    // narrower than the slot but never wider.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bar->panelRect(i).left(), left);
        QVERIFY(bar->panelRect(i).right() < left + widths[i]);
        left += widths[i];
    }
    QCOMPARE(bar->panelRect(5).left(), left);
    // The last panel reaches the bar's final pixel, so it grows or shrinks with the window.
    QCOMPARE(bar->panelRect(5).right(), bar->width() - 1);
    // Until the first tick, the texts of the layout.
    for (int i = 0; i < 4; ++i)
        QVERIFY(bar->panelText(i).isEmpty());
    // The two right-hand panels hold fixed start-up texts, each beginning with a space.
    QCOMPARE(bar->panelText(4), u" Сегодня: 07.07.07"_s);
    QCOMPARE(bar->panelText(5), u" Время: 20:15:00"_s);
}

// The four commands, each with its caption, its tag and its hint. The tags are 10, 20, 30 and 90.
void WindowLayout::menu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("hint");
    QTest::newRow("RecipeItemMenu")
        << u"RecipeItemMenu"_s << u"Рецепты"_s << 10 << u"Работа с РЕЦЕПТАМИ"_s;
    QTest::newRow("ParamItemMenu")
        << u"ParamItemMenu"_s << u"Параметры"_s << 20 << u"Работа с ПАРАМЕТРАМИ"_s;
    QTest::newRow("ReportItemMenu")
        << u"ReportItemMenu"_s << u"Отчеты"_s << 30 << u"Просмотр ОТЧЕТОВ"_s;
    QTest::newRow("ExitItemMenu") << u"ExitItemMenu"_s << u"Выход"_s << 90
                                  << u"Окончание работы с программой"_s;
}

// Checks that one command sits directly on the menu bar, and checks its text, tag and hint.
void WindowLayout::menu()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, tag);
    QFETCH(QString, hint);
    QMenuBar *bar = fixture->window().menuBar();
    auto *action = fixture->find<QAction>(name);
    QVERIFY(action);
    // The action must be one of the bar's own actions, not an item inside a submenu.
    QVERIFY(bar->actions().contains(action));
    // Exactly four actions, so an extra entry on the bar fails every row.
    QCOMPARE(bar->actions().size(), 4);
    QCOMPARE(action->text(), caption);
    // The tag is read as a dynamic property. A missing property reads as 0, which no row expects,
    // so its absence fails.
    QCOMPARE(action->property("tag").toInt(), tag);
    QCOMPARE(action->toolTip(), hint);
    // A command, not a drop-down.
    QVERIFY(!action->menu());
}

// Constructs and destroys its own window on the stack and checks the timer right after
// construction, without showing it.
void WindowLayout::timerTicksEverySecond()
{
    // A window of its own: the fixture stops its timer.
    TFrmMain window;
    auto *timer = window.findChild<QTimer *>(u"Timer"_s);
    QVERIFY(timer);
    // The interval in milliseconds: one tick a second.
    QCOMPARE(timer->interval(), 1000);
    // The timer must already run once the window is constructed, with no show needed.
    QVERIFY(timer->isActive());
}

// Builds each memo's expected text line by line with memoLines, keeping every indent exact.
void WindowLayout::memoText_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("lines");
    // The rule is 88 hyphens, appended without any indent.
    const QString rule(88, u'-');
    // The first call starts a new list; each later call passes the list back in and gets it
    // returned with one more line.
    QStringList recipe = memoLines(9, u"= Функция меню работы со списком рецептов =");
    recipe << rule;
    recipe = memoLines(10, u"Функция выводит список рецептов и позволяет :", recipe);
    recipe = memoLines(12, u"1. Добовлять новые рецепты .", recipe);
    recipe = memoLines(12, u"2. Корректировать рецепты.", recipe);
    recipe = memoLines(12, u"3. Удалять рецепты .", recipe);
    recipe = memoLines(12, u"4.Загружать рецепты в дозатор.", recipe);
    // The text ends with a newline, so splitting it yields a final empty string.
    recipe << QString();
    QTest::newRow("RecipeMemo") << u"RecipeMemo"_s << recipe;

    QStringList param = memoLines(0, u"= Функция меню корректировки параметров дозатора =");
    param << rule;
    param = memoLines(1, u"Функция выводит список параметров дозатора и позволяет :", param);
    param = memoLines(12, u"1. Просмотреть параметры дозатора .", param);
    param = memoLines(12, u"2. Изменять параметры.", param);
    param << QString();
    QTest::newRow("ParamMemo") << u"ParamMemo"_s << param;

    QStringList report = memoLines(9, u"= Функция меню вывода отчетов на экран дисплея =");
    report << rule;
    report = memoLines(0, u"Функция позволяет установить период просмотра отчетов и", report);
    report = memoLines(25, u"выводит их на экран дисплея.", report);
    report = memoLines(7, u"Список отчетов :", report);
    report = memoLines(12, u"1. Оперативный журнал .", report);
    report = memoLines(12, u"2. Журнал аварий .", report);
    report = memoLines(12, u"3. Список и количество асходованных компонетов .", report);
    report = memoLines(12, u"4. Список и количество компонентов по рецептам.", report);
    report << QString();
    QTest::newRow("ReportMemo") << u"ReportMemo"_s << report;
    // An empty text splits into one empty string, not into an empty list.
    QTest::newRow("MemoJournal, empty at start") << u"MemoJournal"_s << QStringList{QString()};
}

void WindowLayout::memoText()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, lines);
    // The memo's text is split at newlines and compared line by line, so a failure points at the
    // first line that differs.
    QCOMPARE(fixture->find<Memo>(memo)->toPlainText().split(u'\n'), lines);
}

// The three popup memos use 10-pixel type inside a frame; the journal uses 11-pixel type with no
// frame.
void WindowLayout::memosAreTextBoxes_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<bool>("border");
    QTest::newRow("RecipeMemo") << u"RecipeMemo"_s << 10 << true;
    QTest::newRow("ParamMemo") << u"ParamMemo"_s << 10 << true;
    QTest::newRow("ReportMemo") << u"ReportMemo"_s << 10 << true;
    QTest::newRow("MemoJournal") << u"MemoJournal"_s << 11 << false;
}

// Editable, wrapping, no scroll bars, navy bold letters.
void WindowLayout::memosAreTextBoxes()
{
    // Checks one memo's editing, wrapping, scroll-bar policies, font, text colour and frame.
    QFETCH(QString, memo);
    QFETCH(int, fontPixels);
    QFETCH(bool, border);
    auto *box = fixture->find<Memo>(memo);
    // The memo must accept typing, not be read-only.
    QVERIFY(!box->isReadOnly());
    // Lines wrap at the widget's width, which with no horizontal bar keeps every line in view.
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->font().pixelSize(), fontPixels);
    QVERIFY(box->font().bold());
    // The Text palette role holds the letter colour, compared with navy through the shared colour
    // conversion.
    QCOMPARE(box->palette().color(QPalette::Text), QColor(rbu::test::rgb(clNavy)));
    // A frame width above zero counts as a border, so the journal must have a frame width of
    // exactly zero.
    QCOMPARE(box->frameWidth() > 0, border);
}

QTEST_MAIN(WindowLayout)
#include "tst_windowlayout.moc"
