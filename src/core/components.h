// The components whose properties change while the plant runs (and a few that
// a scenario needs to see stay put, such as StopCyclePanel), one row each:
//
//   X(name, kind, start values, input)
//
//   name          the component's name: the enumerator of Component, the name
//                 the window, rbu-sim's scripts and the accessibility layer
//                 use, and the stem of its handler (name##Click,
//                 name##DblClick on ConsoleCore)
//   kind          the properties it carries (display.h, namespace carries)
//   start values  what those properties show when the window first opens
//                 (display.h, namespace start)
//   input         None, Click (the handler name##Click), NoCommand (a click
//                 target that carries no command) or DblClick (the handler
//                 name##DblClick)
//
// The enum, the names, the start of the display state, the click bindings of
// the core and the window's event bindings are all made from this list. A new
// component is one row here and its look (place, size, colours, font) in the
// window's layout, which refers to it by its enumerator.
#pragma once

// clang-format off
#define RBU_FOR_EACH_COMPONENT(X) \
    /* dosing panel */ \
    X(StartingPanel,           CommandPanel, active(),                    Click) \
    X(StopCyclePanel,          CommandPanel, inactive(),                  NoCommand) \
    X(StopPanel,               CommandPanel, inactive(),                  Click) \
    X(MixerBoltInPanel,        CommandPanel, active(),                    Click) \
    X(MixerBoltOutPanel,       CommandPanel, inactive(),                  Click) \
    /* cement terminal; the tare panels are drawn raised but take no click */ \
    /* until their channel first sets them */ \
    X(CementStartPanel,        CommandPanel, active(),                    Click) \
    X(CementTaraPanel,         CommandPanel, raisedButDisabled(),         Click) \
    X(CementStopPanel,         CommandPanel, inactive(),                  Click) \
    X(CementBoltInPanel,       CommandPanel, active(),                    Click) \
    X(CementBoltOutPanel,      CommandPanel, inactive(),                  Click) \
    /* water and additive terminal */ \
    X(WaterStartPanel,         CommandPanel, active(),                    Click) \
    X(WaterTaraPanel,          CommandPanel, raisedButDisabled(),         Click) \
    X(WaterStopPanel,          CommandPanel, inactive(),                  Click) \
    X(WaterBoltInPanel,        CommandPanel, active(),                    Click) \
    X(WaterBoltOutPanel,       CommandPanel, inactive(),                  Click) \
    /* inert terminal */ \
    X(InertStartPanel,         CommandPanel, active(),                    Click) \
    X(InertTaraPanel,          CommandPanel, raisedButDisabled(),         Click) \
    X(InertStopPanel,          CommandPanel, inactive(),                  Click) \
    X(WeightTrnsprtStartPanel, CommandPanel, active(),                    Click) \
    X(WeightTrnsprtStopPanel,  CommandPanel, inactive(),                  Click) \
    /* cement bunkers: bunker 1 is the selected one at start, its readout */ \
    /* pressed in */ \
    X(CmntBunk1LavelPanel,     LevelReadout, levelReadout(bvLowered),     Click) \
    X(CmntBunk2LavelPanel,     LevelReadout, levelReadout(bvRaised),      Click) \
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
    X(CementBunk1OpenImage,    Picture,      shown(),                     None) \
    X(CementBunk1CloseImage,   Picture,      hidden(),                    None) \
    X(CementBunk2OpenImage,    Picture,      hidden(),                    None) \
    X(CementBunk2CloseImage,   Picture,      shown(),                     None) \
    X(CementWghtOpenImage,     Picture,      hidden(),                    None) \
    X(CementWghtCloseImage,    Picture,      shown(),                     None) \
    X(WaterWghtOpenImage,      Picture,      hidden(),                    None) \
    X(WaterWghtCloseImage,     Picture,      shown(),                     None) \
    X(Macadam1OpenImage,       Picture,      hidden(),                    None) \
    X(Macadam1CloseImage,      Picture,      shown(),                     None) \
    X(Macadam2OpenImage,       Picture,      hidden(),                    None) \
    X(Macadam2CloseImage,      Picture,      shown(),                     None) \
    X(SandOpenImage,           Picture,      hidden(),                    None) \
    X(SandCloseImage,          Picture,      shown(),                     None) \
    X(MixerOpenImage,          Picture,      hidden(),                    None) \
    X(MixerCloseImage,         Picture,      shown(),                     None) \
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
    X(RecipeMemo,              Picture,      hidden(),                    DblClick) \
    X(ParamMemo,               Picture,      hidden(),                    DblClick) \
    X(ReportMemo,              Picture,      hidden(),                    DblClick)

// The menu bar's commands: no display state, always take a click, each bound
// to the handler name##Click.
#define RBU_FOR_EACH_MENU_ITEM(X) \
    X(RecipeItemMenu) \
    X(ParamItemMenu) \
    X(ReportItemMenu) \
    X(ExitItemMenu)
// clang-format on
