#include "secure_environment.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Every Qt variable goes except these, which only choose among installed code or set sizes;
// a new Qt variable that loads code is then gone too.
constexpr std::array<std::string_view, 8> keptQtVariables = {"QT_QPA_PLATFORM",
                                                             "QT_SCALE_FACTOR",
                                                             "QT_SCREEN_SCALE_FACTORS",
                                                             "QT_ENABLE_HIGHDPI_SCALING",
                                                             "QT_SCALE_FACTOR_ROUNDING_POLICY",
                                                             "QT_FONT_DPI",
                                                             "QT_USE_PHYSICAL_DPI",
                                                             "QT_AUTO_SCREEN_SCALE_FACTOR"};

constexpr std::array<std::string_view, 3> clearedPrefixes = {"QT_", "QML_", "QML2_"};

// Libraries that Qt's plugins may load, and the variables through which they load code.
constexpr std::array<std::string_view, 24> clearedVariables = {
    "GTK_MODULES",
    "GTK3_MODULES",
    "GTK_PATH",
    "GTK_EXE_PREFIX",
    "GTK_DATA_PREFIX",
    "GTK_IM_MODULE_FILE",
    "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR",
    "GDK_PIXBUF_MODULEDIR",
    "GDK_PIXBUF_MODULE_FILE",
    "LIBGL_DRIVERS_PATH",
    "GBM_BACKENDS_PATH",
    "__EGL_VENDOR_LIBRARY_DIRS",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__GLX_VENDOR_LIBRARY_NAME",
    "__EGL_EXTERNAL_PLATFORM_CONFIG_DIRS",
    "__EGL_EXTERNAL_PLATFORM_CONFIG_FILENAMES",
    "VK_ICD_FILENAMES",
    "VK_DRIVER_FILES",
    "VK_ADD_DRIVER_FILES",
    "VK_LAYER_PATH",
    "VK_ADD_LAYER_PATH",
    "GST_PLUGIN_PATH",
    "GST_PLUGIN_SYSTEM_PATH"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view name) {
    for (std::string_view entry : list) {
        if (entry == name)
            return true;
    }
    return false;
}

bool Cleared(std::string_view name) {
    if (Contains(clearedVariables, name))
        return true;
    for (std::string_view prefix : clearedPrefixes) {
        if (name.starts_with(prefix))
            return !Contains(keptQtVariables, name);
    }
    return false;
}

} // namespace

bool RunsWithRaisedRights() {
    return ::getauxval(AT_SECURE) != 0;
}

void ClearPluginEnvironment() {
    // Names first: unsetenv moves the entries of environ.
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (Cleared(name))
            names.emplace_back(name);
    }
    for (const std::string& name : names)
        ::unsetenv(name.c_str());
}
