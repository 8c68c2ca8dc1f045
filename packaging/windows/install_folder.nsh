; The installation's folder: the one given with /D=, and the checks that
; refuse a folder before anything is written to it.

; $R3: the folder given with /D=, as it was given, or "". NSIS cuts /D=
; off $CMDLINE, and puts a folder that it does not take (a relative one, a
; drive's root) nowhere, which would install in the default one instead.
Function FolderGiven
  System::Call 'kernel32::GetCommandLineW() w .R3'
  StrCpy $R4 0
  ${Do}
    StrCpy $R5 $R3 4 $R4
    ${If} $R5 == ""
      StrCpy $R3 ""
      Return
    ${EndIf}
    ${IfThen} $R5 S== " /D=" ${|} ${ExitDo} ${|}
    IntOp $R4 $R4 + 1
  ${Loop}
  IntOp $R4 $R4 + 4
  StrCpy $R3 $R3 "" $R4
  !insertmacro StripTrailingBackslashes $R3 $R5
FunctionEnd

; Where a file of the installation's is there and not velumir's: $R9 = 80.
!macro RefuseFileThere Name
  ${If} ${FileExists} "$INSTDIR\${Name}"
    MessageBox MB_ICONSTOP "This folder holds a ${Name} that velumir did not put there, which the installation would replace: choose another folder.$\r$\n$INSTDIR" /SD IDOK
    StrCpy $R9 80 ; ERROR_FILE_EXISTS
    Return
  ${EndIf}
!macroend

; $R9 = 32 where a program of the installation's runs, which could be
; neither replaced nor removed (a verb's console left open), else 0.
; Windows opens no running program for writing.
!macro RefuseFileInUse Name
  ${If} ${FileExists} "$INSTDIR\${Name}"
    ClearErrors
    FileOpen $R6 "$INSTDIR\${Name}" a
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "$INSTDIR\${Name} is running: close it (and each console that velumir's Explorer verbs opened), then try again." /SD IDOK
      StrCpy $R9 32 ; ERROR_SHARING_VIOLATION
      Return
    ${EndIf}
    FileClose $R6
  ${EndIf}
!macroend
!macro DefineProgramsInUse Prefix
Function ${Prefix}ProgramsInUse
  StrCpy $R9 0
  !insertmacro RefuseFileInUse "velumir.exe"
  !insertmacro RefuseFileInUse "${VERB_PROGRAM}"
FunctionEnd
!macroend
!insertmacro DefineProgramsInUse ""
!insertmacro DefineProgramsInUse "un."

; A folder that Windows could not use is refused before anything is
; written; $R9 is then the exit status a silent run ends with, else 0.
; - A folder of a drive, named in full: a relative one would be looked up
;   from whatever folder is current, a share and a drive's root are not
;   what the installation's folder is made as.
; - PATH separates its entries with ';'.
; - Windows starts the installation's files (velumir on PATH, the verbs'
;   program, the uninstaller) by full names of at most MAX_PATH (260)
;   characters with the closing NUL: the longest of them must fit.
; - In a REG_EXPAND_SZ PATH, %NAME% stands for a variable, and no escape
;   keeps it as it is: a folder with two '%' could become another folder
;   on PATH.
!define MAX_PATH 260
Function CheckFolder
  StrCpy $R8 $INSTDIR 2 1
  StrLen $R7 $INSTDIR
  ${If} $R8 != ":\"
  ${OrIf} $R7 < 4
    MessageBox MB_ICONSTOP "Choose a folder of a drive, named in full (C:\...\velumir): not a share, not a drive's root, not a folder relative to the current one.$\r$\n$INSTDIR" /SD IDOK
    StrCpy $R9 161 ; ERROR_BAD_PATHNAME
    Return
  ${EndIf}
  StrLen $R9 "\${VERB_PROGRAM}"
  IntOp $R9 ${MAX_PATH} - $R9
  IntOp $R9 $R9 - 1
  StrLen $R8 $INSTDIR
  ${If} $R8 > $R9
    MessageBox MB_ICONSTOP "This folder's name is too long for Windows to start velumir from it ($R8 characters, at most $R9):$\r$\n$INSTDIR" /SD IDOK
    StrCpy $R9 206 ; ERROR_FILENAME_EXCED_RANGE
    Return
  ${EndIf}
  ; $R8: how many '%' the name holds, or -1 where it holds a ';'.
  StrCpy $R8 0
  StrCpy $R7 0
  ${Do}
    StrCpy $R6 $INSTDIR 1 $R7
    ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
    ${IfThen} $R6 == "%" ${|} IntOp $R8 $R8 + 1 ${|}
    ${If} $R6 == ";"
      StrCpy $R8 -1
      ${ExitDo}
    ${EndIf}
    IntOp $R7 $R7 + 1
  ${Loop}
  StrCpy $R9 123 ; ERROR_INVALID_NAME
  ${If} $R8 < 0
    MessageBox MB_ICONSTOP "This folder's name holds a ';', which PATH would read as two folders: choose another folder.$\r$\n$INSTDIR" /SD IDOK
    Return
  ${ElseIf} $R8 > 1
    MessageBox MB_ICONSTOP "This folder's name holds more than one '%', which PATH would read as a variable's name: choose another folder.$\r$\n$INSTDIR" /SD IDOK
    Return
  ${EndIf}
  StrCpy $R9 0
  ReadRegStr $R8 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R8 == $INSTDIR
    Call ProgramsInUse
  ${Else}
    !insertmacro RefuseFileThere "velumir.exe"
    !insertmacro RefuseFileThere "${VERB_PROGRAM}"
    !insertmacro RefuseFileThere "uninstall.exe"
  ${EndIf}
FunctionEnd
