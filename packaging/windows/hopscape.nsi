; The Windows installer. Built by scripts/windows.sh:
;   makensis -DVERSION=x.y.z -DSTAGE=<portable folder> -DOUTFILE=<setup.exe>
;            -DICON=<the program's hopscape.ico, built by CMake> hopscape.nsi
; Installs under Program Files, adds a Start-menu entry and the .agm and
; .replay file associations; the uninstaller removes every file it put there and leaves
; the player's settings and saves (under %APPDATA%\Hopscape) alone. While a
; copy of the installed program runs, the installer and the uninstaller say
; so and wait for it to be closed, or give up (exit code 2) without writing
; or removing anything.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "FileFunc.nsh"
!include "LogicLib.nsh"

; English, or Japanese on a Japanese Windows.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"
LangString Running ${LANG_ENGLISH} \
  "Hopscape is running. Close it (Exit on its title menu), then choose Retry."
LangString Running ${LANG_JAPANESE} \
  "Hopscape が動いています。終了してから「再試行」を選んでください。"
LangString RunningSilent ${LANG_ENGLISH} \
  "Hopscape is running: nothing was changed. Close it (Exit on its title menu), then run this again."
LangString RunningSilent ${LANG_JAPANESE} \
  "Hopscape が動いているため、何も変更しませんでした。終了してから、もう一度実行してください。"
LangString FilesLeft ${LANG_ENGLISH} \
  "Some of Hopscape's files are in use and were not removed. Close Hopscape, then uninstall it again."
LangString FilesLeft ${LANG_JAPANESE} \
  "Hopscape のファイルの一部が使用中のため削除できませんでした。Hopscape を終了してから、もう一度アンインストールしてください。"

; The program's own icon on the installer and the uninstaller.
Icon "${ICON}"
UninstallIcon "${ICON}"

Name "Hopscape ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Hopscape"
InstallDirRegKey HKLM "Software\Hopscape" "InstallDir"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Hopscape"

Page directory "" "" StopIfRunning
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Hopscape"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/hopscape.exe"
  File "${STAGE}/hopscape-sim.exe"
  File "${STAGE}/hopscape-solve.exe"
  File "${STAGE}/README.txt"
  SetOutPath "$INSTDIR\system"
  File "${STAGE}/system/select.wav"
  File "${STAGE}/system/ok.wav"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}/fonts/*.*"
  SetOutPath "$INSTDIR\locale"
  File /r "${STAGE}/locale/*.*"
  SetOutPath "$INSTDIR\games\sample"
  File /r "${STAGE}/games/sample/*.*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Hopscape"
  CreateShortcut "$SMPROGRAMS\Hopscape\Hopscape.lnk" "$INSTDIR\hopscape.exe"
  CreateShortcut "$SMPROGRAMS\Hopscape\Uninstall Hopscape.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Hopscape" "InstallDir" "$INSTDIR"
  ; Game files open with the program and show its icon.
  WriteRegStr HKCR ".agm" "" "Hopscape.Game"
  WriteRegStr HKCR "Hopscape.Game" "" "Hopscape game"
  WriteRegStr HKCR "Hopscape.Game\DefaultIcon" "" "$INSTDIR\hopscape.exe,0"
  WriteRegStr HKCR "Hopscape.Game\shell\open\command" "" '"$INSTDIR\hopscape.exe" "%1"'
  ; Runs open in the viewer: the program watches a file named *.replay.
  WriteRegStr HKCR ".replay" "" "Hopscape.Replay"
  WriteRegStr HKCR ".hopscape-replay" "" "Hopscape.Replay"
  WriteRegStr HKCR "Hopscape.Replay" "" "Hopscape run"
  WriteRegStr HKCR "Hopscape.Replay\DefaultIcon" "" "$INSTDIR\hopscape.exe,0"
  WriteRegStr HKCR "Hopscape.Replay\shell\open\command" "" '"$INSTDIR\hopscape.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Hopscape"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Hopscape developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hopscape.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size Settings -> Apps shows, in KiB, from the files installed.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The installer and the uninstaller check alike; NSIS wants an
; uninstaller's functions named "un.", so the macro makes one of each.
!macro RunningCheck un
; $0 = 1 when one of the installed programs runs: Windows keeps a running
; program's file open, so it cannot be opened for writing alone.
Function ${un}ProgramRunning
  StrCpy $0 0
  Push "hopscape.exe"
  Push "hopscape-sim.exe"
  Push "hopscape-solve.exe"
  ${For} $3 1 3
    Pop $4
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\$4", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p .r1 ?e'
    Pop $2
    ${If} $1 P<> -1
      System::Call 'kernel32::CloseHandle(p r1)'
    ${ElseIf} $2 = 32  ; ERROR_SHARING_VIOLATION
      StrCpy $0 1
    ${EndIf}
  ${Next}
FunctionEnd

; Returns once no installed program runs; Cancel (or /S, which cannot wait
; for anyone) ends with exit code 2 before anything is written or removed.
Function ${un}StopIfRunning
  ${Do}
    Call ${un}ProgramRunning
    ${If} $0 = 0
      Return
    ${EndIf}
    ${If} ${Silent}
      ; Said on standard error, where a script (or a redirection at the
      ; command prompt) gives the program one: a silent run shows no box.
      System::Call 'kernel32::GetStdHandle(i -12) p .r5'
      ${If} $5 P<> 0
      ${AndIf} $5 P<> -1
        FileWrite $5 "$(RunningSilent)$\r$\n"
      ${EndIf}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro RunningCheck ""
!insertmacro RunningCheck "un."

; Over the folder found installed (or named with /D=); one chosen on the
; directory page is checked as the page is left.
Function .onInit
  Call StopIfRunning
FunctionEnd

Function un.onInit
  Call un.StopIfRunning
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$INSTDIR\hopscape.exe"
  Delete "$INSTDIR\hopscape-sim.exe"
  Delete "$INSTDIR\hopscape-solve.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\system\select.wav"
  Delete "$INSTDIR\system\ok.wav"
  ; The lock file of a portable-style run; settings and saves stay.
  Delete "$INSTDIR\system\.hopscape.lock"
  RMDir "$INSTDIR\system"
  RMDir /r "$INSTDIR\fonts"
  RMDir /r "$INSTDIR\locale"
  RMDir /r "$INSTDIR\games\sample"
  RMDir "$INSTDIR\games"
  ; A program file still there (a copy started meanwhile): the entry stays,
  ; so that the uninstaller can be run again.
  ${If} ${FileExists} "$INSTDIR\hopscape.exe"
  ${OrIf} ${FileExists} "$INSTDIR\hopscape-sim.exe"
  ${OrIf} ${FileExists} "$INSTDIR\hopscape-solve.exe"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(FilesLeft)" /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Hopscape\Hopscape.lnk"
  Delete "$SMPROGRAMS\Hopscape\Uninstall Hopscape.lnk"
  RMDir "$SMPROGRAMS\Hopscape"

  ReadRegStr $0 HKCR ".agm" ""
  StrCmp $0 "Hopscape.Game" 0 +2
    DeleteRegKey HKCR ".agm"
  DeleteRegKey HKCR "Hopscape.Game"
  ; Another program's association of the same extension is left alone.
  ReadRegStr $0 HKCR ".replay" ""
  StrCmp $0 "Hopscape.Replay" 0 +2
    DeleteRegKey HKCR ".replay"
  ReadRegStr $0 HKCR ".hopscape-replay" ""
  StrCmp $0 "Hopscape.Replay" 0 +2
    DeleteRegKey HKCR ".hopscape-replay"
  DeleteRegKey HKCR "Hopscape.Replay"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Hopscape"
SectionEnd
