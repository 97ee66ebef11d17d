// The program's entry: everything else starts from its application object.
#include "platform/system.h"
#include "sync/clock_move.h"
#include "ui/win_app.h"

int main(int argc, char** argv) {
    // Before any window, lookup or TLS: they run apart from the right to set the clock.
    sys::KeepClockRightApart(SetClockFromOffset, sys::Asker::dialog);
    return AfxWinMain(argc, argv);
}
