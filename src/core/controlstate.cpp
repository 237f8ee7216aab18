// The control-state helpers: every command panel of a channel is made
// clickable (raised) or not (sunken) here, through the control tables and
// the current channel, and the gate pictures of the dispensers and the mixer
// are switched here. The start, tare and gate helpers are silent in automatic
// mode, which keeps the panels as the common start left them.
#include "console.h"

namespace rbu
{

using enum Component;

void ConsoleCore::setPanelActive(Component panel, bool active)
{
    shown.setEnabled(panel, active);
    shown.setBevelInner(panel, active ? Bevel::bvRaised : Bevel::bvLowered);
}

void ConsoleCore::ActiveStartPanel(bool active)
{
    if (s.AutoRegim)
        return;
    if (const auto ch = s.Channel.get())
        setPanelActive(tables::StartPanels[*ch], active);
}

void ConsoleCore::ActiveTaraPanel(bool active)
{
    if (s.AutoRegim)
        return;
    if (const auto ch = s.Channel.get())
        setPanelActive(tables::TaraPanels[*ch], active);
}

void ConsoleCore::ActiveStopPanel(bool active)
{
    if (const auto ch = s.Channel.get())
        setPanelActive(tables::StopPanels[*ch], active);
}

void ConsoleCore::ActiveBoltPanel(bool openActive, bool closeActive)
{
    if (s.AutoRegim)
        return;
    const auto ch = s.Channel.get();
    if (!ch)
        return;
    const Component openPanel = tables::BoltInPanels[*ch];
    const Component closePanel = tables::BoltOutPanels[*ch];
    shown.setEnabled(closePanel, closeActive);
    shown.setEnabled(openPanel, openActive);
    shown.setBevelInner(closePanel, closeActive ? Bevel::bvRaised : Bevel::bvLowered);
    shown.setBevelInner(openPanel, openActive ? Bevel::bvRaised : Bevel::bvLowered);
}

// The open picture shows only while the gate can be closed and not opened.
void ConsoleCore::setGatePicture(Component openImage, Component closeImage, bool open)
{
    shown.setVisible(closeImage, !open);
    shown.setVisible(openImage, open);
}

void ConsoleCore::ActiveCmntBolt(bool openActive, bool closeActive)
{
    ActiveBoltPanel(openActive, closeActive);
    setGatePicture(CementWghtOpenImage, CementWghtCloseImage, closeActive && !openActive);
}

void ConsoleCore::ActiveWtrBolt(bool openActive, bool closeActive)
{
    ActiveBoltPanel(openActive, closeActive);
    setGatePicture(WaterWghtOpenImage, WaterWghtCloseImage, closeActive && !openActive);
}

void ConsoleCore::ActiveMixerBolt(bool openActive, bool closeActive)
{
    ActiveBoltPanel(openActive, closeActive);
    setGatePicture(MixerOpenImage, MixerCloseImage, closeActive && !openActive);
}

// The common start and the mixer gate come back only when no cement or water
// gate is discharging and the collecting conveyor has stopped. When it acts, it
// leaves the general channel current: a caller that goes on with its own
// channel's panels must set Channel again.
void ConsoleCore::ActiveRegim(bool active)
{
    if (active && (s.Unloading[CementChannel] || s.Unloading[WaterChannel] || s.TrnsprtOn))
        return;
    s.Channel = GeneralChannel;
    ActiveStartPanel(active);
    ActiveBoltPanel(active, false);
}

} // namespace rbu
