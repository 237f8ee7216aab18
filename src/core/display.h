// What the console shows: every property of the window that changes while the
// plant runs, held by component so that the window and the scenario runner only
// read it. It starts with the values the window is laid out with. It does not
// know how anything is drawn, and holds none of the properties that never change.
#pragma once

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

namespace rbu
{

// Named colours of the console. The first three are system colours, which the
// window maps to RGB; the rest are fixed.
enum class Color : std::uint8_t {
    clBtnFace,
    clBackground,
    clCaptionText,
    clLime,
    clRed,
    clWhite,
    clNavy,
    clBlue,
    clMoneyGreen,
};

enum class Bevel : std::uint8_t { bvNone, bvLowered, bvRaised };

QString colorName(Color c);
QString bevelName(Bevel b);

// The components whose properties change at run time (and a few that a
// scenario needs to see stay put, such as StopCyclePanel).
enum class Component : std::uint8_t {
    // dosing panel
    StartingPanel,
    StopCyclePanel,
    StopPanel,
    MixerBoltInPanel,
    MixerBoltOutPanel,
    // cement terminal
    CementStartPanel,
    CementTaraPanel,
    CementStopPanel,
    CementBoltInPanel,
    CementBoltOutPanel,
    // water and additive terminal
    WaterStartPanel,
    WaterTaraPanel,
    WaterStopPanel,
    WaterBoltInPanel,
    WaterBoltOutPanel,
    // inert terminal
    InertStartPanel,
    InertTaraPanel,
    InertStopPanel,
    WeightTrnsprtStartPanel,
    WeightTrnsprtStopPanel,
    // cement bunkers
    CmntBunk1LavelPanel,
    CmntBunk2LavelPanel,
    CementCmpnt1Panel,
    CementCmpnt2Panel,
    // readouts
    CementWeightPanel,
    WaterWeightPanel,
    WeightTrnsprtPanel,
    CementPlumpPanel,
    WaterPlumpPanel,
    InertPlumpPanel,
    SumPlumpPanel,
    PlumpSumPanel,
    CementWghtHeadPanel,
    RegimPanel,
    // gate pictures
    CementBunk1OpenImage,
    CementBunk1CloseImage,
    CementBunk2OpenImage,
    CementBunk2CloseImage,
    CementWghtOpenImage,
    CementWghtCloseImage,
    WaterWghtOpenImage,
    WaterWghtCloseImage,
    Macadam1OpenImage,
    Macadam1CloseImage,
    Macadam2OpenImage,
    Macadam2CloseImage,
    SandOpenImage,
    SandCloseImage,
    MixerOpenImage,
    MixerCloseImage,
    // motor symbols
    MotorM1Shape,
    BaseM1Shape,
    MotorM2Shape,
    BaseM2Shape,
    MotorM3Shape,
    BaseM3Shape,
    MotorM4Shape,
    BaseM4Shape,
    MotorM5Shape,
    BaseM5Shape,
    MotorM6Shape,
    BaseM6Shape,
    MotorM7Shape,
    BaseM7Shape,
    // information memos
    RecipeMemo,
    ParamMemo,
    ReportMemo,
};

inline constexpr std::size_t ComponentCount = static_cast<std::size_t>(Component::ReportMemo) + 1;
inline constexpr int StatusPanelCount = 6;

enum class Property : std::uint8_t {
    Caption,
    Enabled,
    BevelInner,
    Visible,
    Color,
    FontColor,
    BrushColor,
    Top,
    Height,
};

QString componentName(Component c);
std::optional<Component> componentByName(QStringView name);
bool hasProperty(Component c, Property p);
std::optional<Property> propertyByName(QStringView name); // "Font.Color", "Brush.Color", ...

struct ComponentState {
    QString caption;
    Color color = Color::clBtnFace;
    Color fontColor = Color::clNavy;
    Color brushColor = Color::clWhite;
    Bevel bevelInner = Bevel::bvNone;
    int top = 0;
    int height = 0;
    bool enabled = true;
    bool visible = true;
};

class DisplayState
{
public:
    DisplayState(); // the values the window is laid out with

    const ComponentState &operator[](Component c) const { return items[index(c)]; }
    const QString &statusText(int panel) const;

    void setCaption(Component c, QStringView text);
    void setEnabled(Component c, bool on);
    void setBevelInner(Component c, Bevel b);
    void setVisible(Component c, bool on);
    void setColor(Component c, Color color);
    void setFontColor(Component c, Color color);
    void setBrushColor(Component c, Color color);
    void setTop(Component c, int top);
    void setHeight(Component c, int height);
    void setStatusText(int panel, QStringView text);

    // What changed since the last call; the window repaints only these.
    struct Changes {
        std::bitset<ComponentCount> components;
        std::bitset<StatusPanelCount> statusPanels;
        bool any() const { return components.any() || statusPanels.any(); }
    };
    Changes takeChanges();

private:
    static constexpr std::size_t index(Component c) { return static_cast<std::size_t>(c); }
    template <typename T> void assign(Component c, T ComponentState::*field, const T &value);

    std::array<ComponentState, ComponentCount> items;
    std::array<QString, StatusPanelCount> status;
    Changes changes;
};

} // namespace rbu
