// A kernel handle closed when its owner goes, so that every path of a function that opens
// several closes each of them.
#pragma once

#include "windows_api.h"

namespace sys {

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return m_handle; }
    // For a call that hands a new handle back; the one held before is closed first.
    HANDLE* put() {
        Close();
        return &m_handle;
    }
    // Gives the handle up to the caller, who closes it.
    HANDLE release() {
        const HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void Close() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

} // namespace sys
