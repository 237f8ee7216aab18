#include "display.h"

#include "formats.h"

#include <utility>

namespace rbu
{

using namespace Qt::StringLiterals;

namespace
{

using enum Color;
using enum Bevel;

// Which properties a component carries, as a bit set of Property.
using PropertySet = std::uint16_t;
constexpr PropertySet bit(Property p) { return PropertySet(1U << static_cast<unsigned>(p)); }

constexpr PropertySet CommandPanelProps = bit(Property::Enabled) | bit(Property::BevelInner);
constexpr PropertySet LevelReadoutProps
    = bit(Property::Caption) | bit(Property::Enabled) | bit(Property::BevelInner);
constexpr PropertySet LevelBarProps = bit(Property::Top) | bit(Property::Height);
constexpr PropertySet ReadoutProps = bit(Property::Caption);
constexpr PropertySet CountReadoutProps = bit(Property::Caption) | bit(Property::Enabled);
constexpr PropertySet HeadPlateProps
    = bit(Property::Caption) | bit(Property::Color) | bit(Property::FontColor);
constexpr PropertySet PictureProps = bit(Property::Visible);
constexpr PropertySet ShapeProps = bit(Property::BrushColor);

struct ComponentInfo {
    Component id;
    const char16_t *name;
    PropertySet properties;
    ComponentState initial;
};

ComponentState commandPanel(bool enabled, Bevel bevel)
{
    ComponentState s;
    s.enabled = enabled;
    s.bevelInner = bevel;
    return s;
}
ComponentState active() { return commandPanel(true, bvRaised); }
ComponentState inactive() { return commandPanel(false, bvLowered); }
// The tare panels: drawn raised, but not clickable until their channel first
// sets them.
ComponentState raisedButDisabled() { return commandPanel(false, bvRaised); }

ComponentState readout(const QString &caption, bool enabled = true)
{
    ComponentState s;
    s.caption = caption;
    s.color = clCaptionText;
    s.enabled = enabled;
    return s;
}
ComponentState levelReadout(Bevel bevel)
{
    ComponentState s = readout(u"0%"_s);
    s.bevelInner = bevel;
    return s;
}
ComponentState levelBar(int top, int height)
{
    ComponentState s;
    s.color = clMoneyGreen;
    s.top = top;
    s.height = height;
    return s;
}
ComponentState picture(bool visible)
{
    ComponentState s;
    s.visible = visible;
    return s;
}
ComponentState motor(Color brush)
{
    ComponentState s;
    s.brushColor = brush;
    return s;
}

const std::array<ComponentInfo, ComponentCount> &componentTable()
{
    using enum Component;
    static const std::array<ComponentInfo, ComponentCount> table{{
        {StartingPanel, u"StartingPanel", CommandPanelProps, active()},
        {StopCyclePanel, u"StopCyclePanel", CommandPanelProps, inactive()},
        {StopPanel, u"StopPanel", CommandPanelProps, inactive()},
        {MixerBoltInPanel, u"MixerBoltInPanel", CommandPanelProps, active()},
        {MixerBoltOutPanel, u"MixerBoltOutPanel", CommandPanelProps, inactive()},

        {CementStartPanel, u"CementStartPanel", CommandPanelProps, active()},
        {CementTaraPanel, u"CementTaraPanel", CommandPanelProps, raisedButDisabled()},
        {CementStopPanel, u"CementStopPanel", CommandPanelProps, inactive()},
        {CementBoltInPanel, u"CementBoltInPanel", CommandPanelProps, active()},
        {CementBoltOutPanel, u"CementBoltOutPanel", CommandPanelProps, inactive()},

        {WaterStartPanel, u"WaterStartPanel", CommandPanelProps, active()},
        {WaterTaraPanel, u"WaterTaraPanel", CommandPanelProps, raisedButDisabled()},
        {WaterStopPanel, u"WaterStopPanel", CommandPanelProps, inactive()},
        {WaterBoltInPanel, u"WaterBoltInPanel", CommandPanelProps, active()},
        {WaterBoltOutPanel, u"WaterBoltOutPanel", CommandPanelProps, inactive()},

        {InertStartPanel, u"InertStartPanel", CommandPanelProps, active()},
        {InertTaraPanel, u"InertTaraPanel", CommandPanelProps, raisedButDisabled()},
        {InertStopPanel, u"InertStopPanel", CommandPanelProps, inactive()},
        {WeightTrnsprtStartPanel, u"WeightTrnsprtStartPanel", CommandPanelProps, active()},
        {WeightTrnsprtStopPanel, u"WeightTrnsprtStopPanel", CommandPanelProps, inactive()},

        // Bunker 1 is the selected one at start: its readout is pressed in.
        {CmntBunk1LavelPanel, u"CmntBunk1LavelPanel", LevelReadoutProps, levelReadout(bvLowered)},
        {CmntBunk2LavelPanel, u"CmntBunk2LavelPanel", LevelReadoutProps, levelReadout(bvRaised)},
        {CementCmpnt1Panel, u"CementCmpnt1Panel", LevelBarProps, levelBar(77, 2)},
        {CementCmpnt2Panel, u"CementCmpnt2Panel", LevelBarProps, levelBar(77, 4)},

        {CementWeightPanel, u"CementWeightPanel", ReadoutProps, readout(u"0 кГ"_s)},
        {WaterWeightPanel, u"WaterWeightPanel", ReadoutProps, readout(u"0 кГ"_s)},
        {WeightTrnsprtPanel, u"WeightTrnsprtPanel", ReadoutProps, readout(u"0 кГ"_s)},
        // The dose counters never take clicks.
        {CementPlumpPanel, u"CementPlumpPanel", CountReadoutProps, readout(u"0"_s, false)},
        {WaterPlumpPanel, u"WaterPlumpPanel", CountReadoutProps, readout(u"0"_s, false)},
        {InertPlumpPanel, u"InertPlumpPanel", CountReadoutProps, readout(u"0"_s, false)},
        {SumPlumpPanel, u"SumPlumpPanel", CountReadoutProps, readout(u"0"_s, false)},
        {PlumpSumPanel, u"PlumpSumPanel", ReadoutProps, readout(u"0"_s)},
        {CementWghtHeadPanel, u"CementWghtHeadPanel", HeadPlateProps,
            [] {
                ComponentState s;
                s.caption = u"ЦЕМЕНТ"_s;
                s.color = clBackground;
                s.fontColor = clWhite;
                return s;
            }()},
        {RegimPanel, u"RegimPanel", ReadoutProps,
            [] {
                ComponentState s = readout(u"УСТАНОВКА ПРОГРАММЫ.  ЖДИТЕ."_s);
                s.fontColor = clRed;
                return s;
            }()},

        // Bunker 1 feeds the dispenser at start, so its gate is shown open.
        {CementBunk1OpenImage, u"CementBunk1OpenImage", PictureProps, picture(true)},
        {CementBunk1CloseImage, u"CementBunk1CloseImage", PictureProps, picture(false)},
        {CementBunk2OpenImage, u"CementBunk2OpenImage", PictureProps, picture(false)},
        {CementBunk2CloseImage, u"CementBunk2CloseImage", PictureProps, picture(true)},
        {CementWghtOpenImage, u"CementWghtOpenImage", PictureProps, picture(false)},
        {CementWghtCloseImage, u"CementWghtCloseImage", PictureProps, picture(true)},
        {WaterWghtOpenImage, u"WaterWghtOpenImage", PictureProps, picture(false)},
        {WaterWghtCloseImage, u"WaterWghtCloseImage", PictureProps, picture(true)},
        {Macadam1OpenImage, u"Macadam1OpenImage", PictureProps, picture(false)},
        {Macadam1CloseImage, u"Macadam1CloseImage", PictureProps, picture(true)},
        {Macadam2OpenImage, u"Macadam2OpenImage", PictureProps, picture(false)},
        {Macadam2CloseImage, u"Macadam2CloseImage", PictureProps, picture(true)},
        {SandOpenImage, u"SandOpenImage", PictureProps, picture(false)},
        {SandCloseImage, u"SandCloseImage", PictureProps, picture(true)},
        {MixerOpenImage, u"MixerOpenImage", PictureProps, picture(false)},
        {MixerCloseImage, u"MixerCloseImage", PictureProps, picture(true)},

        // M4 (compressor) and M5 (mixer) always show running; the others get
        // their colour from the first refresh at start-up.
        {MotorM1Shape, u"MotorM1Shape", ShapeProps, motor(clBtnFace)},
        {BaseM1Shape, u"BaseM1Shape", ShapeProps, motor(clBtnFace)},
        {MotorM2Shape, u"MotorM2Shape", ShapeProps, motor(clBtnFace)},
        {BaseM2Shape, u"BaseM2Shape", ShapeProps, motor(clBtnFace)},
        {MotorM3Shape, u"MotorM3Shape", ShapeProps, motor(clBtnFace)},
        {BaseM3Shape, u"BaseM3Shape", ShapeProps, motor(clBtnFace)},
        {MotorM4Shape, u"MotorM4Shape", ShapeProps, motor(clLime)},
        {BaseM4Shape, u"BaseM4Shape", ShapeProps, motor(clLime)},
        {MotorM5Shape, u"MotorM5Shape", ShapeProps, motor(clLime)},
        {BaseM5Shape, u"BaseM5Shape", ShapeProps, motor(clLime)},
        {MotorM6Shape, u"MotorM6Shape", ShapeProps, motor(clBtnFace)},
        {BaseM6Shape, u"BaseM6Shape", ShapeProps, motor(clBtnFace)},
        {MotorM7Shape, u"MotorM7Shape", ShapeProps, motor(clBtnFace)},
        {BaseM7Shape, u"BaseM7Shape", ShapeProps, motor(clBtnFace)},

        {RecipeMemo, u"RecipeMemo", PictureProps, picture(false)},
        {ParamMemo, u"ParamMemo", PictureProps, picture(false)},
        {ReportMemo, u"ReportMemo", PictureProps, picture(false)},
    }};
    return table;
}

const ComponentInfo &info(Component c) { return componentTable()[static_cast<std::size_t>(c)]; }

} // namespace

QString colorName(Color c)
{
    static const std::array<QString, 9> names{
        u"clBtnFace"_s,
        u"clBackground"_s,
        u"clCaptionText"_s,
        u"clLime"_s,
        u"clRed"_s,
        u"clWhite"_s,
        u"clNavy"_s,
        u"clBlue"_s,
        u"clMoneyGreen"_s,
    };
    return names.at(static_cast<std::size_t>(c));
}

QString bevelName(Bevel b)
{
    static const std::array<QString, 3> names{u"bvNone"_s, u"bvLowered"_s, u"bvRaised"_s};
    return names.at(static_cast<std::size_t>(b));
}

QString componentName(Component c) { return QString::fromUtf16(info(c).name); }

std::optional<Component> componentByName(QStringView name)
{
    for (const ComponentInfo &entry : componentTable())
        if (name == QStringView(entry.name))
            return entry.id;
    return std::nullopt;
}

bool hasProperty(Component c, Property p) { return (info(c).properties & bit(p)) != 0; }

std::optional<Property> propertyByName(QStringView name)
{
    static const std::array<std::pair<QStringView, Property>, 9> names{{
        {u"Caption", Property::Caption},
        {u"Enabled", Property::Enabled},
        {u"BevelInner", Property::BevelInner},
        {u"Visible", Property::Visible},
        {u"Color", Property::Color},
        {u"Font.Color", Property::FontColor},
        {u"Brush.Color", Property::BrushColor},
        {u"Top", Property::Top},
        {u"Height", Property::Height},
    }};
    for (const auto &[text, property] : names)
        if (name == text)
            return property;
    return std::nullopt;
}

DisplayState::DisplayState()
{
    for (std::size_t i = 0; i < ComponentCount; ++i) {
        Q_ASSERT(static_cast<std::size_t>(componentTable()[i].id) == i);
        items[i] = componentTable()[i].initial;
    }
    status[4] = u" Сегодня: 07.07.07"_s;
    status[5] = u" Время: 20:15:00"_s;
}

const QString &DisplayState::statusText(int panel) const
{
    return status.at(static_cast<std::size_t>(panel));
}

template <typename T>
void DisplayState::assign(Component c, T ComponentState::*field, const T &value)
{
    T &current = items[index(c)].*field;
    if (current == value)
        return;
    current = value;
    changes.components.set(index(c));
}

void DisplayState::setCaption(Component c, QStringView text)
{
    if (replaceText(items[index(c)].caption, text))
        changes.components.set(index(c));
}
void DisplayState::setEnabled(Component c, bool on) { assign(c, &ComponentState::enabled, on); }
void DisplayState::setBevelInner(Component c, Bevel b)
{
    assign(c, &ComponentState::bevelInner, b);
}
void DisplayState::setVisible(Component c, bool on) { assign(c, &ComponentState::visible, on); }
void DisplayState::setColor(Component c, Color color) { assign(c, &ComponentState::color, color); }
void DisplayState::setFontColor(Component c, Color color)
{
    assign(c, &ComponentState::fontColor, color);
}
void DisplayState::setBrushColor(Component c, Color color)
{
    assign(c, &ComponentState::brushColor, color);
}
void DisplayState::setTop(Component c, int top) { assign(c, &ComponentState::top, top); }
void DisplayState::setHeight(Component c, int height)
{
    assign(c, &ComponentState::height, height);
}

void DisplayState::setStatusText(int panel, QStringView text)
{
    if (replaceText(status.at(static_cast<std::size_t>(panel)), text))
        changes.statusPanels.set(static_cast<std::size_t>(panel));
}

DisplayState::Changes DisplayState::takeChanges() { return std::exchange(changes, {}); }

} // namespace rbu
