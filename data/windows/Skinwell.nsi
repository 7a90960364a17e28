; The Windows installer of Skinwell: Skinwell-<version>-setup.exe.
;
; makensis -DVERSION=<x.y> -DFILE_VERSION=<x.y.z.w> -DPUBLISHER=<name> -DCOPYRIGHT=<text>
;          -DSTAGE=<folder> -DFILES=<list.nsh> -DICON=<Skinwell.ico> -DOUTFILE=<setup.exe> Skinwell.nsi
;
; STAGE holds the installation as the zip has it (Skinwell.exe, its DLLs and plugins,
; thumbnail.jpg); FILES is the list of those files written by the build (Packages.cmake) as
; the uninstaller's Delete lines, so that it removes exactly what was installed.
;
; Per machine, into %ProgramFiles%\Skinwell, with the Start menu entries, the uninstall entry and
; the "Open with" entry for .zip files of all users. /S installs silently, /D=<folder> elsewhere.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Skinwell"
!define APPLICATION_KEY "Software\Classes\Applications\Skinwell.exe"
!define PROGID "Skinwell.LiveryArchive"

Name "Skinwell"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Skinwell"
; An installation over an earlier one goes where that one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "Skinwell"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${FILE_VERSION}"
VIAddVersionKey "FileDescription" "Skinwell ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Skinwell.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Skinwell"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

Var KeptDownloads
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Skinwell has been removed"
!define MUI_FINISHPAGE_TEXT "$KeptDownloads"
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Skinwell" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  ; The program's working folders: packages to install, downloads in progress, catalogue previews.
  CreateDirectory "$INSTDIR\downloads"
  CreateDirectory "$INSTDIR\temp"
  CreateDirectory "$INSTDIR\images"
  ; Users put packages into downloads from Explorer without an elevation prompt: the Users group
  ; (by its well-known SID, whatever the system's language calls it) may change that folder alone.
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR\downloads" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Could not give the Users group write access to $INSTDIR\downloads ($0)."
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu entries; the program's working folder is its own folder.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Skinwell.lnk" "$INSTDIR\Skinwell.exe" "" "$INSTDIR\Skinwell.exe" 0 \
    SW_SHOWNORMAL "" "Install, remove and download liveries of ZVR aircraft for FS9 and FSX"
  CreateShortcut "$SMPROGRAMS\Skinwell downloads folder.lnk" "$INSTDIR\downloads" "" "" 0 \
    SW_SHOWNORMAL "" "The folder of the livery packages Skinwell installs"

  ; "Open with Skinwell" for .zip files, never their default program.
  WriteRegStr HKLM "${APPLICATION_KEY}" "FriendlyAppName" "Skinwell"
  WriteRegStr HKLM "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\Skinwell.exe" "%1"'
  WriteRegStr HKLM "${APPLICATION_KEY}\SupportedTypes" ".zip" ""
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Livery archive"
  WriteRegStr HKLM "Software\Classes\${PROGID}" "FriendlyTypeName" "Livery archive"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\Skinwell.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\Skinwell.exe" "%1"'
  WriteRegNone HKLM "Software\Classes\.zip\OpenWithProgids" "${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED

  ; The entry in "Apps & features".
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Skinwell"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Skinwell.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  ; The files the installer put there, and what the program itself keeps beside them.
  !include "${FILES}"
  Delete "$INSTDIR\.skinwell.lock"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$INSTDIR\temp"
  RMDir /r "$INSTDIR\images"
  ; downloads goes only when it is empty: the packages in it are the user's.
  RMDir "$INSTDIR\downloads"
  ${If} ${FileExists} "$INSTDIR\downloads\*.*"
    StrCpy $KeptDownloads "Skinwell has been removed from your computer.$\r$\n$\r$\nThe folder $INSTDIR\downloads holds your livery packages and has been kept; delete it yourself when you no longer need them."
    DetailPrint "Kept $INSTDIR\downloads: it holds your livery packages."
  ${Else}
    StrCpy $KeptDownloads "Skinwell has been removed from your computer."
  ${EndIf}
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Skinwell.lnk"
  Delete "$SMPROGRAMS\Skinwell downloads folder.lnk"

  DeleteRegKey HKLM "${APPLICATION_KEY}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegValue HKLM "Software\Classes\.zip\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.zip\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.zip"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
