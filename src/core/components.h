// The components whose properties change while the plant runs (and a few that
// a scenario needs to see stay put, such as StopCyclePanel), one row each:
//
//   X(name, kind, start values, input)
//
//   name          the component's name: the enumerator of Component, the name
//                 the window, rbu-sim's scripts and the accessibility layer
//                 use
//   kind          the properties it carries (display.h, namespace carries)
//   start values  what those properties show when the window first opens
//                 (display.h, namespace start)
//   input         None; Click(handler), the ConsoleCore member a click runs;
//                 NoCommand, a click target that carries no command; or
//                 DblClick(handler), the member a double-click runs
//
// The row is where a component's handler is bound: ConsoleCore declares one
// member per handler named here (console.h), and the core's and the window's
// bindings of names to handlers are made from these rows (events.cpp), so the
// compiler refuses a row whose handler does not exist. The enum, the names
// and the start of the display state are made from the list too. The order of
// the rows is the keyboard's: Tab goes through the components that take a
// click or a double-click in the order they are listed here.
//
// A new component is one row here, its look (place, size, colours, font,
// caption, hint, what a screen reader takes it for) in the window's layout,
// which refers to it by its enumerator, and the body of its handler.
#pragma once

// clang-format off
#define RBU_FOR_EACH_COMPONENT(X) \
    /* dosing panel */ \
    X(StartingPanel,           CommandPanel, active(),                    Click(StartingPanelClick)) \
    X(StopCyclePanel,          CommandPanel, inactive(),                  NoCommand) \
    X(StopPanel,               CommandPanel, inactive(),                  Click(StopPanelClick)) \
    X(MixerBoltInPanel,        CommandPanel, active(),                    Click(MixerBoltInPanelClick)) \
    X(MixerBoltOutPanel,       CommandPanel, inactive(),                  Click(MixerBoltOutPanelClick)) \
    /* cement terminal; the tare panels are drawn raised but take no click */ \
    /* until their channel first sets them */ \
    X(CementStartPanel,        CommandPanel, active(),                    Click(CementStartPanelClick)) \
    X(CementTaraPanel,         CommandPanel, raisedButDisabled(),         Click(CementTaraPanelClick)) \
    X(CementStopPanel,         CommandPanel, inactive(),                  Click(CementStopPanelClick)) \
    X(CementBoltInPanel,       CommandPanel, active(),                    Click(CementBoltInPanelClick)) \
    X(CementBoltOutPanel,      CommandPanel, inactive(),                  Click(CementBoltOutPanelClick)) \
    /* water and additive terminal */ \
    X(WaterStartPanel,         CommandPanel, active(),                    Click(WaterStartPanelClick)) \
    X(WaterTaraPanel,          CommandPanel, raisedButDisabled(),         Click(WaterTaraPanelClick)) \
    X(WaterStopPanel,          CommandPanel, inactive(),                  Click(WaterStopPanelClick)) \
    X(WaterBoltInPanel,        CommandPanel, active(),                    Click(WaterBoltInPanelClick)) \
    X(WaterBoltOutPanel,       CommandPanel, inactive(),                  Click(WaterBoltOutPanelClick)) \
    /* inert terminal */ \
    X(InertStartPanel,         CommandPanel, active(),                    Click(InertStartPanelClick)) \
    X(InertTaraPanel,          CommandPanel, raisedButDisabled(),         Click(InertTaraPanelClick)) \
    X(InertStopPanel,          CommandPanel, inactive(),                  Click(InertStopPanelClick)) \
    X(WeightTrnsprtStartPanel, CommandPanel, active(),                    Click(WeightTrnsprtStartPanelClick)) \
    X(WeightTrnsprtStopPanel,  CommandPanel, inactive(),                  Click(WeightTrnsprtStopPanelClick)) \
    /* cement bunkers: bunker 1 is the selected one at start, its readout */ \
    /* pressed in */ \
    X(CmntBunk1LavelPanel,     LevelReadout, levelReadout(bvLowered),     Click(CmntBunk1LavelPanelClick)) \
    X(CmntBunk2LavelPanel,     LevelReadout, levelReadout(bvRaised),      Click(CmntBunk2LavelPanelClick)) \
    X(CementCmpnt1Panel,       LevelBar,     levelBar(77, 2),             None) \
    X(CementCmpnt2Panel,       LevelBar,     levelBar(77, 4),             None) \
    /* readouts; the dose counters never take clicks */ \
    X(CementWeightPanel,       Readout,      readout(u"0 кГ"),            None) \
    X(WaterWeightPanel,        Readout,      readout(u"0 кГ"),            None) \
    X(WeightTrnsprtPanel,      Readout,      readout(u"0 кГ"),            None) \
    X(CementPlumpPanel,        CountReadout, count(),                     None) \
    X(WaterPlumpPanel,         CountReadout, count(),                     None) \
    X(InertPlumpPanel,         CountReadout, count(),                     None) \
    X(SumPlumpPanel,           CountReadout, count(),                     None) \
    X(PlumpSumPanel,           Readout,      readout(u"0"),               None) \
    X(CementWghtHeadPanel,     HeadPlate,    plate(u"ЦЕМЕНТ"),            None) \
    X(RegimPanel,              Readout,      readout(u"УСТАНОВКА ПРОГРАММЫ.  ЖДИТЕ."), None) \
    /* gate pictures; bunker 1 feeds the dispenser at start, so its gate */ \
    /* is shown open */ \
    X(CementBunk1OpenImage,    Showable,     shown(),                     None) \
    X(CementBunk1CloseImage,   Showable,     hidden(),                    None) \
    X(CementBunk2OpenImage,    Showable,     hidden(),                    None) \
    X(CementBunk2CloseImage,   Showable,     shown(),                     None) \
    X(CementWghtOpenImage,     Showable,     hidden(),                    None) \
    X(CementWghtCloseImage,    Showable,     shown(),                     None) \
    X(WaterWghtOpenImage,      Showable,     hidden(),                    None) \
    X(WaterWghtCloseImage,     Showable,     shown(),                     None) \
    X(Macadam1OpenImage,       Showable,     hidden(),                    None) \
    X(Macadam1CloseImage,      Showable,     shown(),                     None) \
    X(Macadam2OpenImage,       Showable,     hidden(),                    None) \
    X(Macadam2CloseImage,      Showable,     shown(),                     None) \
    X(SandOpenImage,           Showable,     hidden(),                    None) \
    X(SandCloseImage,          Showable,     shown(),                     None) \
    X(MixerOpenImage,          Showable,     hidden(),                    None) \
    X(MixerCloseImage,         Showable,     shown(),                     None) \
    /* motor symbols: M4 (compressor) and M5 (mixer) always show running; */ \
    /* the others get their colour from the first refresh at start-up */ \
    X(MotorM1Shape,            Shape,        motor(clBtnFace),            None) \
    X(BaseM1Shape,             Shape,        motor(clBtnFace),            None) \
    X(MotorM2Shape,            Shape,        motor(clBtnFace),            None) \
    X(BaseM2Shape,             Shape,        motor(clBtnFace),            None) \
    X(MotorM3Shape,            Shape,        motor(clBtnFace),            None) \
    X(BaseM3Shape,             Shape,        motor(clBtnFace),            None) \
    X(MotorM4Shape,            Shape,        motor(clLime),               None) \
    X(BaseM4Shape,             Shape,        motor(clLime),               None) \
    X(MotorM5Shape,            Shape,        motor(clLime),               None) \
    X(BaseM5Shape,             Shape,        motor(clLime),               None) \
    X(MotorM6Shape,            Shape,        motor(clBtnFace),            None) \
    X(BaseM6Shape,             Shape,        motor(clBtnFace),            None) \
    X(MotorM7Shape,            Shape,        motor(clBtnFace),            None) \
    X(BaseM7Shape,             Shape,        motor(clBtnFace),            None) \
    /* information memos, opened from the menu and closed by a double-click */ \
    X(RecipeMemo,              Showable,     hidden(),                    DblClick(RecipeMemoDblClick)) \
    X(ParamMemo,               Showable,     hidden(),                    DblClick(ParamMemoDblClick)) \
    X(ReportMemo,              Showable,     hidden(),                    DblClick(ReportMemoDblClick))

// The menu bar's commands: no display state, always take a click.
//
//   X(name, handler)
#define RBU_FOR_EACH_MENU_ITEM(X) \
    X(RecipeItemMenu, RecipeItemMenuClick) \
    X(ParamItemMenu, ParamItemMenuClick) \
    X(ReportItemMenu, ReportItemMenuClick) \
    X(ExitItemMenu, ExitItemMenuClick)
// clang-format on

// The input column read one way or another: RBU_INPUT(input, prefix) is
// prefix_None, prefix_NoCommand, prefix_Click(handler) or
// prefix_DblClick(handler), as the row has it.
#define RBU_INPUT(input, prefix) RBU_INPUT_EXPAND(prefix##_##input)
#define RBU_INPUT_EXPAND(x) x
