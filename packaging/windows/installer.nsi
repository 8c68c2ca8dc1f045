; The Windows installer of velumir, made by makensis for the build's
; `installer` target. The build defines VERSION (1.2.3), VERSION4 (1.2.3.0),
; PUBLISHER, EXE (the program), EXPLORER (what the Explorer verbs run),
; PATHEDIT (what edits PATH), SOURCE (the repository) and OUTFILE.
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

!include path_entry.nsh
!include install_folder.nsh
!include temp_copy.nsh

; Where the installation's keys live: SHCTX is HKCU for the current user and
; HKLM for all users, and PATH is theirs.
!macro ForCurrentUser
  SetShellVarContext current
  StrCpy $Scope "user"
!macroend

!macro ForAllUsers
  SetShellVarContext all
  StrCpy $Scope "machine"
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
  Call FolderGiven
  ${If} $R3 != ""
    StrCpy $INSTDIR $R3
  ${EndIf}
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
    ; Its folder was deleted by hand: what it left elsewhere goes.
    StrCpy $0 "remove"
    StrCpy $8 $R0
    Call EditPath
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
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

; One Explorer verb, on folders (Directory), a folder's background or a
; drive's icon (Drive): runs the verbs' program, a console program, with
; the folder (%V) to run in, which it reads as it is, "R:\" included.
!macro Verb Where Id Title Mode
  WriteRegStr SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}" "" "${Title}"
  WriteRegStr SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}\command" "" \
    '"$INSTDIR\${VERB_PROGRAM}" ${Mode} "%V"'
!macroend

; A document of the installation's, where the folder holds none of the
; user's of that name: one that was there before stays as it is, and is
; left at uninstall ("Kept <name>" in the uninstall key).
!macro PutDocument Name
  StrCpy $R1 0
  ${If} ${FileExists} "$INSTDIR\${Name}"
    ${If} $Upgrade == 1
      ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "Kept ${Name}"
    ${Else}
      StrCpy $R1 1
    ${EndIf}
  ${EndIf}
  ${If} $R1 == 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "Kept ${Name}" 1
    DetailPrint "$INSTDIR\${Name} is not velumir's: left as it is."
  ${Else}
    File "/oname=${Name}" "${SOURCE}/${Name}"
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "Kept ${Name}"
  ${EndIf}
!macroend

; 1 where this installs over an installation in the same folder.
Var Upgrade

Section "velumir"
  StrCpy $Upgrade 0
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${IfThen} $R0 == $INSTDIR ${|} StrCpy $Upgrade 1 ${|}
  Call RemoveInstallationElsewhere
  ; How many folders above the installation's this makes
  ; (MadeParentFolder), removed again at uninstall where they are empty.
  ${If} $Upgrade != 1
    StrCpy $R1 0
    StrCpy $R0 $INSTDIR
    ${Do}
      ${GetParent} $R0 $R0
      ${If} $R0 == ""
      ${OrIf} ${FileExists} "$R0\*.*"
        ${ExitDo}
      ${EndIf}
      IntOp $R1 $R1 + 1
    ${Loop}
    ${If} $R1 > 0
      WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeParentFolder" $R1
    ${Else}
      DeleteRegValue SHCTX "${UNINSTALL_KEY}" "MadeParentFolder"
    ${EndIf}
  ${EndIf}
  SetOutPath $INSTDIR
  ClearErrors
  File "/oname=velumir.exe" "${EXE}"
  File "/oname=${VERB_PROGRAM}" "${EXPLORER}"
  ${If} ${Errors}
    ; Started since the folder was checked: the version recorded stays.
    MessageBox MB_ICONSTOP "velumir could not be replaced in $INSTDIR: close it, then run the installer again." /SD IDOK
    SetErrorLevel 32 ; ERROR_SHARING_VIOLATION
    Abort
  ${EndIf}
  !insertmacro PutDocument "README.md"
  ; Apps & features links to the README, where it is velumir's.
  ${If} $R1 == 1
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "HelpLink"
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.md"
  ${EndIf}
  !insertmacro PutDocument "LICENSE"
  ; An earlier version's verbs ran a script, which this program replaces.
  ${If} $Upgrade == 1
    Delete "$INSTDIR\velumir-explorer.cmd"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro Verb "Directory" "sheet" "Write CUE sheet" "one"
  !insertmacro Verb "Directory\Background" "sheet" "Write CUE sheet" "one"
  !insertmacro Verb "Directory" "library" "Write CUE sheets for all albums below" "all"
  !insertmacro Verb "Directory\Background" "library" "Write CUE sheets for all albums below" "all"
  !insertmacro Verb "Drive" "sheet" "Write CUE sheet" "one"
  !insertmacro Verb "Drive" "library" "Write CUE sheets for all albums below" "all"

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

  StrCpy $0 "add"
  StrCpy $8 $INSTDIR
  Call EditPath
SectionEnd

Function un.onInit
  ; The uninstaller stands in the installation's folder; the keys that name
  ; that folder say for whom it was installed.
  !insertmacro ForCurrentUser
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != $INSTDIR
    !insertmacro ForAllUsers
  ${EndIf}
  ; Nothing is removed where not everything can be.
  Call un.ProgramsInUse
  ${If} $R9 != 0
    SetErrorLevel $R9
    Call un.RemoveTempCopy
    Quit
  ${EndIf}
FunctionEnd

!macro RemoveDocument Name
  ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "Kept ${Name}"
  ${If} $R1 != 1
    Delete "$INSTDIR\${Name}"
  ${EndIf}
!macroend

!macro RemoveVerb Where Id
  DeleteRegKey SHCTX "${CLASSES}\${Where}\shell\velumir.${Id}"
!macroend

Section "Uninstall"
  Delete "$INSTDIR\velumir.exe"
  !insertmacro RemoveDocument "README.md"
  !insertmacro RemoveDocument "LICENSE"
  Delete "$INSTDIR\${VERB_PROGRAM}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $R0 SHCTX "${UNINSTALL_KEY}" "MadeParentFolder"
  StrCpy $R1 $INSTDIR
  ${DoWhile} $R0 > 0
    ${GetParent} $R1 $R1
    RMDir $R1
    IntOp $R0 $R0 - 1
  ${Loop}

  !insertmacro RemoveVerb "Directory" "sheet"
  !insertmacro RemoveVerb "Directory\Background" "sheet"
  !insertmacro RemoveVerb "Directory" "library"
  !insertmacro RemoveVerb "Directory\Background" "library"
  !insertmacro RemoveVerb "Drive" "sheet"
  !insertmacro RemoveVerb "Drive" "library"
  ; The keys above them, where nothing else is left in them.
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\Background\shell"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\Background"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory\shell"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Directory"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Drive\shell"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\Drive"

  StrCpy $0 "remove"
  StrCpy $8 $INSTDIR
  Call un.EditPath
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
