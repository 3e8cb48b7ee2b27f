#!/usr/bin/env bash
# Writes the installer's file list (an NSIS include) to stdout:
#   file-list.sh BUNDLE PRESETS
# BUNDLE: the Windows QZ_HV2R.vst3 folder (its x86_64-win folder and its
# Resources are installed, nothing else); PRESETS: the folder of .vstpreset
# files. The macro InstallFiles puts every file in place, UninstallFiles
# deletes exactly those files, then the bundle's folders, deepest first.
set -euo pipefail
bundle="$1" presets="$2"

win() { printf '%s' "$1" | tr '/' '\\'; }

files=()
while IFS= read -r -d '' f; do files+=("${f#"$bundle"/}"); done < <(
  find "$bundle/Contents/x86_64-win" "$bundle/Contents/Resources" -type f ! -name .gitkeep -print0 | sort -z)
presets_list=()
while IFS= read -r -d '' f; do presets_list+=("$(basename "$f")"); done < <(
  find "$presets" -maxdepth 1 -type f -name '*.vstpreset' -print0 | sort -z)
[ ${#files[@]} -gt 0 ] && [ ${#presets_list[@]} -gt 0 ] || { echo "file-list.sh: nothing to install" >&2; exit 1; }

echo '!macro InstallFiles'
dir=""
for f in "${files[@]}"; do
  d="$(dirname "$f")"
  if [ "$d" != "$dir" ]; then
    echo "  SetOutPath \"\${VST3_DIR}\\QZ_HV2R.vst3\\$(win "$d")\""
    dir="$d"
  fi
  echo "  File \"$bundle/$f\""
done
echo "  SetOutPath \"\${PRESET_DIR}\""
for p in "${presets_list[@]}"; do echo "  File \"$presets/$p\""; done
echo '!macroend'

echo '!macro UninstallFiles'
for f in "${files[@]}"; do echo "  Delete \"\${VST3_DIR}\\QZ_HV2R.vst3\\$(win "$f")\""; done
for p in "${presets_list[@]}"; do echo "  Delete \"\${PRESET_DIR}\\$p\""; done
# Folders of the bundle, deepest first.
for f in "${files[@]}"; do
  d="$(dirname "$f")"
  while [ "$d" != "." ]; do echo "$d"; d="$(dirname "$d")"; done
done | sort -u | awk -F/ '{ print NF "\t" $0 }' | sort -rn | cut -f2- | while IFS= read -r d; do
  echo "  RMDir \"\${VST3_DIR}\\QZ_HV2R.vst3\\$(win "$d")\""
done
echo "  RMDir \"\${VST3_DIR}\\QZ_HV2R.vst3\""
echo '!macroend'
