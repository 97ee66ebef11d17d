#include "ui/message_box.h"

#include "popup_owner.h"

int AfxMessageBox(const std::wstring& text, UINT type) {
    return MessageBoxW(PopupOwner(), text.c_str(), AfxGetAppName().c_str(), type);
}
