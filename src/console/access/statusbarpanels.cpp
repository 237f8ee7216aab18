#include "access/accessibility.h"
#include "access/parts.h"

#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console::accessibility
{

namespace
{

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

} // namespace

QString statusValue(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    return (colon < 0 ? text : text.mid(colon + 1)).simplified();
}

QAccessibleInterface *statusBarInterface(StatusBar *bar) { return new StatusBarAccessible(bar); }

QAccessibleInterface *statusPanelInterface(StatusBar &bar, int panel)
{
    auto *barInterface
        = dynamic_cast<StatusBarAccessible *>(QAccessible::queryAccessibleInterface(&bar));
    return barInterface ? barInterface->childShowing(panel) : nullptr;
}

} // namespace rbu::console::accessibility
