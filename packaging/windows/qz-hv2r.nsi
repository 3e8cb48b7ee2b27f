; The Windows installer of qz HV2R (64-bit), built by scripts/package.sh with
; Debian's makensis:
;   makensis -DVERSION=2.1.0 -DFILES=files.nsh -DSIZE_KB=1234 -DLICENSE=LICENSE
;            -DOUTFILE=QZ_HV2R-2.1.0-x86_64-win-setup.exe qz-hv2r.nsi
; FILES is made by file-list.sh: the macros InstallFiles and UninstallFiles.
;
; Installs for all users (administrator rights):
;   %COMMONPROGRAMFILES%\VST3\QZ_HV2R.vst3\               the bundle
;   %PROGRAMDATA%\VST3 Presets\Quazel Soft\qz HV2R\       the factory presets
;   %PROGRAMFILES%\Quazel Soft\qz HV2R\Uninstall.exe      the uninstaller,
;       registered in the system's list of installed programs
; The uninstaller removes exactly the files it installed and each folder it
; leaves empty; the shared VST3 and VST3 Presets folders only when the
; installer made them. /S runs either silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"

!define PRODUCT "qz HV2R"
!define VENDOR "Quazel Soft"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_DIR "$COMMONFILES64\VST3"
!define PRESETS_ROOT "$APPDATA\VST3 Presets"
!define PRESET_DIR "$APPDATA\VST3 Presets\${VENDOR}\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${VENDOR}\${PRODUCT}"
BrandingText "${VENDOR}"
ShowInstDetails show
ShowUninstDetails show
LicenseData "${LICENSE}"
LicenseText "qz HV2R is free software under the GNU General Public License, version 3 or later." "Next >"

Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${VENDOR}; GPL-3.0-or-later"

!include "${FILES}"

; 1 when this product made the folder (now or at an earlier install).
Var MadeVst3Dir
Var MadePresetsRoot

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  ReadRegDWORD $MadeVst3Dir HKLM "${UNINSTALL_KEY}" "MadeVst3Folder"
  ${IfNot} ${FileExists} "${VST3_DIR}\*.*"
    StrCpy $MadeVst3Dir 1
  ${EndIf}
  ReadRegDWORD $MadePresetsRoot HKLM "${UNINSTALL_KEY}" "MadePresetsFolder"
  ${IfNot} ${FileExists} "${PRESETS_ROOT}\*.*"
    StrCpy $MadePresetsRoot 1
  ${EndIf}

  !insertmacro InstallFiles

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (VST 3)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.quazelsoft.example"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $MadeVst3Dir == 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "MadeVst3Folder" 1
  ${EndIf}
  ${If} $MadePresetsRoot == 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "MadePresetsFolder" 1
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro UninstallFiles
  RMDir "${PRESET_DIR}"
  RMDir "${PRESETS_ROOT}\${VENDOR}"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "MadePresetsFolder"
  ${If} $0 == 1
    RMDir "${PRESETS_ROOT}"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "MadeVst3Folder"
  ${If} $0 == 1
    RMDir "${VST3_DIR}"
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${VENDOR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
