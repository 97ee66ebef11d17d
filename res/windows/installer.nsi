; The Windows installer of Chronex, built by makensis through cmake/windows_installer.cmake,
; which defines VERSION, GUI_PROGRAM and CLI_PROGRAM (the programs' paths), OUTFILE and, in the
; 64-bit build, AMD64.
; Silent use: setup.exe /S [/D=FOLDER]; the uninstaller takes /S too.

!ifdef AMD64
    Target amd64-unicode
    !define PROGRAM_FILES "$PROGRAMFILES64"
!else
    Target x86-unicode
    !define PROGRAM_FILES "$PROGRAMFILES"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronex"

Name "Chronex ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${PROGRAM_FILES}\Chronex"
; Program Files, the Start menu of all users and HKLM need administrator rights.
RequestExecutionLevel admin
ManifestDPIAware true
XPStyle on
; The same setup program from the same programs: no file dates stored.
SetDateSave off
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey "ProductName" "Chronex"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Chronex setup"
VIAddVersionKey "CompanyName" "The Chronex developers"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The Chronex developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=Chronex.exe" "${GUI_PROGRAM}"
    File "/oname=chronex-sync.exe" "${CLI_PROGRAM}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Chronex.lnk" "$INSTDIR\Chronex.exe"

    ; The entry in Apps (Add or Remove Programs).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Chronex"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Chronex developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Chronex.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, nothing else: the folder goes only if it is then empty.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Chronex.lnk"
    Delete "$INSTDIR\Chronex.exe"
    Delete "$INSTDIR\chronex-sync.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
