; The Windows installer of velumir, made by makensis for the build's
; `installer` target. The build defines VERSION (1.2.3), VERSION4 (1.2.3.0),
; PUBLISHER, EXE (the program), EXPLORER (what the Explorer verbs run),
; SOURCE (the repository) and OUTFILE.
;
; For the current user by default, with no administrator rights, under
; %LOCALAPPDATA%\Programs\velumir; for all users under Program Files with
; /ALLUSERS, from an administrator's console. /S installs and uninstalls
; silently, /D=<folder> (last on the line) picks another folder.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

Name "velumir ${VERSION}"
OutFile "${OUTFILE}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion ${VERSION4}
VIFileVersion ${VERSION4}
VIAddVersionKey /LANG=1033 ProductName "velumir"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileDescription "velumir ${VERSION} Setup"
VIAddVersionKey /LANG=1033 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1033 LegalCopyright "MIT License, ${PUBLISHER}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\velumir"
!define CLASSES "Software\Classes"
!define VERB_PROGRAM "velumir-explorer.exe"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Where the installation's keys live: SHCTX is HKCU for the current user and
; HKLM for all users; PATH is under $EnvKey there.
Var EnvKey
Var EnvRoot

!include path_entry.nsh

!macro ForCurrentUser
  SetShellVarContext current
  StrCpy $EnvKey "Environment"
  StrCpy $EnvRoot -2147483647 ; HKEY_CURRENT_USER, sign-extended as a 64-bit handle
!macroend

!macro ForAllUsers
  SetShellVarContext all
  StrCpy $EnvKey "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
  StrCpy $EnvRoot -2147483646 ; HKEY_LOCAL_MACHINE
!macroend

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${If} ${Errors}
    !insertmacro ForCurrentUser
    StrCpy $R2 "$LOCALAPPDATA\Programs\velumir"
  ${Else}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      MessageBox MB_ICONSTOP "An installation for all users needs administrator rights: run the installer with /ALLUSERS from a console opened as administrator." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    !insertmacro ForAllUsers
    StrCpy $R2 "$PROGRAMFILES64\velumir"
  ${EndIf}
  ; /D= wins; else an earlier installation is upgraded where it is.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $R2
  ${EndIf}
  ${If} ${Silent}
    Call CheckFolder
    ${If} $R9 != 0
      SetErrorLevel $R9
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; A folder that Windows could not use is refused before anything is
; written; $R9 is then the exit status a silent run ends with, else 0.
; - Windows starts the installation's files (velumir on PATH, the verbs'
;   program, the uninstaller) by full names of at most MAX_PATH (260)
;   characters with the closing NUL: the longest of them must fit.
; - In a REG_EXPAND_SZ PATH, %NAME% stands for a variable, and no escape
;   keeps it as it is: a folder with two '%' could become another folder
;   on PATH.
!define MAX_PATH 260
Function CheckFolder
  StrLen $R9 "\${VERB_PROGRAM}"
  IntOp $R9 ${MAX_PATH} - $R9
  IntOp $R9 $R9 - 1
  StrLen $R8 $INSTDIR
  ${If} $R8 > $R9
    MessageBox MB_ICONSTOP "This folder's name is too long for Windows to start velumir from it ($R8 characters, at most $R9):$\r$\n$INSTDIR" /SD IDOK
    StrCpy $R9 206 ; ERROR_FILENAME_EXCED_RANGE
    Return
  ${EndIf}
  ; $R8: how many '%' the name holds.
  StrCpy $R8 0
  StrCpy $R7 0
  ${Do}
    StrCpy $R6 $INSTDIR 1 $R7
    ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
    ${IfThen} $R6 == "%" ${|} IntOp $R8 $R8 + 1 ${|}
    IntOp $R7 $R7 + 1
  ${Loop}
  ${If} $R8 > 1
    MessageBox MB_ICONSTOP "This folder's name holds more than one '%', which PATH would read as a variable's name: choose another folder.$\r$\n$INSTDIR" /SD IDOK
    StrCpy $R9 123 ; ERROR_INVALID_NAME
  ${Else}
    StrCpy $R9 0
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckFolder
  ${If} $R9 != 0
    Abort
  ${EndIf}
FunctionEnd

; An installation of velumir in another folder is uninstalled first, so
; that one copy, one PATH entry and one Apps & features entry remain. Its
; uninstaller goes on in a copy of itself under TEMP, which removes the
; installation's key last: the key naming another folder no more says that
; it is done.
Function RemoveInstallationElsewhere
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == ""
  ${OrIf} $R0 == $INSTDIR
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$R0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Uninstalling velumir from $R0"
  ExecWait '"$R0\uninstall.exe" /S'
  StrCpy $R2 0
  ${Do}
    ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 != $R0
      ${Break}
    ${EndIf}
    ${If} $R2 >= 1200
      MessageBox MB_ICONSTOP "velumir in $R0 could not be uninstalled; uninstall it from Apps & features, then run this installer again." /SD IDOK
      Abort
    ${EndIf}
    Sleep 100
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd

; One Explorer verb, on folders (Directory) or a folder's background: runs
; the verbs' program, a console program, with the folder (%V) to run in.
!macro Verb Where Id Title Mode
  WriteRegStr SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}" "" "${Title}"
  WriteRegStr SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}\command" "" \
    '"$INSTDIR\${VERB_PROGRAM}" ${Mode} "%V"'
!macroend

Section "velumir"
  Call RemoveInstallationElsewhere
  ; The folder that holds the installation's folder is removed again at
  ; uninstall only when this made it.
  ${GetParent} $INSTDIR $R0
  ${IfNot} ${FileExists} "$R0\*.*"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeParentFolder" 1
  ${EndIf}
  SetOutPath $INSTDIR
  File "/oname=velumir.exe" "${EXE}"
  File "/oname=README.md" "${SOURCE}/README.md"
  File "/oname=LICENSE" "${SOURCE}/LICENSE"
  File "/oname=${VERB_PROGRAM}" "${EXPLORER}"
  ; An earlier version's verbs ran a script, which this program replaces.
  Delete "$INSTDIR\velumir-explorer.cmd"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro Verb "Directory" "sheet" "Write CUE sheet" "one"
  !insertmacro Verb "Directory\Background" "sheet" "Write CUE sheet" "one"
  !insertmacro Verb "Directory" "library" "Write CUE sheets for all albums below" "all"
  !insertmacro Verb "Directory\Background" "library" "Write CUE sheets for all albums below" "all"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "velumir"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velumir.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R0

  Call AddPathEntry
SectionEnd

Function un.onInit
  ; The uninstaller stands in the installation's folder; the keys that name
  ; that folder say for whom it was installed.
  !insertmacro ForCurrentUser
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != $INSTDIR
    !insertmacro ForAllUsers
  ${EndIf}
FunctionEnd

!macro RemoveVerb Where Id
  DeleteRegKey SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}"
!macroend

Section "Uninstall"
  Delete "$INSTDIR\velumir.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\${VERB_PROGRAM}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $R0 SHCTX "${UNINSTALL_KEY}" "MadeParentFolder"
  ${If} $R0 == 1
    ${GetParent} $INSTDIR $R1
    RMDir $R1
  ${EndIf}

  !insertmacro RemoveVerb "Directory" "sheet"
  !insertmacro RemoveVerb "Directory\Background" "sheet"
  !insertmacro RemoveVerb "Directory" "library"
  !insertmacro RemoveVerb "Directory\Background" "library"
  ; The keys above them, where nothing else is left in them.
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\Background\shell"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\Background"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\shell"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory"

  Call un.RemovePathEntry
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; A user's list of programs, made for this one, goes with it.
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  ${If} ${Silent}
    Call un.RemoveTempCopy
  ${EndIf}
SectionEnd

; Shown, the uninstaller ends when its window is closed, which may be long
; after its work is done.
Function un.onGUIEnd
  Call un.RemoveTempCopy
FunctionEnd

; The uninstaller runs from a copy in a folder of its own under TEMP
; (~nsu*.tmp), which it cannot remove while it runs: a hidden console
; removes it once the uninstaller has ended (trying once a second). Both
; work from TEMP, since a process's current folder cannot be removed.
Function un.RemoveTempCopy
  ${GetFileName} $EXEDIR $R0
  StrCpy $R0 $R0 4
  ${If} $R0 == "~nsu"
    SetOutPath $TEMP
    ExecShell "" "$SYSDIR\cmd.exe" '/d /c for /l %i in (1,1,30) do @(ping -n 2 127.0.0.1 >nul & rd /s /q "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit)' SW_HIDE
  ${EndIf}
FunctionEnd
