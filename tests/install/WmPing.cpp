// Pings a window as a window manager does (_NET_WM_PING, EWMH) and tells how soon it answered.
// A program whose event loop is stuck does not answer; window managers then mark it
// "Not Responding" and offer to end it.
// Usage: WmPing <window id> <count> <limit in ms>. Sends <count> pings, one after the other, 200 ms
// apart; prints one line per ping and exits 0 when every one was answered within the limit.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <window id> <count> <limit in ms>\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const int count = std::atoi(argv[2]);
    const auto limit = std::chrono::milliseconds(std::atoi(argv[3]));

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "WmPing: no connection to the X server\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
    // The answer goes to the root window for the structure watchers (and the window manager).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    int answered = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t stamp = 0x57500000u + static_cast<uint32_t>(i); // tells our pings apart
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = stamp;
        event.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(connection);
        const auto sent = std::chrono::steady_clock::now();
        bool answer = false;
        while (!answer) {
            const auto waited = std::chrono::steady_clock::now() - sent;
            if (waited >= limit)
                break;
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limit - waited).count()) + 1);
            while (xcb_generic_event_t *got = xcb_poll_for_event(connection)) {
                if ((got->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<xcb_client_message_event_t *>(got);
                    if (reply->type == protocols && reply->data.data32[0] == ping && reply->data.data32[1] == stamp)
                        answer = true;
                }
                std::free(got);
            }
            if (xcb_connection_has_error(connection))
                break;
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        if (answer) {
            ++answered;
            std::printf("ping %d: answered in %lld ms\n", i + 1, static_cast<long long>(took.count()));
        } else {
            std::printf("ping %d: not answered within %lld ms\n", i + 1, static_cast<long long>(limit.count()));
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("%d of %d pings answered\n", answered, count);
    xcb_disconnect(connection);
    return answered == count ? 0 : 1;
}
