#include "access/accessibility.h"

#include "plantstate.h"
#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/shape.h"
#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console::accessibility
{

namespace
{

// --- Names from the layout table --------------------------------------------

// A readout or a level bar is named after the plate or heading that says
// what it shows, never after its own caption, which changes every tick. A
// second heading follows after a comma where the first alone is shared or
// split over two plates: the three terminals' dose counters all read
// "Отвесов :", the water hopper's plates read "ВОДА" above "ДОБАВКИ".
struct NamedAfter {
    QStringView component;
    QStringView heading;
    QStringView subheading = {};
};

constexpr NamedAfter readoutHeadings[] = {
    {u"CmntBunk1LavelPanel", u"CementBunk1HeadPanel"},
    {u"CmntBunk2LavelPanel", u"CementBunk2HeadPanel"},
    {u"CementCmpnt1Panel", u"CementBunk1HeadPanel"},
    {u"CementCmpnt2Panel", u"CementBunk2HeadPanel"},
    {u"CementWeightPanel", u"CementWghtHeadPanel"},
    {u"WaterWeightPanel", u"WaterWghtHeadPanel", u"AdditiveHeadPanel"},
    {u"WeightTrnsprtPanel", u"WeightHeadTrnsprtPanel"},
    {u"PlumpSumPanel", u"HeadPlumpSumPanel"},
    {u"SumPlumpPanel", u"HeadSumPlumpPanel"},
    {u"CementPlumpPanel", u"CementHeadPanel", u"CmntPlumpPanel"},
    {u"WaterPlumpPanel", u"WaterHeadPanel", u"WrtCmntPlumpPanel"},
    {u"InertPlumpPanel", u"TrmnlInertHeadPanel", u"InrtPlumpPanel"},
};

// The mode line has no heading; the word both its captions share names it
// ("= РУЧНОЙ Режим =", "= Режим ДОЗИРОВАНИЯ =").
struct FixedName {
    QStringView component;
    QStringView name;
};
constexpr FixedName fixedReadoutNames[] = {{u"RegimPanel", u"Режим"}};

// The information memos are named and described by the menu command that
// opens them, the journal by its heading.
constexpr NamedAfter memoNames[] = {
    {u"RecipeMemo", u"RecipeItemMenu"},
    {u"ParamMemo", u"ParamItemMenu"},
    {u"ReportMemo", u"ReportItemMenu"},
    {u"MemoJournal", u"JournalHeadPanel"},
};

// A group of commands is named after its heading, so that a client tells
// the cement terminal's "ПУСК" from the water terminal's and the dosing
// panel's "Открыть" from a dispenser's.
constexpr NamedAfter groupHeadings[] = {
    {u"DosatorPanel", u"DosatorHeadPanel"},
    {u"TrmnlCementPanel", u"CementHeadPanel"},
    {u"TrmnlWaterPanel", u"WaterHeadPanel"},
    {u"TrmnlInertPanel", u"TrmnlInertHeadPanel"},
    {u"MixerBoltPanel", u"MixerBoltHeadPanel"},
    {u"CementBoltPanel", u"BoltHeadPanel"},
    {u"WaterBoltPanel", u"WaterBoltHeadPanel"},
    {u"WeighTrmnlTrnsprtPanel", u"WeightHeadTrnsprtPanel"},
};

// Words a motor's description says.
constexpr QStringView motorRunning = u"работает";
constexpr QStringView motorStopped = u"остановлен";

QString layoutCaption(QStringView name)
{
    const layout::Item *item = layout::find(name);
    return item ? spoken(item->captionText) : QString();
}

std::optional<QString> headingName(QStringView component)
{
    for (const NamedAfter &n : readoutHeadings) {
        if (n.component != component)
            continue;
        QString name = layoutCaption(n.heading);
        if (!n.subheading.isEmpty())
            name += u", "_s + layoutCaption(n.subheading);
        return name;
    }
    for (const FixedName &n : fixedReadoutNames)
        if (n.component == component)
            return n.name.toString();
    return std::nullopt;
}

std::optional<QString> groupName(QStringView component)
{
    for (const NamedAfter &n : groupHeadings)
        if (n.component == component)
            return layoutCaption(n.heading);
    return std::nullopt;
}

// What a readout's description says: its name and what it shows now, or
// only what it shows where that already holds the name ("РУЧНОЙ Режим").
QString readoutSentence(const QString &name, const QString &shown)
{
    if (name.isEmpty() || shown.contains(name))
        return shown;
    return name + u": "_s + shown;
}

// --- What a panel is -------------------------------------------------------

enum class Part {
    Command, // a command panel: a button
    Readout, // a number or mode the console writes; the bunker readouts also take clicks
    LevelBar, // a bunker's level bar
    Motor, // a motor symbol: circle, base and number
    Caption, // a name plate or heading
    Group, // a terminal, the dosing panel or a gate panel: commands under a heading
    Container, // holds other components; its own caption, if any, never shows
};

bool isLevelBar(QStringView name)
{
    const std::optional<Component> c = componentByName(name);
    return c && hasProperty(*c, Property::Height);
}

bool holdsMotor(QStringView name)
{
    for (const layout::Item &item : layout::components())
        if (item.kind == layout::Kind::Shape && item.parent == name)
            return true;
    return false;
}

Part partOf(const layout::Item &item)
{
    if (isLevelBar(item.name))
        return Part::LevelBar;
    if (headingName(item.name))
        return Part::Readout;
    if (groupName(item.name))
        return Part::Group;
    // A hint marks a command panel even without a command: the stop of the
    // current batch is a button that never becomes active.
    if (item.event == layout::Event::Click || !item.hintText.isEmpty())
        return Part::Command;
    if (holdsMotor(item.name))
        return Part::Motor;
    if (!item.captionText.isEmpty() && !item.captionCovered)
        return Part::Caption;
    return Part::Container;
}

// The circle of a motor symbol: green while the motor runs.
const Shape *motorCircle(const QWidget &motorPanel)
{
    for (const Shape *shape : motorPanel.findChildren<Shape *>(Qt::FindDirectChildrenOnly))
        if (shape->shapeType() == layout::ShapeType::stCircle)
            return shape;
    return nullptr;
}

QString motorState(const QWidget &motorPanel)
{
    const Shape *circle = motorCircle(motorPanel);
    const bool running = circle && circle->brushColor() == Color::clLime;
    return (running ? motorRunning : motorStopped).toString();
}

// --- Read-only text --------------------------------------------------------

// What a readout shows, for clients that read an object's text (screen
// readers do) rather than its value. Nothing can be selected or typed.
class ShownText : public QAccessibleTextInterface
{
public:
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        return shownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    virtual QString shownText() const = 0;
};

// --- Panels ----------------------------------------------------------------

// A panel's interface finds its place in the layout by the panel's name when
// first asked, not when it is made: Qt may ask for it while the panel is
// still being built.
class PanelAccessible final : public QAccessibleWidget,
                              public ShownText,
                              public QAccessibleValueInterface
{
public:
    explicit PanelAccessible(Panel *panel) : QAccessibleWidget(panel) { }

    QAccessible::Role role() const override
    {
        switch (part()) {
        case Part::Command:
            return QAccessible::Button;
        case Part::Readout:
            return clickable() ? QAccessible::Button : QAccessible::StaticText;
        case Part::LevelBar:
            return QAccessible::ProgressBar;
        case Part::Motor:
            return QAccessible::Graphic;
        case Part::Caption:
            return QAccessible::StaticText;
        case Part::Group:
            return QAccessible::Grouping;
        case Part::Container:
            break;
        }
        return QAccessible::Pane;
    }

    using ShownText::text;
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? name() : widget()->accessibleName();
        case QAccessible::Description:
            return description();
        case QAccessible::Value:
            if (part() == Part::Readout)
                return shownText();
            if (part() == Part::LevelBar)
                return QString::number(panel()->height());
            return {};
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (part() == Part::Readout) {
            // The dose counters are disabled only so that they take no
            // clicks; they are shown like every other readout, and a screen
            // reader must not call them unavailable.
            if (!clickable())
                s.disabled = false;
            // A bunker readout pressed in marks the bunker in service.
            s.checkable = clickable();
            s.checked = clickable() && panel()->bevelInner() == Bevel::bvLowered;
            s.readOnly = true;
        }
        return s;
    }

    // A motor symbol is one picture: its circle, base and number are parts
    // of it, not objects of their own.
    int childCount() const override
    {
        return part() == Part::Motor ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override
    {
        return part() == Part::Motor ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return part() == Part::Motor ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && part() == Part::Readout)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::ValueInterface && part() == Part::LevelBar)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Pressing a button is a click. The press is offered whatever the
    // button's state, so that a client finds it from the start; an inactive
    // button refuses it, as it refuses a click, and its state says it is
    // disabled.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (takesClicks())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override
    {
        if (takesClicks() && actionName == pressAction())
            panel()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (takesClicks() && actionName == pressAction())
            return {u"Space"_s, u"Return"_s};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // The level bar: the bunker's level, full at the top of its area.
    QVariant currentValue() const override { return panel()->height(); }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return FullBunkerLevel; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

protected:
    QString shownText() const override { return spoken(panel()->caption()); }

private:
    Panel *panel() const { return static_cast<Panel *>(widget()); }

    const layout::Item *layoutItem() const
    {
        if (!item) {
            item = layout::find(widget()->objectName());
            if (item)
                itemPart = partOf(*item);
        }
        return item;
    }
    Part part() const { return layoutItem() ? itemPart : Part::Container; }
    bool clickable() const { return layoutItem() && layoutItem()->event == layout::Event::Click; }
    bool takesClicks() const
    {
        return part() == Part::Command || (part() == Part::Readout && clickable());
    }
    QString hint() const { return layoutItem() ? layoutItem()->hintText.toString() : QString(); }

    QString name() const
    {
        switch (part()) {
        case Part::Readout:
        case Part::LevelBar:
            return headingName(layoutItem()->name).value_or(QString());
        case Part::Group:
            return groupName(layoutItem()->name).value_or(QString());
        case Part::Motor:
            if (const auto *number = widget()->findChild<QLabel *>())
                return number->text();
            return {};
        case Part::Command:
        case Part::Caption:
            return spoken(panel()->caption());
        case Part::Container:
            break;
        }
        return {};
    }

    // A readout's says what it shows now; a bunker readout's says also what
    // a press does.
    QString description() const
    {
        switch (part()) {
        case Part::Motor:
            return motorState(*widget());
        case Part::Readout:
            if (clickable())
                return readoutSentence(name(), shownText()) + u". "_s + hint();
            return readoutSentence(name(), shownText());
        default:
            return hint();
        }
    }

    mutable const layout::Item *item = nullptr;
    mutable Part itemPart = Part::Container;
};

// --- Status bar ------------------------------------------------------------

// A panel's label is what its text says before the first colon in the
// layout (" Сегодня: 07.07.07" is "Сегодня"), its value what the text says
// after the first colon now.
QString statusLabel(int panel)
{
    const auto panels = layout::statusPanels();
    if (panel < 0 || static_cast<std::size_t>(panel) >= panels.size())
        return {};
    const QStringView text = panels[static_cast<std::size_t>(panel)].text;
    const qsizetype colon = text.indexOf(u':');
    return spoken(colon < 0 ? QStringView() : text.left(colon));
}

QString statusValue(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    return (colon < 0 ? text : text.mid(colon + 1)).simplified();
}

class StatusPanelAccessible final : public QAccessibleInterface, public ShownText
{
public:
    StatusPanelAccessible(StatusBar *statusBar, int panelIndex) : bar(statusBar), index(panelIndex)
    {
    }

    bool isValid() const override { return !bar.isNull(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(bar.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    using ShownText::text;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return statusLabel(index);
        if (t == QAccessible::Value)
            return shownText();
        if (t == QAccessible::Description)
            return readoutSentence(statusLabel(index), shownText());
        return {};
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        return bar ? bar->panelRect(index).translated(bar->mapToGlobal(QPoint(0, 0))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !bar || !bar->isVisible();
        s.readOnly = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this)
                                               : nullptr;
    }

protected:
    QString shownText() const override
    {
        return bar ? statusValue(bar->panelText(index)) : QString();
    }

private:
    QPointer<StatusBar> bar;
    int index;
};

// The panels that say something: those laid out with a label (the date and
// the time). The others stay empty for the whole run.
std::vector<int> labelledStatusPanels()
{
    std::vector<int> labelled;
    for (int i = 0; i < static_cast<int>(layout::statusPanels().size()); ++i)
        if (!statusLabel(i).isEmpty())
            labelled.push_back(i);
    return labelled;
}

// The status bar draws its panels itself; each one that says something is a
// text of its own here.
// Qt's accessibility cache deletes interfaces through the base class, whose
// destructor Qt keeps protected and virtual.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class StatusBarAccessible final : public QAccessibleWidget
{
public:
    explicit StatusBarAccessible(StatusBar *bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar), shownPanels(labelledStatusPanels())
    {
    }

    int childCount() const override { return static_cast<int>(shownPanels.size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (panelIds.empty())
            for (const int panel : shownPanels)
                panelIds.push_back(QAccessible::registerAccessibleInterface(
                    new StatusPanelAccessible(statusBar(), panel)));
        return QAccessible::accessibleInterface(panelIds[static_cast<std::size_t>(index)]);
    }
    // The bar as a whole says what its panels say: the date and the time.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Description)
            return QAccessibleWidget::text(t);
        QStringList said;
        for (int i = 0; i < childCount(); ++i)
            said.append(child(i)->text(QAccessible::Description));
        return said.join(u", "_s);
    }
    // The child that shows the bar's panel `panel`, if one does.
    QAccessibleInterface *childShowing(int panel) const
    {
        const auto at = std::find(shownPanels.begin(), shownPanels.end(), panel);
        return at == shownPanels.end()
            ? nullptr
            : child(static_cast<int>(std::distance(shownPanels.begin(), at)));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < static_cast<int>(panelIds.size()); ++i)
            if (QAccessible::accessibleInterface(panelIds[static_cast<std::size_t>(i)]) == child)
                return i;
        return -1;
    }

protected:
    // The panels' interfaces belong to no object, so the cache would keep
    // them; they go with the bar's.
    ~StatusBarAccessible() override
    {
        for (const QAccessible::Id id : panelIds)
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    StatusBar *statusBar() const { return static_cast<StatusBar *>(widget()); }

    const std::vector<int> shownPanels;
    mutable std::vector<QAccessible::Id> panelIds;
};

// --- Memos -------------------------------------------------------------------

// The journal and the information memos: editable texts read and edited
// through the text and editable text interfaces, without their hidden scroll
// bars and text area as objects of their own. An information memo offers a
// close action, which closes it as its double-click does.
class MemoAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit MemoAccessible(Memo *memo) : QAccessibleWidget(memo, QAccessible::EditableText) { }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = !memo()->isReadOnly();
        s.readOnly = memo()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (closes())
            names.append(closeAction());
        return names;
    }
    QString localizedActionName(const QString &actionName) const override
    {
        return actionName == closeAction() ? u"Закрыть"_s
                                           : QAccessibleWidget::localizedActionName(actionName);
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == closeAction() && closes())
            memo()->requestClose();
        else
            QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == closeAction() && closes())
            return {u"Escape"_s};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // Text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = memo()->textCursor();
        const bool any = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = any ? cursor.selectionStart() : 0;
        *endOffset = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = memo()->textCursor();
        cursor.clearSelection();
        memo()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            memo()->setTextCursor(span(startOffset, endOffset));
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        memo()->setTextCursor(span(position, position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        // A line break is a paragraph or a line separator to the document
        // (the journal keeps several lines in a paragraph), one '\n' to a
        // client as in the memo's plain text.
        return span(startOffset, endOffset)
            .selectedText()
            .replace(QChar::ParagraphSeparator, u'\n')
            .replace(QChar::LineSeparator, u'\n');
    }
    int characterCount() const override
    {
        return memo()->document()->characterCount() - 1; // less the document's own end
    }
    QRect characterRect(int offset) const override
    {
        const QTextCursor at = span(offset, offset);
        QRect r = memo()->cursorRect(at);
        const QString character = text(offset, offset + 1);
        r.setWidth(memo()->fontMetrics().horizontalAdvance(character));
        return r.translated(memo()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inside = memo()->viewport()->mapFromGlobal(point);
        if (!memo()->viewport()->rect().contains(inside))
            return -1;
        return memo()->cursorForPosition(inside).position();
    }
    // The line that holds the text on the top row; a paragraph of the journal
    // holds several lines, laid out here to find the line's row.
    void scrollToSubstring(int startIndex, int) override
    {
        const int offset = clamped(startIndex);
        const QTextBlock block = memo()->document()->findBlock(offset);
        memo()->document()->documentLayout()->blockBoundingRect(block);
        const int inBlock = offset - block.position();
        const qsizetype lineStart
            = inBlock == 0 ? 0 : block.text().lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1;
        const QTextLine row = block.layout()->lineForTextPosition(static_cast<int>(lineStart));
        memo()->verticalScrollBar()->setValue(
            block.firstLineNumber() + (row.isValid() ? row.lineNumber() : 0));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = clamped(offset);
        *endOffset = *startOffset;
        return {};
    }

    // Editing, as the operator's typing.
    void deleteText(int startOffset, int endOffset) override
    {
        if (!memo()->isReadOnly())
            span(startOffset, endOffset).removeSelectedText();
    }
    void insertText(int offset, const QString &text) override
    {
        if (!memo()->isReadOnly())
            span(offset, offset).insertText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!memo()->isReadOnly())
            span(startOffset, endOffset).insertText(text);
    }

    static QString closeAction() { return u"Close"_s; }

private:
    Memo *memo() const { return static_cast<Memo *>(widget()); }

    // Only an information memo closes; the journal stays.
    bool closes() const
    {
        const layout::Item *item = layout::find(memo()->objectName());
        return item && item->event == layout::Event::DblClick;
    }

    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // The text from one offset to the other; an end of -1 is the end of the
    // text.
    QTextCursor span(int startOffset, int endOffset) const
    {
        QTextCursor cursor(memo()->document());
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(
            endOffset < 0 ? characterCount() : clamped(endOffset), QTextCursor::KeepAnchor);
        return cursor;
    }
};

// --- Menu commands ---------------------------------------------------------

// A command of the menu bar. Qt's own menu item names it but leaves out its
// hint; this one describes it by the hint as well.
class MenuCommandAccessible final : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit MenuCommandAccessible(QAction *action) : QAccessibleObject(action) { }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(menuBar());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QString(action()->text()).remove(u'&');
        if (t == QAccessible::Description)
            return action()->toolTip();
        return {};
    }
    QRect rect() const override
    {
        const QMenuBar *bar = menuBar();
        return bar ? bar->actionGeometry(action()).translated(bar->mapToGlobal(QPoint(0, 0)))
                   : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QMenuBar *bar = menuBar();
        s.invisible = !bar || !bar->isVisible() || !action()->isVisible();
        s.disabled = !action()->isEnabled();
        s.focused = bar && bar->activeAction() == action();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && action()->isEnabled())
            action()->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAction *action() const { return static_cast<QAction *>(object()); }
    QMenuBar *menuBar() const
    {
        for (QObject *o : action()->associatedObjects())
            if (auto *bar = qobject_cast<QMenuBar *>(o))
                return bar;
        return nullptr;
    }
};

// --- Factory and announcements ----------------------------------------------

bool isClass(const QString &className, const QMetaObject &meta)
{
    return className == QLatin1StringView(meta.className());
}

QAccessibleInterface *consoleInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        const layout::Item *item = object ? layout::find(object->objectName()) : nullptr;
        if (item && item->kind == layout::Kind::MenuItem
            && isClass(className, QAction::staticMetaObject))
            return new MenuCommandAccessible(static_cast<QAction *>(object));
        return nullptr;
    }
    if (isClass(className, Panel::staticMetaObject))
        return new PanelAccessible(static_cast<Panel *>(object));
    if (isClass(className, Memo::staticMetaObject))
        return new MemoAccessible(static_cast<Memo *>(object));
    if (isClass(className, StatusBar::staticMetaObject))
        return new StatusBarAccessible(static_cast<StatusBar *>(object));
    if (isClass(className, Picture::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

Announcer announcer = &QAccessible::updateAccessibility;

void announce(QAccessibleEvent &&event) { announcer(&event); }

// Qt delivers nothing while no assistive technology listens; building an
// event that needs an interface would only fill the cache then.
bool anyoneListening()
{
    return QAccessible::isActive() || announcer != &QAccessible::updateAccessibility;
}

void announcePanel(
    Panel &panel, const QString &captionBefore, std::optional<Bevel> bevelBefore, int heightBefore)
{
    const layout::Item *item = layout::find(panel.objectName());
    if (!item)
        return;
    const Part part = partOf(*item);
    if (panel.caption() != captionBefore) {
        if (part == Part::Readout) {
            announce(QAccessibleTextUpdateEvent(
                &panel, 0, spoken(captionBefore), spoken(panel.caption())));
            announce(QAccessibleEvent(&panel, QAccessible::DescriptionChanged));
        } else if (part == Part::Command || part == Part::Caption)
            announce(QAccessibleEvent(&panel, QAccessible::NameChanged));
    }
    if (part == Part::Readout && item->event == layout::Event::Click
        && bevelBefore != panel.bevelInner()) {
        QAccessible::State checked;
        checked.checked = true;
        announce(QAccessibleStateChangeEvent(&panel, checked));
    }
    if (part == Part::LevelBar && panel.height() != heightBefore)
        announce(QAccessibleValueChangeEvent(&panel, panel.height()));
}

} // namespace

QString spoken(QStringView caption)
{
    struct Word {
        QString text;
        qsizetype blanksBefore;
    };
    std::vector<Word> words;
    qsizetype blanks = 0;
    for (qsizetype i = 0; i < caption.size();) {
        if (caption[i].isSpace()) {
            ++blanks;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < caption.size() && !caption[i].isSpace())
            ++i;
        words.push_back({caption.mid(start, i - start).toString(), blanks});
        blanks = 0;
    }
    // Capital letters standing alone one blank apart, three or more in a
    // row, spell a word: "П У С К".
    const auto spaced = [](const Word &w) {
        return w.text.size() == 1 && w.text[0].isLetter() && w.text[0].isUpper();
    };
    QStringList out;
    for (std::size_t w = 0; w < words.size();) {
        std::size_t end = w + 1;
        if (spaced(words[w]))
            while (end < words.size() && spaced(words[end]) && words[end].blanksBefore == 1)
                ++end;
        if (end - w >= 3) {
            QString word;
            for (std::size_t k = w; k < end; ++k)
                word += words[k].text;
            out.append(word);
        } else {
            for (std::size_t k = w; k < end; ++k)
                out.append(words[k].text);
        }
        w = end;
    }
    if (out.size() >= 2 && out.front() == u"=" && out.back() == u"=") {
        out.removeFirst();
        out.removeLast();
    }
    if (!out.isEmpty() && out.back() == u":")
        out.removeLast();
    else if (!out.isEmpty() && out.back().endsWith(u':'))
        out.back().chop(1);
    return out.join(u' ');
}

void install()
{
    // Installing it again changes nothing; the application forgets it when
    // it ends.
    QAccessible::installFactory(&consoleInterface);
}

void describe(QMainWindow &window)
{
    install();
    // The title's leading blanks centre it on the title bar; a screen reader
    // has no use for them.
    const QString title = window.windowTitle();
    const auto firstShown
        = std::find_if(title.cbegin(), title.cend(), [](QChar c) { return !c.isSpace(); });
    window.setAccessibleName(title.sliced(std::distance(title.cbegin(), firstShown)));

    for (const NamedAfter &n : memoNames) {
        auto *memo = window.findChild<QWidget *>(n.component.toString());
        const layout::Item *namer = layout::find(n.heading);
        if (!memo || !namer)
            continue;
        memo->setAccessibleName(spoken(namer->captionText));
        memo->setAccessibleDescription(namer->hintText.toString());
    }
}

ShownBefore::ShownBefore(const QWidget &widget) : height(widget.height())
{
    if (const auto *panel = qobject_cast<const Panel *>(&widget)) {
        caption = panel->caption();
        bevelInner = panel->bevelInner();
    }
    if (const auto *shape = qobject_cast<const Shape *>(&widget))
        brush = shape->brushColor();
}

void ShownBefore::announceChanges(QWidget &widget) const
{
    if (auto *panel = qobject_cast<Panel *>(&widget))
        announcePanel(*panel, caption, bevelInner, height);
    const auto *shape = qobject_cast<const Shape *>(&widget);
    if (shape && brush != shape->brushColor() && shape->parentWidget()
        && motorCircle(*shape->parentWidget()) == shape)
        announce(QAccessibleEvent(shape->parentWidget(), QAccessible::DescriptionChanged));
}

void announceStatusText(StatusBar &bar, int panel, const QString &before)
{
    if (!anyoneListening())
        return;
    auto *barInterface
        = dynamic_cast<StatusBarAccessible *>(QAccessible::queryAccessibleInterface(&bar));
    QAccessibleInterface *panelInterface
        = barInterface ? barInterface->childShowing(panel) : nullptr;
    if (!panelInterface)
        return;
    announce(QAccessibleTextUpdateEvent(
        panelInterface, 0, statusValue(before), statusValue(bar.panelText(panel))));
    announce(QAccessibleEvent(panelInterface, QAccessible::DescriptionChanged));
}

Announcer installAnnouncer(Announcer a)
{
    return std::exchange(announcer, a ? a : &QAccessible::updateAccessibility);
}

} // namespace rbu::console::accessibility
