// The string table.
#include "res/resource.h"
#include "ui/resources.h"

const wchar_t* FindStringResource(UINT id) {
    switch (id) {
    case IDS_ABOUTBOX: return L"&About Chronex...";
    }
    return nullptr;
}
