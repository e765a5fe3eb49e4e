; The Windows installer: the game, SDL.dll and img\ in one folder, a
; Start-menu shortcut that starts the game in that folder, an uninstaller,
; and an entry in Windows' list of installed programs.
; makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=setup.exe installer.nsi
; STAGE holds the files as the zip has them.

Unicode true
; A 64-bit installer for a 64-bit game: it needs no 32-bit Windows (or Wine).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Dovrik: MORDAVEX"
!define SHORTCUT "$SMPROGRAMS\Dovrik MORDAVEX.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mordavex"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${STAGE}\..\mordavex.ico"
UninstallIcon "${STAGE}\..\mordavex.ico"
InstallDir "$PROGRAMFILES64\Dovrik MORDAVEX"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The MORDAVEX developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR\img"
  File "${STAGE}\img\backround.bmp"
  File "${STAGE}\img\arm.bmp"
  File "${STAGE}\img\head.bmp"
  File "${STAGE}\img\table.bmp"
  File "${STAGE}\img\table_smashed.bmp"
  ; The shortcut takes the current output folder as its working folder, and
  ; the game reads img\ from its working folder.
  SetOutPath "$INSTDIR"
  File "${STAGE}\mordavex.exe"
  File "${STAGE}\SDL.dll"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\COPYING.SDL.txt"
  File "${STAGE}\SDL-SOURCE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\mordavex.exe" "" "$INSTDIR\mordavex.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The MORDAVEX developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mordavex.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\img\backround.bmp"
  Delete "$INSTDIR\img\arm.bmp"
  Delete "$INSTDIR\img\head.bmp"
  Delete "$INSTDIR\img\table.bmp"
  Delete "$INSTDIR\img\table_smashed.bmp"
  RMDir "$INSTDIR\img"
  Delete "$INSTDIR\mordavex.exe"
  Delete "$INSTDIR\SDL.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\COPYING.SDL.txt"
  Delete "$INSTDIR\SDL-SOURCE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
