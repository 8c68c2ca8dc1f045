@echo off
rem What velumir's Explorer verbs run, in a console of their own:
rem   velumir-explorer.cmd one FOLDER   the sheet of the album in FOLDER
rem   velumir-explorer.cmd all FOLDER   the sheets of every album below it
rem Each sheet is named after its album's folder ({folder}.cue), album.cue at
rem the root of a drive. The console stays until a key is pressed, so that
rem what velumir printed, and whether it succeeded, can be read.
setlocal
rem The error level is 0 at the start; a cd that fails makes it 1 (Wine runs
rem the command after "||" either way).
cd /d "%~2"
if errorlevel 1 goto no_folder
if "%~1"=="all" (
    "%~dp0velumir.exe" --recursive --pattern "{folder|album}.cue"
) else (
    "%~dp0velumir.exe" --pattern "{folder|album}.cue"
)
set status=%errorlevel%
echo.
if "%status%"=="0" (
    echo velumir succeeded. Press any key to close.
) else (
    echo velumir failed ^(exit status %status%^). Press any key to close.
)
pause >nul
exit /b %status%

:no_folder
echo.
echo velumir did not run: the folder cannot be entered. Press any key to close.
pause >nul
exit /b 1
