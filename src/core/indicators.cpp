// The indicators: motor colours, the cement bunkers' level bars, the selected
// bunker and the bins' gates follow the plant state. Each call sets everything
// it owns from the current state.
#include "console.h"

namespace rbu
{

using enum Component;

void ConsoleCore::setMotorColor(Component circle, Component base, bool running)
{
    const Color color = running ? Color::clLime : Color::clBackground;
    shown.setBrushColor(circle, color);
    shown.setBrushColor(base, color);
}

void ConsoleCore::SetColorMotorM1()
{
    setMotorColor(MotorM1Shape, BaseM1Shape, s.Dosing[CementChannel]);
}
void ConsoleCore::SetColorMotorM2() { setMotorColor(MotorM2Shape, BaseM2Shape, s.MotorM2On); }
void ConsoleCore::SetColorMotorM3() { setMotorColor(MotorM3Shape, BaseM3Shape, s.MotorM3On); }
void ConsoleCore::SetColorMotorM6() { setMotorColor(MotorM6Shape, BaseM6Shape, s.TrnsprtOn); }
void ConsoleCore::SetColorMotorM7() { setMotorColor(MotorM7Shape, BaseM7Shape, s.WghtTrnsprtOn); }
void ConsoleCore::SwitchWghtTrnsprt() { SetColorMotorM7(); }
void ConsoleCore::SwitchTrnsprt() { SetColorMotorM6(); }

// The bar grows upward from a bottom edge fixed a full bar's height below the
// area's top.
void ConsoleCore::LavelCmntBunk(BunkerNo bunker)
{
    const int level = s.CmntLavel[bunker];
    shown.setHeight(tables::CmpntPanels[bunker], level);
    shown.setTop(tables::CmpntPanels[bunker], FullBunkerLevel - level);
}

void ConsoleCore::setBunkerLevel(BunkerNo bunker, int level)
{
    s.CmntLavel[bunker] = level;
    LavelCmntBunk(bunker);
    showLevelReadout(bunker);
}

void ConsoleCore::ActiveCementBunk()
{
    const bool first = s.CmntBunkNo == 0;
    shown.setVisible(CementBunk2CloseImage, first);
    shown.setVisible(CementBunk1CloseImage, !first);
    shown.setVisible(CementBunk2OpenImage, !first);
    shown.setVisible(CementBunk1OpenImage, first);
    shown.setBevelInner(CmntBunk2LavelPanel, first ? Bevel::bvRaised : Bevel::bvLowered);
    shown.setBevelInner(CmntBunk1LavelPanel, first ? Bevel::bvLowered : Bevel::bvRaised);
}

void ConsoleCore::CmntBunk1LavelPanelClick()
{
    s.CmntBunkNo = 0;
    ActiveCementBunk();
}

void ConsoleCore::CmntBunk2LavelPanelClick()
{
    s.CmntBunkNo = 1;
    ActiveCementBunk();
}

void ConsoleCore::ActiveInrtBolt()
{
    shown.setVisible(Macadam1CloseImage, !s.Macadam1BoltOpen);
    shown.setVisible(Macadam2CloseImage, !s.Macadam2BoltOpen);
    shown.setVisible(Macadam1OpenImage, s.Macadam1BoltOpen);
    shown.setVisible(Macadam2OpenImage, s.Macadam2BoltOpen);
    shown.setVisible(SandCloseImage, !s.SandBoltOpen);
    shown.setVisible(SandOpenImage, s.SandBoltOpen);
}

} // namespace rbu
