; The Windows installer: korvel-tools-<version>-setup.exe.
; makensis -DVERSION=1.0.0 -DEXE=<korvel-tools.exe> -DCLI=<korvel-cli.exe> -DICON=<korvel-tools.ico>
;          -DOUTFILE=<setup.exe>
; Installs for every user into Program Files with two Start-menu entries (the tool, and its
; rack window: korvel-tools.exe --rack), korvel-cli.exe beside
; the program, and (a component, chosen by default) that folder on the installing user's
; PATH so scripts call korvel-cli by name; the uninstaller removes the program and takes the
; folder off that PATH, and leaves the settings in the registry, so a reinstall keeps them.
; A 64-bit installer: it runs where the program runs, and Wine without its 32-bit half runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | EXE | CLI | ICON | OUTFILE
  !error "VERSION, EXE, CLI, ICON and OUTFILE must be defined"
!endif

!include "MUI2.nsh"
!include "x64.nsh"
!addincludedir "${__FILEDIR__}"
!include "user_path.nsh"

!define PRODUCT "KORVEL V5 Tools"
!define RACK "KORVEL V5 Rack"
!define MAKER "VORDA"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KORVEL_Tools"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${MAKER}\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; Program Files and the machine-wide Start menu need an administrator.
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"

Function .onInit
  ; A 64-bit program: the 64-bit view of Program Files and the registry.
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=korvel-tools.exe" "${EXE}"
  File "/oname=korvel-cli.exe" "${CLI}"
  File "/oname=korvel-tools.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\korvel-tools.exe" "" \
    "$INSTDIR\korvel-tools.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${RACK}.lnk" "$INSTDIR\korvel-tools.exe" "--rack" \
    "$INSTDIR\korvel-tools.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvel-tools.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "korvel-cli on the PATH" SecPath
  Push "$INSTDIR"
  Call AddToUserPath
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} \
    "KORVEL V5 Tools, its Start-menu entries (the tool and its rack window) and korvel-cli.exe, the command-line tool."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} \
    "Adds the program's folder to your PATH, so a console or script runs korvel-cli by name."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The settings under Software\VORDA\KORVEL_Tools (machine and user) stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${RACK}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Push "$INSTDIR"
  Call un.RemoveFromUserPath
  Delete "$INSTDIR\korvel-tools.exe"
  Delete "$INSTDIR\korvel-cli.exe"
  Delete "$INSTDIR\korvel-tools.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
