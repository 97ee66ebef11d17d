#include "x_display.h"

#include "child_process.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Reads what tests/support/xvfb-free-display reports: the display number and a line feed, once it
// listens. Empty if it exits or stays silent.
std::string ReadDisplayNumber(int fd, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        char buffer[16];
        ssize_t n = 0;
        if (::poll(&p, 1, MillisecondsLeft(end)) != 1 ||
            (n = ::read(fd, buffer, sizeof buffer)) <= 0)
            return "";
        text.append(buffer, std::size_t(n));
    }
    return text.substr(0, text.find('\n'));
}

bool Accepts(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

} // namespace

XvfbServer::XvfbServer() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    // Only the write end goes to the script, which reports the display number there.
    ::fcntl(report[1], F_SETFD, 0);
    m_pid = StartProgram(
        {CHRONEX_XVFB_FREE_DISPLAY, std::to_string(report[1]), "-screen", "0", "1280x1024x24"});
    ::close(report[1]);
    // Generous: Xvfb's start on a loaded machine, and the script's own bound, come first.
    const std::string number = m_pid > 0 ? ReadDisplayNumber(report[0], 150000) : "";
    ::close(report[0]);
    if (!number.empty() && Accepts(":" + number))
        m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        WaitProgram(m_pid, 5000);
    }
}

XClient::XClient(const std::string& display) {
    int screen = 0;
    m_connection = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(m_connection) != 0)
        return;
    xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (; s.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&s);
    if (s.rem > 0)
        m_root = s.data->root;
}

XClient::~XClient() {
    xcb_disconnect(m_connection);
}

xcb_atom_t XClient::Atom(const char* name) {
    // Only atoms that exist: a property no client ever named cannot be set.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string XClient::Title(xcb_window_t window) {
    for (xcb_atom_t name : {Atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (name == XCB_ATOM_NONE)
            continue;
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               std::size_t(xcb_get_property_value_length(reply.get())));
    }
    return "";
}

bool XClient::Mapped(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_window_t> XClient::FindWindows(const std::string& title) {
    // The root's children, and theirs for a window manager that puts a frame around each.
    std::vector<xcb_window_t> found;
    std::vector<xcb_window_t> level{m_root};
    for (int depth = 0; depth < 2 && found.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : level) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children,
                        children + xcb_query_tree_children_length(tree.get()));
        }
        for (xcb_window_t w : next) {
            if (Title(w) == title && Mapped(w))
                found.push_back(w);
        }
        level = std::move(next);
    }
    return found;
}

xcb_window_t XClient::WaitForWindow(const std::string& title, int timeoutMs) {
    const std::vector<xcb_window_t> windows = WaitForWindows(title, 1, timeoutMs);
    return windows.empty() ? xcb_window_t(XCB_WINDOW_NONE) : windows.front();
}

std::vector<xcb_window_t> XClient::WaitForWindows(const std::string& title, std::size_t count,
                                                  int timeoutMs) {
    if (!Connected())
        return {};
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<xcb_window_t> windows = FindWindows(title);
        if (windows.size() == count || Clock::now() >= end ||
            xcb_connection_has_error(m_connection) != 0)
            return windows;
        ::usleep(20000);
    }
}

WindowGeometry XClient::Geometry(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!reply)
        return {};
    return {reply->x, reply->y, reply->width, reply->height};
}

IconSize XClient::LargestIcon(xcb_window_t window) {
    const xcb_atom_t icon = Atom("_NET_WM_ICON");
    if (icon == XCB_ATOM_NONE)
        return {};
    // The whole property: width, height and width x height pixels, for each image in turn.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, icon, XCB_ATOM_CARDINAL, 0, UINT32_MAX / 4);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const std::size_t count = std::size_t(xcb_get_property_value_length(reply.get())) / 4;
    IconSize largest;
    for (std::size_t i = 0; i + 2 <= count;) {
        const uint64_t width = data[i];
        const uint64_t height = data[i + 1];
        if (width == 0 || height == 0 || width * height > count - i - 2)
            return {};
        if (width * height > uint64_t(largest.width) * uint64_t(largest.height))
            largest = {int(width), int(height)};
        i += 2 + std::size_t(width * height);
    }
    return largest;
}

bool XClient::Close(xcb_window_t window) {
    const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE)
        return false;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 64);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    if (std::find(atoms, atoms + count, deleteWindow) == atoms + count)
        return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, sent));
    return error == nullptr;
}

bool XClient::Focus(xcb_window_t window) {
    const xcb_void_cookie_t sent = xcb_set_input_focus_checked(
        m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, sent));
    return error == nullptr;
}

xcb_keycode_t XClient::KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - first + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr));
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(map.get());
    for (int i = 0; i < total; ++i) {
        if (syms[i] == keysym)
            return xcb_keycode_t(first + i / perCode);
    }
    return 0;
}

bool XClient::FakeKey(uint8_t type, xcb_keycode_t code) {
    const xcb_void_cookie_t sent = xcb_test_fake_input_checked(
        m_connection, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, sent));
    return error == nullptr;
}

bool XClient::PressKey(uint32_t key, uint32_t modifier) {
    const xcb_keycode_t code = KeyCode(key);
    const xcb_keycode_t held = modifier != 0 ? KeyCode(modifier) : 0;
    if (code == 0 || (modifier != 0 && held == 0))
        return false;
    bool ok = held == 0 || FakeKey(XCB_KEY_PRESS, held);
    ok = ok && FakeKey(XCB_KEY_PRESS, code) && FakeKey(XCB_KEY_RELEASE, code);
    if (held != 0)
        ok = FakeKey(XCB_KEY_RELEASE, held) && ok;
    return ok;
}

bool XClient::SetResources(const std::string& resources) {
    const xcb_void_cookie_t sent = xcb_change_property_checked(
        m_connection, XCB_PROP_MODE_REPLACE, m_root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
        uint32_t(resources.size()), resources.data());
    Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, sent));
    return error == nullptr;
}
