#!/usr/bin/env bash
# The Windows benchmarks, one command:
#
#   bench/windows/run.sh [--no-build] [--runs N]
#
# builds the Windows program, its setup and the benchmarks into build-windows/ (as
# scripts/windows-build does, with the benchmarks on; JOBS sets the build's jobs), then in one
# fresh Wine prefix with one Wine server kept running and a virtual X server (Xvfb, Qt's windows
# platform through Wine's X11 driver) prints:
#   1. process start to first paint: Skinwell (main.cpp with the paint probe, beside the DLLs of
#      the Windows zip) against a bare Qt 700 x 500 window, and the installed program after
#      `setup.exe /S` started from the Start menu entry's target: the same probe copied beside
#      the installed Skinwell.exe, and the installed Skinwell.exe itself timed to its window shown;
#      FS9 registered in the prefix's registry and two packages in each downloads folder;
#   2. InstallPackage of 1,000 textures of 4 KB against `cmd /c xcopy /e /i` of the same folder
#      (and against xcopy plus FlushFileBuffers of the copies, and `cmd /c rem` alone), then what
#      the single file calls of an install cost under Wine, per call and per 1,000 files; with
#      build/bench/InstallBench present (the Linux build with -DSKINWELL_BENCH=ON), the Linux
#      build's own ratio to `cp -r` + `sync -f` too;
#   3. the size of Skinwell-<version>-setup.exe and of the installed program.
# Tools: wine, wineserver, Xvfb, unzip, python3 (scripts/deps installs them).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/../.."
root=$PWD

build=1 runs=30 installRuns=15
while [[ $# -gt 0 ]]; do
  case "$1" in
    --no-build) build=0; shift ;;
    --runs) runs=$2; shift 2 ;;
    --install-runs) installRuns=$2; shift 2 ;;
    *) echo "usage: bench/windows/run.sh [--no-build] [--runs N] [--install-runs N]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-$(nproc)}

if [[ $build == 1 ]]; then
  echo "== building (build-windows)"
  sdk=$(bash scripts/windows-sdk | tail -n 1)
  export SKINWELL_WINDOWS_SDK=$sdk
  cmake -S . -B build-windows/host -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSKINWELL_TESTS=OFF -DSKINWELL_BENCH=OFF >/dev/null
  cmake --build build-windows/host -j "$jobs" --target SkinwellArt >/dev/null
  cmake --preset windows -DSKINWELL_WINDOWS_SDK="$sdk" -DSKINWELL_BENCH=ON \
    -DSKINWELL_HOST_ART="$PWD/build-windows/host/src/app/SkinwellArt" >/dev/null
  cmake --build build-windows -j "$jobs" --target skinwell_windows_packages \
    StartupWinBench StartupBareWindow StartupSkinwellWindow InstallWinBench >/dev/null
fi
setup=$(ls build-windows/Skinwell-*-setup.exe | head -n 1)
zip=$(ls build-windows/Skinwell-*-win64.zip | head -n 1)
benchBin=build-windows/bench/windows
for program in StartupWinBench StartupBareWindow StartupSkinwellWindow InstallWinBench; do
  [[ -f $benchBin/$program.exe ]] || { echo "no $benchBin/$program.exe (run without --no-build)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/skinwell-winbench.XXXXXX")
xvfb=
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A prefix and a home of the run's own (Wine links the user's folders into the home); no
# debugger on a crash, no Mono or Gecko boxes, no desktop entries for the setup's shortcuts.
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all HOME=$scratch/home
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset WINEPATH DISPLAY
mkdir "$HOME" "$WINEPREFIX"
# The X server first: the prefix's desktop, made as it boots, draws on the display it finds then.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 300); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
[[ -s "$scratch/display" ]] || { echo "Xvfb gave no display: $(cat "$scratch/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")
echo "== a fresh Wine prefix, one Wine server for the run"
wineserver -p
wineboot -i >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Microsoft Games\Flight Simulator\9.0' /v 'exe path' /d 'C:\FS9' /f /reg:32 \
  >/dev/null 2>&1
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/FS9/Aircraft"

# Two packages in a downloads folder, the first shown at start with its picture.
packages() {
  local letter package
  for letter in A B; do
    package="$1/ZVR_Package_$letter"
    mkdir -p "$package/texture.$letter"
    printf '[fltsim.xx]\r\ntitle=Example %s\r\ntexture=%s\r\nui_variation=Example %s scheme\r\nproductfolder=Example-Jet\r\ndescription=Example %s livery\r\n' \
      "$letter" "$letter" "$letter" "$letter" >"$package/installerinfo.txt"
    printf 'fuselage %s' "$letter" >"$package/texture.$letter/fuselage.bmp"
    cp "$2" "$package/texture.$letter/thumbnail.jpg"
  done
}

# The program as the Windows zip unpacks it, with the two paint-probe programs beside it (the
# same DLLs and plugins for both) and the drivers, which need its MinGW and libzip DLLs.
mkdir "$drive_c/Bench"
unzip -q "$zip" -d "$drive_c/Bench"
folder=$drive_c/Bench/Skinwell
cp "$benchBin"/*.exe "$folder/"
packages "$folder/downloads" "$folder/thumbnail.jpg"

echo "== setup.exe /S"
# (wine waits for the setup; the server, kept running, cannot be waited for with wineserver -w)
wine "$setup" /S >/dev/null 2>&1
program="$drive_c/Program Files/Skinwell"
[[ -f $program/Skinwell.exe ]] || { echo "the setup installed no Skinwell.exe" >&2; exit 1; }
setupBytes=$(stat -c %s "$setup")
installedBytes=$(du -sb "$program" | cut -f1)
installedFiles=$(find "$program" -type f | wc -l)
estimated=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skinwell' /v EstimatedSize 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_DWORD *//p')
# The Start menu entry's target and working folder, as Windows starts it.
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Skinwell.lnk"
target=$(python3 tests/install/ReadShortcut.py "$shortcut" | sed -n 's/^target=//p')
workdir=$(python3 tests/install/ReadShortcut.py "$shortcut" | sed -n 's/^workdir=//p')
[[ "${target,,}" == "${workdir,,}\\skinwell.exe" ]] ||
  echo "note: the Start menu entry starts $target in $workdir, not in the program's folder"
cp "$benchBin/StartupSkinwellWindow.exe" "$program/"
packages "$program/downloads" "$program/thumbnail.jpg"

bench='C:\Bench\Skinwell'
echo
echo "== 1. start to first paint"
wine "$folder/StartupWinBench.exe" --runs "$runs" \
  --paint "bare Qt window=$bench\\StartupBareWindow.exe" \
  --paint "Skinwell=$bench\\StartupSkinwellWindow.exe" \
  --paint "installed Skinwell (probe)=${target%\\*}\\StartupSkinwellWindow.exe" \
  --shown "installed Skinwell.exe=$target" 2>&1 | tr -d '\r'

echo
echo "== 2. install of 1,000 x 4 KB"
wine "$folder/InstallWinBench.exe" --runs "$installRuns" 2>&1 | tr -d '\r'
if [[ -x build/bench/InstallBench ]]; then
  echo "-- the Linux build (build/bench/InstallBench), same machine, same file system:"
  build/bench/InstallBench --benchmark_filter='CpAndSync/1000/' 2>/dev/null | grep -F 'InstallPackage / cp -r + sync -f'
fi

echo
echo "== 3. sizes"
printf '%-44s %12s bytes (%.1f MB)\n' "$(basename "$setup")" "$setupBytes" "$(awk "BEGIN { print $setupBytes / 1e6 }")"
printf '%-44s %12s bytes (%.1f MB) in %s files\n' "installed (C:\\Program Files\\Skinwell)" "$installedBytes" \
  "$(awk "BEGIN { print $installedBytes / 1e6 }")" "$installedFiles"
[[ -n $estimated ]] && printf '%-44s %12d KB\n' "its uninstall entry's EstimatedSize" "$estimated"
exit 0
