; A folder on the user's PATH (HKCU\Environment, value Path), and off it again.
;   Push <folder>; Call AddToUserPath          in the installer
;   Push <folder>; Call un.RemoveFromUserPath  in the uninstaller
; The value's other entries and its type (REG_EXPAND_SZ, so %USERPROFILE% and the like keep
; working) stay as they were. A Path longer than this installer's strings can hold is left
; alone: written back cut short, it would lose the user's own entries.

!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"

${Using:StrFunc} StrStr
${Using:StrFunc} UnStrRep

!define USER_ENVIRONMENT "Environment"

; Running programs (Explorer, new consoles) read the changed environment.
!macro TellEnvironmentChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; $R0: the folder. $R1: the Path value, "" when there is none. $R2: 1 when it can be edited
; safely, with ";<folder>" added and still within NSIS's string length.
!macro ReadUserPath un
  ClearErrors
  ReadRegStr $R1 HKCU "${USER_ENVIRONMENT}" "Path"
  StrCpy $R2 1
  ${If} ${Errors}
    ; No such value, or one too long to read: only the first may be written.
    StrCpy $R1 ""
    Call ${un}UserPathExists
    Pop $R3
    ${If} $R3 == 1
      StrCpy $R2 0
    ${EndIf}
  ${EndIf}
  StrLen $R3 $R1
  StrLen $R4 $R0
  IntOp $R3 $R3 + $R4
  IntOp $R3 $R3 + 2
  ${If} $R3 >= ${NSIS_MAX_STRLEN}
    StrCpy $R2 0
  ${EndIf}
!macroend

; Pushes 1 when HKCU\Environment has a value named Path (of any length), else 0.
!macro DefineUserPathExists un
  Function ${un}UserPathExists
    Push $0
    Push $1
    StrCpy $0 0
    ${Do}
      ClearErrors
      EnumRegValue $1 HKCU "${USER_ENVIRONMENT}" $0
      ${If} ${Errors}
      ${OrIf} $1 == ""
        StrCpy $1 0
        ${ExitDo}
      ${EndIf}
      ${If} $1 == "Path"
        StrCpy $1 1
        ${ExitDo}
      ${EndIf}
      IntOp $0 $0 + 1
    ${Loop}
    Exch $1
    Exch
    Pop $0
  FunctionEnd
!macroend
!insertmacro DefineUserPathExists ""
!insertmacro DefineUserPathExists "un."

Function AddToUserPath
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  !insertmacro ReadUserPath ""
  ${If} $R2 != 1
    DetailPrint "The user's Path is too long to change here; add $R0 to it by hand."
  ${ElseIf} $R1 == ""
    WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$R0"
    !insertmacro TellEnvironmentChanged
  ${Else}
    ${StrStr} $R3 ";$R1;" ";$R0;"
    ${If} $R3 == ""
      StrCpy $R3 $R1 1 -1
      ${If} $R3 == ";"
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$R1$R0"
      ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$R1;$R0"
      ${EndIf}
      !insertmacro TellEnvironmentChanged
    ${EndIf}
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

; Every entry that names the folder goes; when nothing else was there, the value goes too.
Function un.RemoveFromUserPath
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  !insertmacro ReadUserPath "un."
  ${If} $R2 == 1
  ${AndIf} $R1 != ""
    StrCpy $R2 ";$R1;"
    ${Do}
      ${UnStrRep} $R3 $R2 ";$R0;" ";"
      ${IfThen} $R3 == $R2 ${|} ${ExitDo} ${|}
      StrCpy $R2 $R3
    ${Loop}
    ; Without the two separators added above.
    StrCpy $R2 $R2 "" 1
    StrCpy $R2 $R2 -1
    ${If} $R2 != $R1
      ${If} $R2 == ""
        DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
      ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$R2"
      ${EndIf}
      !insertmacro TellEnvironmentChanged
    ${EndIf}
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
