; The uninstaller runs from a copy of itself in a folder of its own under
; TEMP (~nsu*.tmp), which it cannot remove while it runs. A hidden console
; removes that folder once the copy has ended: it waits for the end of a
; pipe whose writing end only the copy holds, which Windows closes when
; the copy ends, however long that takes; then it removes the folder,
; trying again each second while Windows still holds the program's file.
; The console works from TEMP, since a process's current folder cannot be
; removed. Only the pipe's reading end is inherited, by the console alone.
;
; Written for Wine's cmd as well, which reads a `for` body only in
; parentheses right after `do`.

!define STARTF_USESTDHANDLES 0x100
!define CREATE_NO_WINDOW 0x08000000
!define HANDLE_FLAG_INHERIT 1

Function un.RemoveTempCopy
  ${GetFileName} $EXEDIR $R0
  StrCpy $R0 $R0 4
  ${If} $R0 != "~nsu"
    Return
  ${EndIf}
  ; $1 the pipe's reading end, which the console inherits as its input;
  ; $2 its writing end, kept open by this process until it ends.
  System::Call 'kernel32::CreatePipe(*p .r1, *p .r2, p 0, i 0) i .r0'
  ${If} $0 == 0
    DetailPrint "$EXEDIR is left: remove it yourself."
    Return
  ${EndIf}
  System::Call 'kernel32::SetHandleInformation(p r1, i ${HANDLE_FLAG_INHERIT}, i ${HANDLE_FLAG_INHERIT})'
  StrCpy $3 '"$SYSDIR\cmd.exe" /d /q /c (set /p x=) & for /l %i in (1,1,30) do (if exist "$EXEDIR" (rd /s /q "$EXEDIR" 2>nul & if exist "$EXEDIR" ping -n 2 127.0.0.1 >nul))'
  ; STARTUPINFOW with hStdInput, and PROCESS_INFORMATION, as laid out on x64.
  System::Call '*(i 104, i 0, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, \
    i ${STARTF_USESTDHANDLES}, i 0, i 0, p 0, p r1, p 0, p 0) p .r4'
  System::Call '*(p 0, p 0, i 0, i 0) p .r5'
  System::Call 'kernel32::CreateProcessW(p 0, w r3, p 0, p 0, i 1, i ${CREATE_NO_WINDOW}, \
    p 0, w "$TEMP", p r4, p r5) i .r0'
  ${If} $0 != 0
    System::Call '*$5(p .r6, p .r7)'
    System::Call 'kernel32::CloseHandle(p r6)'
    System::Call 'kernel32::CloseHandle(p r7)'
  ${Else}
    DetailPrint "$EXEDIR is left: remove it yourself."
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r1)'
  System::Free $4
  System::Free $5
FunctionEnd
