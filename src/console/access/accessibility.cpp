#include "access/accessibility.h"
#include "access/parts.h"

#include "widgets/memo.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/statusbar.h"
#include "window/layout.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMainWindow>

#include <algorithm>
#include <iterator>

namespace rbu::console::accessibility
{

namespace
{

// Each of the console's widget classes, and its menu commands, gets an
// interface of its own; Qt's serve the rest.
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
            return menuCommandInterface(static_cast<QAction *>(object));
        return nullptr;
    }
    if (isClass(className, Panel::staticMetaObject))
        return panelInterface(static_cast<Panel *>(object));
    if (isClass(className, Memo::staticMetaObject))
        return memoInterface(static_cast<Memo *>(object));
    if (isClass(className, StatusBar::staticMetaObject))
        return statusBarInterface(static_cast<StatusBar *>(object));
    if (isClass(className, Picture::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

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
    // has no use for them. A title changed later (an exercise running) is
    // spoken as changed.
    const auto nameAfter = [&window](const QString &title) {
        const auto firstShown
            = std::find_if(title.cbegin(), title.cend(), [](QChar c) { return !c.isSpace(); });
        window.setAccessibleName(title.sliced(std::distance(title.cbegin(), firstShown)));
    };
    nameAfter(window.windowTitle());
    QObject::connect(&window, &QWidget::windowTitleChanged, &window, nameAfter);

    for (const layout::Item &item : layout::components()) {
        if (item.kind != layout::Kind::Memo)
            continue;
        auto *memo = window.findChild<QWidget *>(item.name.toString());
        const layout::Item *namer = layout::find(item.namer);
        if (!memo || !namer)
            continue;
        memo->setAccessibleName(spoken(namer->captionText));
        memo->setAccessibleDescription(namer->hintText.toString());
    }
}

} // namespace rbu::console::accessibility
