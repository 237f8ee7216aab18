// The main window's layout as data: every component of FrmMain with its kind,
// parent, place and size (or alignment), caption, hint, colours, font, bevels,
// initial enabled and visible state, picture, bound event, what a screen
// reader takes it for and which headings name it there. Within one
// parent the components are listed bottom first, the way they stack. The
// window is built from this table alone (build.h) and finds its components by
// name; nothing here knows how a component is drawn or what a click does.
//
// A component whose properties change at run time is listed by its
// enumerator: its name, the start values of what changes and its event come
// from the core's component list (components.h); its row here gives the look.
#pragma once

#include "display.h"

#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace rbu::console::layout
{

enum class Kind : std::uint8_t {
    Panel, // TPanel: containers, readouts, captions and command buttons
    Image, // TImage: outline surfaces and pictures
    Shape, // TShape: the motor symbols
    Label, // TLabel: the motor numbers
    Memo, // TMemo: the journal and the information memos
    StatusBar,
    Timer,
    MainMenu,
    MenuItem,
};

// Panels, memos and the status bar are windowed controls: they lie above the
// graphic ones (images, shapes, labels) of the same parent.
constexpr bool isWindowed(Kind k)
{
    return k == Kind::Panel || k == Kind::Memo || k == Kind::StatusBar;
}
constexpr bool isGraphic(Kind k)
{
    return k == Kind::Image || k == Kind::Shape || k == Kind::Label;
}

// alTop and alBottom keep the height and take the parent's client width,
// stacked from the edge in the order listed; alClient fills what is left.
enum class Align : std::uint8_t { alNone, alTop, alBottom, alClient };
enum class Alignment : std::uint8_t { taCenter, taLeftJustify };
enum class ShapeType : std::uint8_t { stRectangle, stCircle };
// Which of the pictures shipped with the console (assets/pictures.qrc) an
// image shows; the widget that shows it is a Picture (widgets/picture.h).
enum class PictureFile : std::uint8_t {
    None, // an outline surface, drawn at start-up, or nothing
    BoltOpen,
    BoltClose,
    Trnsprt,
    TrnsprtLeft,
    TrnsprtRight,
};
enum class Event : std::uint8_t { None, Click, DblClick, Timer };

// What a screen reader takes a panel for (access/).
enum class Role : std::uint8_t {
    Container, // holds other components; its own caption, if any, never shows
    Caption, // a name plate or heading: a panel that shows a caption is one
    Command, // a command panel: a button
    Readout, // a number or mode the console writes; the bunker readouts also take clicks
    LevelBar, // a bunker's level bar
    Motor, // a motor symbol: circle, base and number
    Group, // a terminal, the dosing panel or a gate panel: commands under a heading
};

struct Font {
    int pixels = 10; // character height; every font of the window is bold
    Color color = Color::clNavy;
};

// A line of an information memo: leading blanks, then the text.
struct MemoLine {
    int blanks = 0;
    QStringView text;
};

inline constexpr QStringView FrmMain = u"FrmMain";

struct Item {
    Kind kind = Kind::Panel;
    QStringView name;
    QStringView parent = FrmMain;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Align align = Align::alNone;
    QStringView captionText;
    bool captionCovered = false; // the children hide the caption; it never shows
    QStringView hintText;
    Bevel bevelOuter = Bevel::bvRaised;
    Bevel bevelInner = Bevel::bvNone;
    int bevelWidth = 1;
    Alignment alignment = Alignment::taCenter;
    Color background = Color::clBtnFace;
    std::optional<Font> fontSpec; // none: the parent's font
    bool enabled = true;
    bool visible = true;
    PictureFile pictureId = PictureFile::None;
    ShapeType shapeType = ShapeType::stRectangle;
    Color penColor = Color::clRed;
    Color brushColor = Color::clWhite;
    std::span<const MemoLine> lines;
    bool border = true; // a memo's sunken border
    Event event = Event::None;
    std::optional<Component> component; // one of the core's, if it is
    int tag = 0;
    int interval = 0;
    Role role = Role::Container;
    // For a screen reader: the components whose captions (or, for a memo,
    // the menu command whose caption and hint) name this one, the second
    // after a comma where the first alone is shared or split over two plates;
    // or a name of its own where no caption says it.
    QStringView namer;
    QStringView secondNamer;
    QStringView ownName;
    bool tabStop = false; // the keyboard stops here though the core has no row for it

private:
    // Defined ahead of the setters that use it: clang will not evaluate a
    // member template at compile time when its definition comes later.
    template <typename T, typename V> constexpr Item with(T Item::*field, V value) const
    {
        Item i = *this;
        i.*field = value;
        return i;
    }

public:
    constexpr Item alTop(int h) const { return aligned(Align::alTop, h); }
    constexpr Item alBottom(int h) const { return aligned(Align::alBottom, h); }
    constexpr Item alClient() const { return aligned(Align::alClient, 0); }
    // A caption makes a plain container a caption for a screen reader.
    constexpr Item caption(QStringView text) const
    {
        Item i = with(&Item::captionText, text);
        if (i.role == Role::Container)
            i.role = Role::Caption;
        return i;
    }
    // A container's caption that its children cover completely. It is kept,
    // but not drawn: with a substitute font a letter could peep out at the
    // edge of a motor's circle.
    constexpr Item coveredCaption(QStringView text) const
    {
        Item i = with(&Item::captionText, text);
        i.captionCovered = true;
        return i;
    }
    constexpr Item as(Role r) const { return with(&Item::role, r); }
    // Named for a screen reader after the caption of another row, or two.
    constexpr Item namedAfter(QStringView first, QStringView second = {}) const
    {
        Item i = with(&Item::namer, first);
        i.secondNamer = second;
        return i;
    }
    constexpr Item spokenAs(QStringView own) const { return with(&Item::ownName, own); }
    // A group of commands named after its heading.
    constexpr Item group(QStringView heading) const { return as(Role::Group).namedAfter(heading); }
    constexpr Item keyboardStop() const { return with(&Item::tabStop, true); }
    constexpr Item hint(QStringView text) const { return with(&Item::hintText, text); }
    constexpr Item noOuter() const { return with(&Item::bevelOuter, Bevel::bvNone); }
    constexpr Item inner(Bevel b) const { return with(&Item::bevelInner, b); }
    // Bevels two pixels wide: the command panels and the level readouts.
    constexpr Item thickBevels() const { return with(&Item::bevelWidth, 2); }
    constexpr Item leftJustify() const { return with(&Item::alignment, Alignment::taLeftJustify); }
    constexpr Item color(Color c) const { return with(&Item::background, c); }
    constexpr Item font(int pixels, Color c) const
    {
        return with(&Item::fontSpec, std::optional<Font>(Font{pixels, c}));
    }
    constexpr Item disabled() const { return with(&Item::enabled, false); }
    constexpr Item hidden() const { return with(&Item::visible, false); }
    constexpr Item picture(PictureFile p) const { return with(&Item::pictureId, p); }
    constexpr Item circle() const { return with(&Item::shapeType, ShapeType::stCircle); }
    constexpr Item pen(Color c) const { return with(&Item::penColor, c); }
    constexpr Item brush(Color c) const { return with(&Item::brushColor, c); }
    constexpr Item text(std::span<const MemoLine> l) const { return with(&Item::lines, l); }
    constexpr Item noBorder() const { return with(&Item::border, false); }
    constexpr Item onClick() const { return with(&Item::event, Event::Click); }
    constexpr Item onTimer(int ms) const
    {
        Item i = with(&Item::event, Event::Timer);
        i.interval = ms;
        return i;
    }
    constexpr Item withTag(int t) const { return with(&Item::tag, t); }

private:
    constexpr Item aligned(Align a, int h) const
    {
        Item i = with(&Item::align, a);
        i.height = h;
        return i;
    }
};

// The window itself.
struct WindowLayout {
    QStringView name = FrmMain;
    int captionBlanks = 77; // the title stands right of the middle of the caption bar
    QStringView captionText = u"= РаствороБетонный  узел =";
    int left = 334; // restored bounds; the window starts maximised
    int top = 78;
    int width = 683;
    int height = 666;
    int contentWidth = 915; // the laid-out diagram with the status bar
    int contentHeight = 604;
    Color color = Color::clBtnFace;
    Font font{10, Color::clNavy};
};
inline constexpr WindowLayout window{};

struct StatusPanel {
    int width = 0; // the last panel reaches the right edge whatever its width
    Alignment alignment = Alignment::taCenter;
    QStringView text;
};

// Every component of the window, parents before their children.
std::span<const Item> components();
// The component of that name, or nothing.
const Item *find(QStringView name);
// The six panels of the status bar.
std::span<const StatusPanel> statusPanels();
// The order Tab goes through the controls: the core's components that take a
// click or a double-click, in the order of the core's list, then the window's
// own keyboard stops in the order of the table.
std::span<const QStringView> keyboardOrder();

} // namespace rbu::console::layout
