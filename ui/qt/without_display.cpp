#include "without_display.h"

#include "version.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char helpText[] =
    "Usage: Chronex [--help | --version]\n"
    "Opens the Chronex dialog, which sets the system clock from an SNTP server. The dialog\n"
    "needs a display; without one, chronex-sync does the same from the command line (see\n"
    "chronex-sync --help).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

void ExplainNoDisplay() {
    std::fputs("Chronex: no display can be opened, and the Chronex window needs one.\n"
               "Without a display, chronex-sync sets the clock from the command line, for "
               "example: chronex-sync --query time.nist.gov (see chronex-sync --help).\n",
               stderr);
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Written whole, or status 1.
int Print(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

QtMessageHandler previousHandler = nullptr;

void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    ExplainNoDisplay();
    std::_Exit(1);
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0)
        return Print(helpText);
    if (std::strcmp(argv[1], "--version") == 0)
        return Print("Chronex " CHRONEX_VERSION "\n");
    return std::nullopt;
}

bool DisplayNamed() {
    if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return true;
    ExplainNoDisplay();
    return false;
}

NoDisplayGuard::NoDisplayGuard() {
    previousHandler = qInstallMessageHandler(NoDisplayHandler);
}

NoDisplayGuard::~NoDisplayGuard() {
    qInstallMessageHandler(previousHandler);
}
