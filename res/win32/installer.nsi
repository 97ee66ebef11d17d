; The Windows setup program of Chronex, built by makensis through cmake/win32/installer.cmake,
; which defines VERSION and PUBLISHER (the version record's), UPGRADE_CODE (the Windows Installer
; package's), GUI_PROGRAM and CLI_PROGRAM (the programs' paths), ICON, PICTURE (the welcome and
; finish pages' 164 x 314 bitmap), LICENSE, OUTFILE and, in the 64-bit build, AMD64.
; Silent use: setup.exe /S [/D=FOLDER]; it fails with status 2, installing nothing, while
; Chronex runs, and with status 3 where the package has installed Chronex. Silent removal that returns once it is done: Uninstall.exe /S _?=FOLDER (the
; entry's QuietUninstallString), after which Uninstall.exe itself and the folder are the
; caller's to delete.

!ifdef AMD64
    Target amd64-unicode
    !define PROGRAM_FILES "$PROGRAMFILES64"
!else
    Target x86-unicode
    !define PROGRAM_FILES "$PROGRAMFILES"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronex"
; The Chronex dialog's window: the dialog manager's class and the dialog's caption.
!define DIALOG_CLASS "#32770"
!define DIALOG_CAPTION "Chronex v1.08"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "Chronex ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${PROGRAM_FILES}\Chronex"
; Program Files, the Start menu of all users and HKLM need administrator rights.
RequestExecutionLevel admin
ManifestDPIAware true
; The same setup program from the same programs: no file dates stored.
SetDateSave off
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation; it is never skipped.
AllowSkipFiles off
BrandingText "Chronex ${VERSION}: set the clock from a time server"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey "ProductName" "Chronex"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Chronex setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The uninstaller has neither a welcome nor a finish page, so this is the one picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
; Ticked unless the user unticks it.
!define MUI_FINISHPAGE_RUN "$INSTDIR\Chronex.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Chronex"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Sets $0 to 1 while Chronex runs: its dialog is open, or either program file in the folder is
; in use (a running program cannot be opened for writing), else to 0.
!macro CHRONEX_RUNNING_FUNCTION prefix
Function ${prefix}ChronexRunning
    StrCpy $0 1
    FindWindow $1 "${DIALOG_CLASS}" "${DIALOG_CAPTION}"
    ${If} $1 <> 0
        Return
    ${EndIf}
    ${ForEach} $2 0 1 + 1
        ${If} $2 = 0
            StrCpy $3 "$INSTDIR\Chronex.exe"
        ${Else}
            StrCpy $3 "$INSTDIR\chronex-sync.exe"
        ${EndIf}
        ${If} ${FileExists} $3
            ClearErrors
            FileOpen $1 $3 a
            ${If} ${Errors}
                Return
            ${EndIf}
            FileClose $1
        ${EndIf}
    ${Next}
    StrCpy $0 0
FunctionEnd

; Asks the user to close Chronex until it no longer runs; Cancel, and a silent run, stop the
; whole run with status 2 before anything has changed.
Function ${prefix}WaitUntilChronexCloses
    retry:
    Call ${prefix}ChronexRunning
    ${If} $0 = 0
        Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Chronex is running. Close it, then click Retry, or click Cancel to stop." \
        /SD IDCANCEL IDRETRY retry
    DetailPrint "Chronex is running: nothing was changed."
    SetErrorLevel 2
    Abort
FunctionEnd
!macroend
!insertmacro CHRONEX_RUNNING_FUNCTION ""
!insertmacro CHRONEX_RUNNING_FUNCTION "un."

; Stops the setup program with status 3, before anything has changed, where the Windows
; Installer package has installed Chronex (a product of its upgrade code, of either processor):
; the two would share the folder and the Start-menu entry, and each one's removal would leave
; the other's entry in Apps pointing at nothing.
Function RefuseBesideThePackage
    System::Call 'msi::MsiEnumRelatedProductsW(w "{${UPGRADE_CODE}}", i 0, i 0, w .r1) i .r0'
    ${If} $0 <> 0
        Return
    ${EndIf}
    StrCpy $1 "Chronex is already installed by its Windows Installer package (.msi). "
    StrCpy $1 "$1Remove that Chronex in Apps first, or update it with a newer package: "
    StrCpy $1 "$1this setup program installs no second Chronex beside it."
    MessageBox MB_OK|MB_ICONSTOP $1 /SD IDOK
    DetailPrint "Chronex is installed by its Windows Installer package: nothing was changed."
    SetErrorLevel 3
    Abort
FunctionEnd

Function .onInit
    Call RefuseBesideThePackage
FunctionEnd

Section
    ; Again: the package may have been installed while the pages were shown.
    Call RefuseBesideThePackage
    Call WaitUntilChronexCloses
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=Chronex.exe" "${GUI_PROGRAM}"
    File "/oname=chronex-sync.exe" "${CLI_PROGRAM}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Chronex.lnk" "$INSTDIR\Chronex.exe"

    ; The entry in Apps (Add or Remove Programs).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Chronex"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Chronex.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    ; In place, so that it returns once it is done (no copy of itself in Temp).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes, as Apps shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there, nothing else: the folder goes only if it is then empty.
; Run in place (_?=), the uninstaller cannot delete its own file, nor so the folder.
Section "Uninstall"
    Call un.WaitUntilChronexCloses
    SetShellVarContext all
    Delete "$SMPROGRAMS\Chronex.lnk"
    Delete "$INSTDIR\Chronex.exe"
    Delete "$INSTDIR\chronex-sync.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
