/*
 * Plays the part of a desktop that checks whether a window still responds: it sends _NET_WM_PING
 * messages to the window and records the longest wait for an answer and the number of answers. All
 * X traffic runs in a thread of its own over its own connection, so a blocked caller does not stop
 * the measuring. The constructor starts the thread and waits until it has connected or failed;
 * Stop, which the destructor also calls, sets a flag and joins it.
 */
#include "DesktopPing.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

// Waits for the server's reply. The 0 asks the server to create the atom if it does not exist yet;
// without a reply the result is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

} // namespace

DesktopPing::DesktopPing(quint32 window, int intervalMs)
{
    // The thread uses this object through this, so it must be joined before the object goes away.
    // The window and the interval are copied.
    thread_ = std::thread([this, window, intervalMs] { run(window, intervalMs); });
    // Connected (or not) before the constructor returns, so the first ping goes out at once.
    while (!ready_)
        std::this_thread::yield();
}

DesktopPing::~DesktopPing()
{
    Stop();
}

// May be called again, as a joined thread is no longer joinable. The flag is seen only between
// sleeps, so with an interval of 1000 ms the call can block for about a second.
void DesktopPing::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void DesktopPing::run(quint32 window, int intervalMs)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    connected_ = !xcb_connection_has_error(c);
    // A failed xcb_connect still returns an object that has to be released. ready_ must be set on
    // this path too, or the constructor would wait forever.
    if (!connected_) {
        xcb_disconnect(c);
        ready_ = true;
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer goes to the root window.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Selected before the first ping goes out, since an answer sent earlier would not be delivered
    // here.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    ready_ = true;
    uint32_t serial = 0;
    QElapsedTimer sent;
    bool waiting = false;
    while (!stop_) {
        // Only one ping is under way at a time. One that stays unanswered is not repeated; its
        // waiting time just keeps growing.
        if (!waiting) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = ++serial;  // stands for the timestamp: the answer carries it back
            event.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
            // xcb buffers requests, so without the flush the clock could run while the ping had
            // not yet left.
            xcb_flush(c);
            sent.start();
            waiting = true;
        }
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(e, &free);
            // The top bit marks events made with SendEvent, as the answers are: 161 & 0x7f gives
            // 33, XCB_CLIENT_MESSAGE. Without the mask no such answer would match.
            if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
            // The serial ties the answer to the current ping, and waiting keeps a second copy of
            // it from being counted.
            if (m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == serial && waiting) {
                longest_ = std::max<qint64>(longest_, sent.elapsed());
                ++answered_;
                waiting = false;
            }
        }
        // Counts an open ping as well: a window that hangs for 3000 ms raises longest_ to about
        // 3000 even if it never answers.
        if (waiting)
            longest_ = std::max<qint64>(longest_, sent.elapsed());
        // Looks every 5 ms while an answer is due, so a measured time can be too long by about
        // that much. Otherwise the interval runs from the answer, not from the sending of the last
        // ping.
        std::this_thread::sleep_for(std::chrono::milliseconds(waiting ? 5 : intervalMs));
    }
    xcb_disconnect(c);
}
