; The installation's folder on PATH: appended at install, that one entry
; removed at uninstall, everything else of the value kept as it was, its
; type (REG_EXPAND_SZ, so that %USERPROFILE%\bin stays unexpanded) included.
;
; The PATH value lives under $EnvRoot\$EnvKey (HKCU\Environment, or the
; system's for all users). What the install appended (";<folder>", or
; "<folder>" to an empty value or one that ends in ";") is kept in the
; uninstall key as PathEntry, and PathCreated says that the value was made
; by the install; an upgrade finds its folder on PATH and leaves both as
; they are.
;
; NSIS strings hold at most 1023 characters in Debian's build: a PATH that
; would not fit is left untouched, and the installer says so.

!define PATH_LIMIT 1023

; Reads the type and size of the PATH value without expanding it:
; $1 the type (1 REG_SZ, 2 REG_EXPAND_SZ), $2 its characters with the
; closing NUL, $0 0 when it is there (2 when there is none).
!macro PathValueInfo
  System::Call 'advapi32::RegGetValueW(p $EnvRoot, w "$EnvKey", w "Path", i 0x1000ffff, *i .r1, p 0, *i .r2) i .r0'
  IntOp $2 $2 / 2
!macroend

; $9 = the position of the entry $8 in $7, letter case aside, or -1: where
; it stands between ";" or the value's ends. The value is read in place, so
; that a PATH of the longest string the installer handles is searched whole.
!macro DefinePathFind Prefix
Function ${Prefix}PathFind
  Push $3
  Push $4
  Push $5
  Push $6
  StrLen $5 $8
  StrLen $6 $7
  IntOp $6 $6 - $5
  StrCpy $9 0
  ${Do}
    ${If} $9 > $6
      StrCpy $9 -1
      ${Break}
    ${EndIf}
    StrCpy $3 $7 $5 $9
    ${If} $3 == $8
      StrCpy $3 ";"
      ${If} $9 > 0
        IntOp $4 $9 - 1
        StrCpy $3 $7 1 $4
      ${EndIf}
      IntOp $4 $9 + $5
      StrCpy $4 $7 1 $4
      ${If} $3 == ";"
        ${If} $4 == ";"
        ${OrIf} $4 == ""
          ${Break}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $9 $9 + 1
  ${Loop}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
FunctionEnd
!macroend
!insertmacro DefinePathFind ""
!insertmacro DefinePathFind "un."

; Writes $7 as the PATH value, of type $1.
!macro WritePath
  ${If} $1 == 1
    WriteRegStr SHCTX $EnvKey "Path" $7
  ${Else}
    WriteRegExpandStr SHCTX $EnvKey "Path" $7
  ${EndIf}
!macroend

!macro BroadcastEnvironment
  ; Explorer reads the environment again, so that the consoles it starts
  ; from now on find velumir.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Function AddPathEntry
  StrCpy $8 $INSTDIR
  !insertmacro PathValueInfo
  ${If} $0 != 0
    ; No PATH of its own yet: the entry is the whole value.
    StrCpy $1 2
    StrCpy $7 $8
    !insertmacro WritePath
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PathEntry" $8
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "PathCreated" 1
    DetailPrint "PATH: $8"
  ${ElseIf} $1 != 1
  ${AndIf} $1 != 2
    DetailPrint "PATH is not text; it is left as it is."
    Return
  ${Else}
    ; The longest it becomes: the value, ";" and the folder ($2 counts the
    ; value's closing NUL, where the ";" comes).
    StrLen $3 $8
    IntOp $3 $3 + $2
    ${If} $3 > ${PATH_LIMIT}
      MessageBox MB_ICONEXCLAMATION "PATH is too long for this installer to change it safely, so it is left as it is. To run velumir from any console, add this folder to PATH yourself:$\r$\n$8" /SD IDOK
      DetailPrint "PATH is too long to change; add $8 to it yourself."
      Return
    ${EndIf}
    ReadRegStr $7 SHCTX $EnvKey "Path"
    Call PathFind
    ${If} $9 >= 0
      DetailPrint "PATH already holds $8."
      Return
    ${EndIf}
    StrCpy $3 $7 1 -1
    ${If} $7 == ""
    ${OrIf} $3 == ";"
      StrCpy $6 $8
    ${Else}
      StrCpy $6 ";$8"
    ${EndIf}
    StrCpy $7 "$7$6"
    !insertmacro WritePath
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PathEntry" $6
    DetailPrint "PATH: appended $8"
  ${EndIf}
  !insertmacro BroadcastEnvironment
FunctionEnd

Function un.RemovePathEntry
  ReadRegStr $6 SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ${If} $6 == ""
    Return
  ${EndIf}
  StrCpy $8 $INSTDIR
  !insertmacro PathValueInfo
  ${If} $0 != 0
    Return
  ${EndIf}
  IntOp $3 $2 - 1
  ${If} $3 > ${PATH_LIMIT}
    DetailPrint "PATH is too long to change; remove $8 from it yourself."
    Return
  ${EndIf}
  ReadRegStr $7 SHCTX $EnvKey "Path"
  ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "PathCreated"
  StrLen $3 $6
  StrCpy $4 $7 "" -$3
  StrLen $5 $7
  ${If} $0 != 1
  ${AndIf} $5 >= $3
  ${AndIf} $4 S== $6
    ; As installed: the entry is still last, after what was there before.
    IntOp $5 $5 - $3
    StrCpy $7 $7 $5
  ${Else}
    ; Entries were added beside it, or the value was made with it alone:
    ; the entry goes with one ";" beside it.
    Call un.PathFind
    ${If} $9 < 0
      Return
    ${EndIf}
    StrLen $4 $8
    ${If} $9 > 0
      IntOp $3 $9 - 1
      StrCpy $3 $7 $3
      IntOp $4 $4 + $9
    ${Else}
      StrCpy $3 ""
      IntOp $4 $4 + 1
    ${EndIf}
    StrCpy $5 $7 "" $4
    StrCpy $7 "$3$5"
  ${EndIf}
  ${If} $7 == ""
  ${AndIf} $0 == 1
    DeleteRegValue SHCTX $EnvKey "Path"
  ${Else}
    !insertmacro WritePath
  ${EndIf}
  !insertmacro BroadcastEnvironment
FunctionEnd
