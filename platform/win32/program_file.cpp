#include "program_file.h"

#include "last_error.h"

namespace sys {

Result ProgramFile(std::wstring& path) {
    path.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return LastError();
        if (length < path.size()) {
            path.resize(length);
            return {};
        }
        path.resize(path.size() * 2); // cut short: a larger buffer
    }
}

} // namespace sys
