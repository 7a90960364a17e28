#!/usr/bin/env bash
# The Windows setup as a Windows user meets it, under Wine in a prefix of its own made afresh:
#   - `setup.exe /S` installs into C:\Program Files\Skinwell exactly the files of the zip (the
#     program, its DLLs and plugins, thumbnail.jpg, empty downloads, temp and images) and the
#     uninstaller; the Start menu entries "Skinwell" (the program, working folder its folder) and
#     "Skinwell downloads folder"; the uninstall entry; "Open with" for .zip files, never their
#     default;
#   - the program started from the Start menu entry's target, with FS9 registered, opens its
#     700 x 500 window "Skinwell", finds FS9, installs the package in downloads into
#     C:\FS9\Aircraft\ZVR_Skylark_200 and removes it again, the aircraft's folder then the same
#     byte for byte as before but for the empty line the install leaves in aircraft.cfg;
#   - `Skinwell.exe C:\users\<user>\Downloads\x.zip` (as "Open with" starts it) brings the zip's
#     livery into downloads;
#   - `uninstall.exe /S` leaves no program file, Start menu entry or registry entry, and keeps
#     downloads with the packages in it;
#   - `setup.exe /S /D=<folder>` installs into that folder, and its uninstaller removes it whole.
# The setup's grant of modify rights on downloads to the Users group is checked as the command it
# gives icacls: Wine's icacls is a stub, so RecordCommandLine.exe stands in for it.
# Usage: WindowsSetupTest.sh <Skinwell-<version>-setup.exe> <Skinwell-<version>-win64.zip> <version> <publisher>
#          <RecordCommandLine.exe>
set -euo pipefail
shopt -s inherit_errexit

setup=$1 zip=$2 version=$3 publisher=$4 recorder=$5
here=$(cd "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in wine wineserver Xvfb xdotool xwininfo python3 unzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
[[ -f "$setup" && -f "$zip" ]] || fail "no $setup or $zip (scripts/windows-build makes them)"

scratch=$(mktemp -d)
pids=()
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A prefix of this test's own, and a home of its own: Wine links the user's folders into the
# home, and with its menu builder switched off writes no desktop entries for the shortcuts.
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all HOME=$scratch/home
# icacls.exe=n: the recorder put in the place of Wine's own icacls runs instead of it.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d;winemenubuilder.exe=d;icacls.exe=n"
unset WINEPATH DISPLAY
mkdir "$HOME"
echo "== a fresh Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
program="$drive_c/Program Files/Skinwell"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
# Runs a Windows program and waits until it and what it started have ended (the uninstaller
# runs on from a copy of itself in the temporary folder).
run() {
  wine "$@" >>"$scratch/wine.log" 2>&1 || return
  wineserver -w
}
reg_value() { # key value -> the value's data, or nothing; the value (Default) is the key's own
  local which=(/v "$2")
  [[ "$2" == "(Default)" ]] && which=(/ve)
  wine reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }

echo "== setup.exe /S"
cp "$recorder" "$drive_c/windows/system32/icacls.exe"
run "$setup" /S || fail "the silent setup failed: $(cat "$scratch/wine.log")"
grant=$(tr -d '\r' <"$drive_c/recorded-commands.txt" 2>/dev/null || true)
[[ "$grant" == *'icacls.exe" "C:\Program Files\Skinwell\downloads" /grant *S-1-5-32-545:(OI)(CI)M' ]] ||
  fail "the setup did not give the Users group modify rights on downloads alone: icacls ran as '$grant'"
rm "$drive_c/recorded-commands.txt"
mkdir "$scratch/zip"
unzip -q "$zip" -d "$scratch/zip"
[[ -d "$scratch/zip/Skinwell" ]] || fail "the zip holds no folder Skinwell"
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort); }
wanted=$( (listing "$scratch/zip/Skinwell"; echo "f uninstall.exe") | LC_ALL=C sort)
[[ "$(listing "$program")" == "$wanted" ]] || fail "the installed files are not the zip's and the uninstaller:
$(diff <(echo "$wanted") <(listing "$program") || true)"
while read -r kind file; do
  [[ $kind == f ]] || continue
  cmp -s "$scratch/zip/Skinwell/$file" "$program/$file" || fail "the installed $file differs from the zip's"
done < <(listing "$scratch/zip/Skinwell")
for file in Skinwell.exe thumbnail.jpg platforms/qwindows.dll imageformats/qjpeg.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libcurl.dll; do
  [[ -f "$program/$file" ]] || fail "the installation has no $file"
done
for folder in downloads temp images; do
  [[ -d "$program/$folder" && -z "$(ls -A "$program/$folder")" ]] || fail "the installation has no empty $folder"
done

echo "== the Start menu entries"
shortcut() { python3 "$here/ReadShortcut.py" "$menu/$1.lnk" | sed -n "s/^$2=//p"; }
[[ -f "$menu/Skinwell.lnk" && -f "$menu/Skinwell downloads folder.lnk" ]] ||
  fail "the Start menu has not both entries: $(ls "$menu")"
target=$(shortcut Skinwell target)
[[ "$target" == 'C:\Program Files\Skinwell\Skinwell.exe' ]] || fail "the entry Skinwell starts '$target'"
[[ "$(shortcut Skinwell workdir)" == 'C:\Program Files\Skinwell' ]] ||
  fail "the entry Skinwell works in '$(shortcut Skinwell workdir)', not the program's folder"
[[ -z "$(shortcut Skinwell arguments)" ]] || fail "the entry Skinwell passes '$(shortcut Skinwell arguments)'"
[[ "$(shortcut 'Skinwell downloads folder' target)" == 'C:\Program Files\Skinwell\downloads' ]] ||
  fail "the entry Skinwell downloads folder opens '$(shortcut 'Skinwell downloads folder' target)'"

echo "== the uninstall entry and Open with"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skinwell'
declare -A entry=(
  [DisplayName]=Skinwell [DisplayVersion]=$version [Publisher]=$publisher
  [DisplayIcon]='C:\Program Files\Skinwell\Skinwell.exe,0' [InstallLocation]='C:\Program Files\Skinwell'
  [UninstallString]='"C:\Program Files\Skinwell\uninstall.exe"'
  [QuietUninstallString]='"C:\Program Files\Skinwell\uninstall.exe" /S' [NoModify]=0x1 [NoRepair]=0x1)
for name in "${!entry[@]}"; do
  [[ "$(reg_value "$uninstall" "$name")" == "${entry[$name]}" ]] ||
    fail "the uninstall entry's $name is '$(reg_value "$uninstall" "$name")', not '${entry[$name]}'"
done
size=$(reg_value "$uninstall" EstimatedSize)
installed_kb=$(du -sk --apparent-size "$program" | cut -f1)
((size > 0 && size >= installed_kb * 9 / 10 && size <= installed_kb * 11 / 10)) ||
  fail "the uninstall entry's EstimatedSize $size KB is not the installation's $installed_kb KB"
command='"C:\Program Files\Skinwell\Skinwell.exe" "%1"'
[[ "$(reg_value 'HKLM\Software\Classes\Applications\Skinwell.exe\shell\open\command' '(Default)')" == "$command" ]] ||
  fail "Applications\\Skinwell.exe does not open a file with Skinwell.exe"
wine reg query 'HKLM\Software\Classes\Applications\Skinwell.exe\SupportedTypes' /v .zip >/dev/null 2>&1 ||
  fail "Applications\\Skinwell.exe does not say it opens .zip files"
progid=$(wine reg query 'HKLM\Software\Classes\.zip\OpenWithProgids' 2>/dev/null | tr -d '\r' | sed -n 's/^ *\(Skinwell[^ ]*\) *REG_NONE.*/\1/p')
[[ -n "$progid" ]] || fail ".zip's OpenWithProgids does not name Skinwell's"
[[ "$(reg_value "HKLM\\Software\\Classes\\$progid\\shell\\open\\command" '(Default)')" == "$command" ]] ||
  fail "the class $progid does not open a file with Skinwell.exe"
default=$(reg_value 'HKLM\Software\Classes\.zip' '(Default)')
[[ "$default" != *Skinwell* ]] || fail "the setup made Skinwell the default program of .zip files ($default)"

echo "== the program from the Start menu entry, with FS9 registered"
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 300); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || fail "Xvfb gave no display: $(cat "$scratch/xvfb.log")"
DISPLAY=:$(head -n 1 "$scratch/display")
export DISPLAY
fs9="$drive_c/FS9"
aircraft="$fs9/Aircraft/ZVR_Skylark_200"
mkdir -p "$aircraft/texture"
printf '[fltsim.0]\r\ntitle=ZVR Skylark 200\r\nsim=skylark\r\ntexture=\r\nui_variation=Factory\r\n\r\n[General]\r\natc_type=ZVR\r\n' \
  >"$aircraft/aircraft.cfg"
printf 'factory texture' >"$aircraft/texture/skylark_t.bmp"
wine reg add 'HKLM\Software\Microsoft\Microsoft Games\Flight Simulator\9.0' /v 'exe path' /d 'C:\FS9' /f /reg:32 \
  >>"$scratch/wine.log" 2>&1 || fail "cannot register FS9"
package="$program/downloads/Skylark_House"
mkdir -p "$package/texture.House"
printf '[fltsim.xx]\r\ntitle=ZVR Skylark 200 House colours\r\ntexture=House\r\nui_variation=House colours 2008\r\nproductfolder=Skylark-200\r\n' \
  >"$package/installerinfo.txt"
printf 'house texture' >"$package/texture.House/skylark_t.bmp"
snapshot() { (cd "$1" && find . -printf '%y %s %p\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
# After the install and the removal the aircraft is as it was, but for the empty line that the
# install puts in front of the new section, which the removal leaves.
cp -r "$aircraft" "$scratch/expected"
printf '[fltsim.0]\r\ntitle=ZVR Skylark 200\r\nsim=skylark\r\ntexture=\r\nui_variation=Factory\r\n\r\n\r\n[General]\r\natc_type=ZVR\r\n' \
  >"$scratch/expected/aircraft.cfg"
expected=$(snapshot "$scratch/expected")

unix_path() { winepath -u "$1" 2>/dev/null; }
# Started as the shortcut starts it: its target, in its working folder. (The bring-in below
# starts it from another folder, so that its folder is not merely the one it was started in.)
app=""
start_program() {
  (cd "$(unix_path "$(shortcut Skinwell workdir)")" && exec wine "$target") >"$scratch/skinwell.log" 2>&1 &
  app=$!
  pids+=("$app")
}
# The program's windows on the screen: "id width height" a line.
shown_windows() {
  local window info
  for window in $(xdotool search --onlyvisible --name '^Skinwell$' 2>/dev/null); do
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    echo "$window $(sed -n 's/^ *Width: //p' <<<"$info") $(sed -n 's/^ *Height: //p' <<<"$info")"
  done
}
# Waits for the 700 x 500 main window and prints its id; with "alone", no other window (no box
# at start) may be shown with it.
main_window() {
  local shown=""
  for _ in $(seq 600); do
    shown=$(shown_windows)
    grep -q ' 700 500$' <<<"$shown" && break
    kill -0 "$app" 2>/dev/null || fail "Skinwell.exe ended before it showed a window: $(cat "$scratch/skinwell.log")"
    sleep 0.1
  done
  [[ "$shown" =~ (^|$'\n')([0-9]+)\ 700\ 500($|$'\n') ]] || fail "Skinwell.exe showed no 700 x 500 window: '$shown'"
  [[ "${1:-}" != alone || $(wc -l <<<"$shown") -eq 1 ]] ||
    fail "Skinwell.exe showed other windows than its main window: '$shown'"
  echo "${BASH_REMATCH[2]}"
}
# Waits for a box over the main window $1 and answers it with Return.
answer_box() {
  local box=""
  for _ in $(seq 300); do
    box=$(shown_windows | awk -v main="$1" '$1 != main {print $1; exit}')
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || fail "no box came up after $2"
  xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
    xdotool windowfocus --sync "$box" key --clearmodifiers Return
  for _ in $(seq 100); do
    [[ $(shown_windows | wc -l) -eq 1 ]] && return
    sleep 0.1
  done
  fail "the box after $2 did not close"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
close_program() {
  click "$1" 685 12 # the close button BitBtn4
  for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$app" 2>/dev/null || fail "Skinwell.exe did not end when closed: $(shown_windows)"
  wineserver -w
}

start_program
window=$(main_window alone)
# The window's own face at the INSTALL button, then the box that says the installation completed.
click "$window" 565 439
answer_box "$window" INSTALL
cfg=$(cat "$aircraft/aircraft.cfg")
[[ "$cfg" == *$'[fltsim.1]\r\ntitle=ZVR Skylark 200 House colours\r\n'* && "$cfg" == *$'\r\n[General]\r\n'* ]] ||
  fail "the livery's section is not in aircraft.cfg after INSTALL: $cfg"
cmp -s "$aircraft/texture.House/skylark_t.bmp" "$package/texture.House/skylark_t.bmp" ||
  fail "the livery's texture is not in $aircraft/texture.House"
# The removal panel (the tab "Remove Liveries"), the product and its second livery, Remove.
click "$window" 592 131
sleep 1
# Each list as a keyboard user chooses in it: clicked (its list opens), Escape, then Down to the
# next entry. The product list starts with none chosen; the livery list on the first livery.
click "$window" 217 220 # cb3: the one product
xdotool key --clearmodifiers Escape Down
sleep 0.5
click "$window" 217 316 # cb4: the second livery
xdotool key --clearmodifiers Escape Down
sleep 0.5
click "$window" 537 419
answer_box "$window" Remove
[[ "$(snapshot "$aircraft")" == "$expected" ]] || fail "the removal did not give back the aircraft as it was:
$(diff <(echo "$expected") <(snapshot "$aircraft") || true)
aircraft.cfg: $(cat -A "$aircraft/aircraft.cfg")"
close_program "$window"

echo "== Skinwell.exe C:\\users\\...\\Downloads\\x.zip"
downloads_win="$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')\\Downloads"
downloads_unix=$(unix_path "$downloads_win")
mkdir -p "$downloads_unix" "$scratch/pack/Skylark_Alpha/texture.Alpha"
printf '[fltsim.xx]\r\ntitle=ZVR Skylark 200 Alpha\r\ntexture=Alpha\r\nui_variation=Alpha\r\nproductfolder=Skylark-200\r\n' \
  >"$scratch/pack/Skylark_Alpha/installerinfo.txt"
printf 'alpha texture' >"$scratch/pack/Skylark_Alpha/texture.Alpha/skylark_t.bmp"
(cd "$scratch/pack" && cmake -E tar cf "$downloads_unix/x.zip" --format=zip Skylark_Alpha)
# As "Open with" starts it: the class's command with the file, from some other folder.
(cd "$drive_c" && exec wine "$target" "$downloads_win\\x.zip") >"$scratch/skinwell.log" 2>&1 &
app=$!
pids+=("$app")
window=$(main_window)
answer_box "$window" "the bring-in" # what it brought in
if [[ ! -f "$program/downloads/Skylark_Alpha/installerinfo.txt" ]] ||
  ! cmp -s "$program/downloads/Skylark_Alpha/texture.Alpha/skylark_t.bmp" "$scratch/pack/Skylark_Alpha/texture.Alpha/skylark_t.bmp"; then
  fail "the zip's livery was not brought into downloads: $(ls "$program/downloads")"
fi
close_program "$window"

echo "== uninstall.exe /S keeps downloads with its packages"
run "$program/uninstall.exe" /S || fail "the silent uninstall failed: $(cat "$scratch/wine.log")"
left=$(cd "$program" && find . -mindepth 1 | LC_ALL=C sort)
[[ "$left" == "$(printf '%s\n' ./downloads ./downloads/Skylark_Alpha ./downloads/Skylark_Alpha/installerinfo.txt \
  ./downloads/Skylark_Alpha/texture.Alpha ./downloads/Skylark_Alpha/texture.Alpha/skylark_t.bmp ./downloads/Skylark_House \
  ./downloads/Skylark_House/installerinfo.txt ./downloads/Skylark_House/texture.House \
  ./downloads/Skylark_House/texture.House/skylark_t.bmp)" ]] ||
  fail "the uninstaller left more than downloads with the packages: $left"
[[ ! -e "$menu/Skinwell.lnk" && ! -e "$menu/Skinwell downloads folder.lnk" ]] || fail "the Start menu entries are left"
for key in "$uninstall" 'HKLM\Software\Classes\Applications\Skinwell.exe' "HKLM\\Software\\Classes\\$progid"; do
  ! reg_key_exists "$key" || fail "the uninstaller left $key"
done
! wine reg query 'HKLM\Software\Classes\.zip\OpenWithProgids' /v "$progid" >/dev/null 2>&1 ||
  fail "the uninstaller left $progid in .zip's OpenWithProgids"

echo "== setup.exe /S /D=<folder>, and its uninstaller"
# Through cmd, which hands the command line on as typed: /D= takes the rest of it, blanks
# included, unquoted (wine would quote an argument with a blank).
run cmd /c "$(winepath -w "$setup") /S /D=C:\Sim Tools\Skinwell" ||
  fail "the silent setup into C:\\Sim Tools\\Skinwell failed"
chosen="$drive_c/Sim Tools/Skinwell"
[[ "$(tr -d '\r' <"$drive_c/recorded-commands.txt")" == *'"C:\Sim Tools\Skinwell\downloads" /grant '* ]] ||
  fail "the setup into C:\\Sim Tools\\Skinwell did not grant the Users group that folder's downloads"
[[ "$(listing "$chosen")" == "$wanted" ]] || fail "the files installed into C:\\Sim Tools\\Skinwell are not the zip's"
[[ "$(reg_value "$uninstall" InstallLocation)" == 'C:\Sim Tools\Skinwell' ]] || fail "the uninstall entry does not name the chosen folder"
[[ "$(shortcut Skinwell target)" == 'C:\Sim Tools\Skinwell\Skinwell.exe' ]] || fail "the Start menu entry does not start the chosen folder's program"
run "$chosen/uninstall.exe" /S || fail "the silent uninstall from C:\\Sim Tools\\Skinwell failed"
[[ ! -e "$chosen" ]] || fail "the uninstaller left $(cd "$chosen" && find . -mindepth 1)"
! reg_key_exists "$uninstall" || fail "the uninstaller left the uninstall entry"

echo "WindowsSetupTest: passed"
