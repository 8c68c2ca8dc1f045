; The installation's folder on PATH: appended at install, that one entry
; removed at uninstall, by velumir-path.exe (path_entry.cpp says how), which
; the installer and the uninstaller carry and run from their own temporary
; folder: it handles PATH at any length Windows takes, which NSIS strings
; (1023 characters in Debian's build) do not.
;
; $Scope names whose PATH it is: "user" (HKCU\Environment) or "machine"
; (the system's).
Var Scope

!macro StripTrailingBackslashes Var Scratch
  ${Do}
    StrCpy ${Scratch} ${Var} 1 -1
    ${IfThen} ${Scratch} != "\" ${|} ${ExitDo} ${|}
    StrCpy ${Var} ${Var} -1
  ${Loop}
!macroend

; Runs velumir-path.exe: $0 "add" or "remove", for the folder $8.
!macro DefineEditPath Prefix
Function ${Prefix}EditPath
  InitPluginsDir
  File "/oname=$PLUGINSDIR\velumir-path.exe" "${PATHEDIT}"
  nsExec::Exec '"$PLUGINSDIR\velumir-path.exe" $0 $Scope "$8"'
  Pop $1
  ${If} $1 != 0
    DetailPrint "PATH could not be changed ($1): $0 $8 yourself."
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineEditPath ""
!insertmacro DefineEditPath "un."
