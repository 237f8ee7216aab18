// The restored bounds under a real window manager (openbox on Xvfb): the
// window starts maximised; restored by the window manager, its frame, title
// bar and borders included, lies on the restored bounds, and the client area
// is what the frame leaves. Read back from the X server with xwininfo and
// xprop, as any other X client sees the window.
#include "window/layout.h"
#include "windowtest.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace rbu;
using rbu::console::TFrmMain;
using rbu::test::WindowFixture;

namespace
{

const QRect restoredBounds(console::layout::window.left, console::layout::window.top,
    console::layout::window.width, console::layout::window.height);

// The output of an X client program, or nothing if it failed.
std::optional<QString> run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), args);
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString hexId(WId id) { return u"0x"_s + QString::number(id, 16); }

// The window's place and size on the screen as xwininfo gives them; an empty
// rectangle if xwininfo cannot tell.
QRect xwininfoGeometry(const QString &id)
{
    const auto info = run(u"xwininfo"_s, {u"-id"_s, id});
    if (!info)
        return {};
    const auto field = [&info](const QString &name) {
        const QRegularExpression line(QRegularExpression::escape(name) + uR"(:\s+(-?\d+))"_s);
        return line.match(*info).captured(1).toInt();
    };
    return QRect(field(u"Absolute upper-left X"_s), field(u"Absolute upper-left Y"_s),
        field(u"Width"_s), field(u"Height"_s));
}

// The window manager's frame of a client window: the ancestor that is a
// child of the root window.
std::optional<QString> frameWindowOf(const QString &clientId)
{
    QString id = clientId;
    for (int depth = 0; depth < 8; ++depth) {
        const auto tree = run(u"xwininfo"_s, {u"-tree"_s, u"-id"_s, id});
        if (!tree)
            return std::nullopt;
        const QRegularExpression parentLine(uR"(Parent window id: (0x[0-9a-f]+)(.*))"_s);
        const auto parent = parentLine.match(*tree);
        if (!parent.hasMatch())
            return std::nullopt;
        if (parent.captured(2).contains(u"the root window"_s))
            return id;
        id = parent.captured(1);
    }
    return std::nullopt;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<QMargins> frameExtents(const QString &clientId)
{
    const auto prop = run(u"xprop"_s, {u"-id"_s, clientId, u"_NET_FRAME_EXTENTS"_s});
    const QRegularExpression values(uR"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))"_s);
    const auto m = prop ? values.match(*prop) : QRegularExpressionMatch();
    if (!m.hasMatch())
        return std::nullopt;
    return QMargins(
        m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

bool maximisedOnServer(const QString &clientId)
{
    const auto prop = run(u"xprop"_s, {u"-id"_s, clientId, u"_NET_WM_STATE"_s});
    return prop && prop->contains(u"_NET_WM_STATE_MAXIMIZED_VERT"_s)
        && prop->contains(u"_NET_WM_STATE_MAXIMIZED_HORZ"_s);
}

QRect frameOnServer(const QString &clientId)
{
    const auto frame = frameWindowOf(clientId);
    return frame ? xwininfoGeometry(*frame) : QRect();
}

} // namespace

class RestoredFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstLookIsMaximised();
    void restoredFrameLiesOnTheBounds();
    void secondRestoreKeepsTheBounds();

private:
    // Shows the window and waits until the window manager has maximised
    // and decorated it.
    [[nodiscard]] bool showManaged(TFrmMain &window);
    // A double-click on the title bar, the window manager's own gesture
    // for maximising and restoring.
    void doubleClickTitleBar(const QString &clientId);

    QProcess windowManager;
};

void RestoredFrame::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X server; run under xvfb-run with QT_QPA_PLATFORM=xcb");
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    if (openbox.isEmpty())
        QSKIP("needs the openbox window manager (scripts/setup.sh installs it)");
    for (const QString &tool : {u"xwininfo"_s, u"xprop"_s, u"xdotool"_s})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
            qPrintable(tool + u" is missing (scripts/setup.sh installs it)"_s));
    const auto wmCheck = [] {
        const auto prop = run(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
        return prop && prop->contains(u"window id"_s);
    };
    if (wmCheck())
        QSKIP("another window manager runs on this display; run under xvfb-run");
    windowManager.start(openbox, {u"--sm-disable"_s});
    QVERIFY(windowManager.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(wmCheck(), 10'000);
}

void RestoredFrame::cleanupTestCase()
{
    if (windowManager.state() == QProcess::NotRunning)
        return;
    windowManager.terminate();
    if (!windowManager.waitForFinished(5'000))
        windowManager.kill();
}

bool RestoredFrame::showManaged(TFrmMain &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    const QString id = hexId(window.winId());
    return QTest::qWaitFor([&] {
        const auto extents = frameExtents(id);
        return window.isMaximized() && maximisedOnServer(id) && extents && !extents->isNull();
    });
}

void RestoredFrame::doubleClickTitleBar(const QString &clientId)
{
    const auto frame = frameOnServer(clientId);
    const auto extents = frameExtents(clientId);
    QVERIFY(!frame.isEmpty() && extents && extents->top() > 0);
    const QPoint title(frame.center().x(), frame.top() + extents->top() / 2);
    // The server takes the move before the clicks: one connection, in order.
    QVERIFY(run(u"xdotool"_s,
        {u"mousemove"_s, QString::number(title.x()), QString::number(title.y()), u"click"_s,
            u"--repeat"_s, u"2"_s, u"--delay"_s, u"100"_s, u"1"_s}));
}

// As first shown, the window fills the screen's work area, frame included.
void RestoredFrame::firstLookIsMaximised()
{
    WindowFixture fixture;
    TFrmMain &window = fixture.window();
    QVERIFY(showManaged(window));
    const QString id = hexId(window.winId());
    QTRY_COMPARE(frameOnServer(id), window.screen()->availableGeometry());
}

void RestoredFrame::restoredFrameLiesOnTheBounds()
{
    WindowFixture fixture;
    TFrmMain &window = fixture.window();
    QVERIFY(showManaged(window));
    const QString id = hexId(window.winId());

    doubleClickTitleBar(id);
    QTRY_VERIFY(!maximisedOnServer(id));
    QTRY_COMPARE(frameOnServer(id), restoredBounds);

    // The client area is the frame less the window manager's decorations.
    const auto extents = frameExtents(id);
    QVERIFY(extents && !extents->isNull());
    QCOMPARE(xwininfoGeometry(id), restoredBounds.marginsRemoved(*extents));
    // Qt sees the same frame and client area.
    QTRY_COMPARE(window.frameGeometry(), restoredBounds);
    QCOMPARE(window.geometry(), restoredBounds.marginsRemoved(*extents));
    QVERIFY(!window.isMaximized());

    // The diagram is wider than the restored window: it scrolls, as far as
    // the client area leaves it to scroll.
    auto *scroller = fixture.find<QScrollArea>(u"ClientScrollArea"_s);
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    QCOMPARE(scroller->horizontalScrollBar()->maximum(),
        console::layout::window.contentWidth - scroller->viewport()->width());
}

// Maximised and restored again, the window comes back to the same frame.
void RestoredFrame::secondRestoreKeepsTheBounds()
{
    WindowFixture fixture;
    TFrmMain &window = fixture.window();
    QVERIFY(showManaged(window));
    const QString id = hexId(window.winId());

    doubleClickTitleBar(id);
    QTRY_COMPARE(frameOnServer(id), restoredBounds);
    doubleClickTitleBar(id);
    QTRY_VERIFY(maximisedOnServer(id));
    QTRY_COMPARE(frameOnServer(id), window.screen()->availableGeometry());
    doubleClickTitleBar(id);
    QTRY_VERIFY(!maximisedOnServer(id));
    QTRY_COMPARE(frameOnServer(id), restoredBounds);
    QTRY_COMPARE(window.frameGeometry(), restoredBounds);
}

QTEST_MAIN(RestoredFrame)
#include "tst_restoredframe.moc"
