// The application object: prepares the look of the windows and runs the main dialog.
#pragma once

#include "ui/win_app.h"

class CChronexApp : public CWinApp {
public:
    CChronexApp();

    BOOL InitInstance() override;
    BOOL OnCmdMsg(UINT id) override;
};

extern CChronexApp theApp;
