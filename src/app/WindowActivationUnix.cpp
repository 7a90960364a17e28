#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef SKINWELL_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace skinwell {

#ifdef SKINWELL_X11
namespace {

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A CARDINAL property's first value.
bool Cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, std::uint32_t &value)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool found = reply && xcb_get_property_value_length(reply) >= 4;
    if (found)
        std::memcpy(&value, xcb_get_property_value(reply), 4);
    std::free(reply);
    return found;
}

void SendToRoot(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = a;
    event.data.data32[1] = b;
    event.data.data32[2] = c;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}

// Ends the launch feedback of a start that opens no window (the startup notification
// protocol's "remove" message, in pieces of 20 bytes).
void EndStartupFeedback(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, const QByteArray &id)
{
    QByteArray message = "remove: ID=\"";
    for (char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += "\"";
    message += '\0';
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + at, std::min<qsizetype>(20, message.size() - at));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
}

// The time the second start was launched at, from its startup id ("..._TIME<n>"), or 0.
std::uint32_t LaunchTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const std::uint32_t time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

// Under an EWMH window manager: the window onto the current desktop, then activated. The
// request comes from the user's own action (starting the program again), so it is sent as a
// pager sends it (source 2), which window managers do not take for an application stealing focus.
bool X11BringToFront(QWidget *window, const QByteArray &startupId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const xcb_window_t root = screen->root;
    const xcb_atom_t activeWindow = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow == XCB_ATOM_NONE)
        return false;
    if (!startupId.isEmpty() && !startupId.startsWith("0"))
        EndStartupFeedback(connection, root, id, startupId);
    std::uint32_t current = 0, on = 0;
    const xcb_atom_t wmDesktop = Atom(connection, "_NET_WM_DESKTOP");
    if (Cardinal(connection, root, Atom(connection, "_NET_CURRENT_DESKTOP"), current) &&
        Cardinal(connection, id, wmDesktop, on) && on != current && on != 0xFFFFFFFFu)
        SendToRoot(connection, root, id, wmDesktop, current, 2);
    SendToRoot(connection, root, id, activeWindow, 2, LaunchTime(startupId), XCB_NONE);
    xcb_flush(connection);
    return true;
}

} // namespace
#endif

void BringWindowToFront(QWidget *window, const QByteArray &startupId)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
#ifdef SKINWELL_X11
    if (QGuiApplication::platformName() == "xcb" && X11BringToFront(window, startupId))
        return;
#endif
    // Wayland: the compositor lets a window be activated with the token of the launch it
    // belongs to; Qt hands over the one it finds in XDG_ACTIVATION_TOKEN.
    if (QGuiApplication::platformName().startsWith("wayland") && !startupId.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", startupId);
    window->activateWindow();
}

} // namespace skinwell
