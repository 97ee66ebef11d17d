#include "program_fixture.h"

#include <cstdlib>

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "chronex-window-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
        fs::permissions(path, fs::perms(0755));
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    if (!path.empty())
        fs::remove_all(path, ignored);
}

fs::path CopyProgram(const TemporaryDirectory& dir, const std::string& name) {
    std::error_code error;
    const fs::path copy = dir.path / name;
    if (dir.path.empty() || !fs::copy_file(CHRONEX_PROGRAM, copy, error))
        return {};
    fs::permissions(copy, fs::perms(0755), error);
    return error ? fs::path() : copy;
}
