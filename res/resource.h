// Resource identifiers shared by the templates, the string table and the dialogs.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_CHRONEX_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS 1002
#define IDC_SERVER 1003
#define IDC_HOURLY 1004
#define IDC_NTS 1005

#define IDM_ABOUTBOX 0x0010
#define IDT_HOURLY_SYNC 1
