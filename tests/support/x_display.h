// A private X server for tests, and the few things the tests ask of the windows on it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

// Debian's Xvfb on a display number no other X server uses (tests/support/xvfb-free-display). It is
// stopped when the object goes, and also if the test process dies.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // TRUE once the server accepts connections.
    bool Running() const { return !m_display.empty(); }
    // ":N", or empty if the server did not start.
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct IconSize {
    int width = 0;
    int height = 0;
};

// One connection to an X display, closed when the object goes.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return m_root != XCB_WINDOW_NONE; }

    // Waits up to timeoutMs for a mapped top-level window whose title (_NET_WM_NAME, else
    // WM_NAME) is exactly title; XCB_WINDOW_NONE if none appears.
    xcb_window_t WaitForWindow(const std::string& title, int timeoutMs);
    // Waits up to timeoutMs until exactly count such windows are mapped; returns those mapped
    // then.
    std::vector<xcb_window_t> WaitForWindows(const std::string& title, std::size_t count,
                                             int timeoutMs);
    // Size and place relative to the parent; all zero if the window is gone.
    WindowGeometry Geometry(xcb_window_t window);
    // The largest image (by area) in _NET_WM_ICON; zero if the property is not set or malformed.
    IconSize LargestIcon(xcb_window_t window);
    // Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message.
    // FALSE if the window does not take part in that protocol or the message was not sent.
    bool Close(xcb_window_t window);

    // Gives the window the keyboard focus, as a window manager would on a click.
    bool Focus(xcb_window_t window);
    // Presses and releases key (a keysym) with modifier (a keysym, or 0) held, as the keyboard
    // would (XTEST); FALSE if the keyboard has no such key or the server no XTEST.
    bool PressKey(uint32_t key, uint32_t modifier = 0);
    // Replaces the server's resource database (RESOURCE_MANAGER), as xrdb does; Xft.dpi in it
    // is the desktop's scale.
    bool SetResources(const std::string& resources);

private:
    xcb_atom_t Atom(const char* name);
    std::string Title(xcb_window_t window);
    bool Mapped(xcb_window_t window);
    std::vector<xcb_window_t> FindWindows(const std::string& title);
    xcb_keycode_t KeyCode(uint32_t keysym);
    bool FakeKey(uint8_t type, xcb_keycode_t code);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};
