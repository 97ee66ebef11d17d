// Chronex: sets the computer's clock from an internet time server.
#include "app/chronex_dlg.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The clock right is effective only where the synchronisation raises it.
    LowerClockPrivilege();
    // QApplication also takes the locale from the environment, whose encoding host names are
    // converted to at the socket call.
    QApplication application(argc, argv);
    CChronexDlg dlg;
    dlg.DoModal();
    return 0;
}
