// The About box: the icon, the version and the maker's line; OK, Esc or the close button end it.
#pragma once

#include "ui/dialog_ex.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
};
