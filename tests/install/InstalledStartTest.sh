#!/usr/bin/env bash
# The installed Skinwell as a user meets it. The build folder is installed into a staging folder
# (DESTDIR) under a prefix of its own, both with blanks in their names; the installed files are
# exactly the program's, and the desktop entry and metadata validate. Then the command of the
# desktop entry starts the program on a virtual screen under a window manager, with HOME an empty
# folder (a blank in its name too) and XDG_DATA_HOME unset:
#   - the working folder appears with empty downloads, temp and images and the default thumbnail.jpg;
#   - the main window opens and no box before it; it is a normal window that the task bar lists,
#     of a fixed size, with a close box only, and the desktop entry's window class and icons;
#   - a second start leaves a package put into downloads and a changed thumbnail.jpg as they are;
#   - a start on a package without its descriptor does show an error box, and it is noticed; that
#     user's working folder lies in XDG_DATA_HOME, and the part of it that was missing is added;
#   - `skinwell pack.zip` brings the livery in; a second start while it runs, minimized or on
#     another desktop, brings that window to the front on the current desktop and ends with 0,
#     and a second `skinwell other.zip` hands its file to that window: one window, both packages
#     in downloads;
#   - the desktop entry's action opens the downloads folder with xdg-open.
# Usage: InstalledStartTest.sh <build folder> <desktop id> <art folder> <icon size>...
set -euo pipefail
shopt -s inherit_errexit
source "$(dirname -- "${BASH_SOURCE[0]}")/ProgramFiles.sh"

build=$1 id=$2 art=$3
shift 3
icon_sizes=("$@")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in Xvfb openbox xdotool xprop xwininfo desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

# Whether the process $1 (the program when not given) still runs; one that has ended stays a
# zombie until it is waited for, which kill -0 does not tell apart.
running() {
  local state
  state=$(sed 's/^.*) //' "/proc/${1:-$app}/stat" 2>/dev/null) || return 1
  [[ "$state" != Z* ]]
}

scratch=$(mktemp -d)
pids=()
app=""
cleanup() {
  local pid
  for pid in $app "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== installing into a staging folder"
stage="$scratch/stage dir"
prefix="/opt/sky well"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
root=$stage$prefix

installed=$(cd "$stage" && find . ! -type d | sort)
wanted=$(program_files "$id" "${icon_sizes[@]}" | while read -r file; do echo ".$prefix/$file"; done | sort)
[[ "$installed" == "$wanted" ]] ||
  fail "the installed files are not the program's own; diff (- wanted, + installed):
$(diff <(echo "$wanted") <(echo "$installed") || true)"
[[ -x "$root/bin/skinwell" && -x "$root/libexec/skinwell/Skinwell" ]] || fail "the command or the program is not executable"

# Each icon is a PNG picture of its size (the width and height stand at bytes 16 to 23).
for size in "${icon_sizes[@]}"; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]] || fail "$icon is not a PNG picture"
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
  [[ "$width $height" == "$size $size" ]] || fail "$icon is $width x $height pixels, not $size x $size"
done

echo "== validating the desktop entry, the metadata and the manual page"
desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
# Not even a note: only the pedantic hints, which the validator counts without showing them.
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli rejects $metainfo: $validation"
! grep -Eq '^[A-Z]: ' <<<"$validation" || fail "appstreamcli has notes on $metainfo: $validation"
# man finds the page under the installation's prefix and renders it without a warning.
page=$(MANPATH="$root/share/man" man -w skinwell 2>&1) || fail "man does not find the page skinwell: $page"
[[ "$page" == "$root/share/man/man1/skinwell.1.gz" ]] || fail "man finds $page, not the installed page"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.log") ||
  fail "man cannot render $page: $(cat "$scratch/man.log")"
[[ ! -s "$scratch/man.log" ]] || fail "man warns about $page: $(cat "$scratch/man.log")"
for section in NAME SYNOPSIS DESCRIPTION "WORKING FOLDER" "WINE PREFIXES" "FILES IT CHANGES" LOCKING ENVIRONMENT "EXIT STATUS"; do
  grep -q "^$section\$" <<<"$rendered" || fail "the manual page has no section $section"
done
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(entry Icon)" == "$id" ]] || fail "the desktop entry's Icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
exec_line=$(entry Exec | head -n 1)
[[ "$exec_line" == "skinwell %F" ]] || fail "the desktop entry starts '$exec_line', not the command skinwell with the files"
command=skinwell
[[ "$(entry MimeType)" == "application/zip;" ]] || fail "the desktop entry does not open zip files"
[[ "$(entry Actions)" == "downloads;" ]] || fail "the desktop entry has no action to open the downloads folder"
action=$(sed -n '/^\[Desktop Action downloads\]/,$p' "$desktop")
[[ "$(sed -n 's/^Name=//p' <<<"$action")" == "Open the downloads folder" &&
  "$(sed -n 's/^Exec=//p' <<<"$action")" == "skinwell --open-downloads" ]] ||
  fail "the action is not 'Open the downloads folder' with skinwell --open-downloads: $action"

echo "== a virtual screen with a window manager"
exec 3>"$scratch/display"
# -noreset: by default the server resets whenever its last client leaves, and a client that
# connects during that moment (openbox right after the xprop that waits for the screen) is refused.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 300); do
  [[ -s "$scratch/display" ]] && break
  running "${pids[0]}" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  sleep 0.1
done
[[ -s "$scratch/display" ]] || fail "Xvfb gave no display"
export DISPLAY=:$(head -n 1 "$scratch/display")
for _ in $(seq 300); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.1
done
xprop -root >/dev/null || fail "the virtual screen $DISPLAY does not answer: $(cat "$scratch/xvfb.log")"
# Its own empty home, so that it runs with the default configuration and theme of its package.
mkdir "$scratch/openbox home"
HOME="$scratch/openbox home" env -u XDG_CONFIG_HOME -u XDG_CONFIG_DIRS -u XDG_DATA_HOME -u XDG_DATA_DIRS \
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  running "${pids[1]}" || break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  fail "openbox did not start on $DISPLAY: $(cat "$scratch/openbox.log");" \
    "Xvfb $(running "${pids[0]}" && echo runs || echo "has ended"): $(cat "$scratch/xvfb.log")"

runtime=$scratch/runtime
mkdir -m 700 "$runtime"
# Under AddressSanitizer: libxkbcommon-x11 copies the keymap's names out of the X server's
# replies with strndup, which stops at the name's length; strict string checks would take the
# reply for a C string and read it to its end. The leak check at exit is left to the GUI tests:
# on a real X connection LeakSanitizer's tracer stops every thread of the program, and with the
# X and raster threads Qt has running there it crashes now and then ("Tracer caught signal 11",
# one run of this test in three here), which says nothing about the program.
sanitizer=()
[[ -n "${ASAN_OPTIONS:-}" ]] && sanitizer=(ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0:detect_leaks=0")

# The environment of a user whose home is $1, as a command prefix in env_cmd: none of this
# session's XDG folders, Wine prefix, Qt settings or desktop bus reach it.
user_env() {
  env_cmd=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_DATA_DIRS
    -u XDG_CONFIG_DIRS -u WINEPREFIX -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER
    -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_PLUGIN_PATH -u QT_SCALE_FACTOR
    -u QT_SCREEN_SCALE_FACTORS -u QT_FONT_DPI -u WAYLAND_DISPLAY -u DESKTOP_STARTUP_ID
    "${sanitizer[@]}" HOME="$1" XDG_RUNTIME_DIR="$runtime" PATH="$scratch/tools:$root/bin:$PATH")
}

# Runs a command as the user whose home is $1.
as_user() {
  user_env "$1"
  shift
  "${env_cmd[@]}" "$@"
}

# Starts the desktop entry's command as a user whose home is $1 (and XDG_DATA_HOME $2, when
# given), in the background; $start_args are the files it is given.
start_args=()
start() {
  local data_home=()
  [[ $# -gt 1 ]] && data_home=(XDG_DATA_HOME="$2")
  user_env "$1"
  "${env_cmd[@]}" "${data_home[@]}" "$command" "${start_args[@]}" >"$scratch/skinwell.log" 2>&1 &
  app=$!
}

# The program's windows that are on the screen, one "id width height title" line each.
shown_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    local info
    info=$(xwininfo -id "$window") || continue
    echo "$window $(sed -n 's/^ *Width: //p' <<<"$info") $(sed -n 's/^ *Height: //p' <<<"$info") $(xdotool getwindowname "$window")"
  done
}

# Waits for the first window of the program and prints what is shown then.
first_windows() {
  local shown=""
  for _ in $(seq 600); do
    shown=$(shown_windows)
    [[ -n "$shown" ]] && break
    running || fail "skinwell ended before it showed a window: $(cat "$scratch/skinwell.log")"
    sleep 0.1
  done
  [[ -n "$shown" ]] || fail "skinwell showed no window within a minute: $(cat "$scratch/skinwell.log")"
  echo "$shown"
}

# Waits until the main window is the one window on the screen and prints its id. The error box
# of a failing start step opens before the main window does, so a first window that is not the
# 700 x 500 main window fails the test.
main_window() {
  local shown
  shown=$(first_windows)
  [[ $(wc -l <<<"$shown") -eq 1 && "$shown" =~ ^([0-9]+)\ 700\ 500\ Skinwell$ ]] ||
    fail "skinwell showed other windows than its main window (a box at start?):
$shown"
  echo "${BASH_REMATCH[1]}"
}

# Waits for the program to end after it was told to close and checks that it ended well. A box
# still open keeps it from closing, and the test fails naming what is on the screen.
ended() {
  for _ in $(seq 600); do
    running || break
    sleep 0.1
  done
  if running; then
    fail "skinwell did not end within a minute of being closed; on the screen:
$(shown_windows)"
  fi
  local status=0
  wait "$app" || status=$?
  app=""
  [[ $status -eq 0 ]] || fail "skinwell ended with status $status: $(cat "$scratch/skinwell.log")"
}

home="$scratch/home of a user"
mkdir "$home"
work=$home/.local/share/skinwell

echo "== first start, in an empty home"
start "$home"
window=$(main_window)
for folder in downloads temp images; do
  [[ -d "$work/$folder" ]] || fail "the working folder has no $folder"
  [[ -z "$(ls -A "$work/$folder")" ]] || fail "$work/$folder is not empty"
done
cmp -s "$work/thumbnail.jpg" "$root/share/skinwell/thumbnail.jpg" || fail "thumbnail.jpg is not the default picture"
new_file_mode=$(printf '%o' $((0666 & ~0$(umask))))
[[ "$(stat -c %a "$work/thumbnail.jpg")" == "$new_file_mode" ]] ||
  fail "thumbnail.jpg has the mode $(stat -c %a "$work/thumbnail.jpg"), not $new_file_mode as a new file of the user's"
# Beside them, while it runs, the lock that keeps a second Skinwell out of this folder.
[[ $(ls -A "$work" | LC_ALL=C sort | tr '\n' ' ') == ".skinwell.lock downloads images temp thumbnail.jpg " ]] ||
  fail "the working folder holds more than it should: $(ls -A "$work")"

# What the window tells the window manager and the task bar.
props=$(xprop -len 100000000 -id "$window")
prop() { grep -E "^$1\(" <<<"$props" | head -n 1 | sed 's/^[^=:]*[=:] *//' || true; }
[[ "$(prop _NET_WM_WINDOW_TYPE)" == "_NET_WM_WINDOW_TYPE_NORMAL" ]] ||
  fail "the window's type is '$(prop _NET_WM_WINDOW_TYPE)', not a normal window"
for state in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
  ! grep -q "$state" <<<"$props" || fail "the window asks for $state"
done
! grep -q '^WM_TRANSIENT_FOR' <<<"$props" || fail "the window is transient for another one"
[[ "$(prop WM_CLASS)" == "\"Skinwell\", \"$(entry StartupWMClass)\"" ]] ||
  fail "the window class $(prop WM_CLASS) is not the desktop entry's StartupWMClass $(entry StartupWMClass)"
grep -q 'program specified minimum size: 700 by 500' <<<"$props" &&
  grep -q 'program specified maximum size: 700 by 500' <<<"$props" || fail "the window's size is not fixed at 700 x 500"
# Motif hints: flags, functions, decorations. Functions: close 0x20, minimize 0x08, maximize 0x10;
# decorations: minimize 0x20, maximize 0x40.
read -r _ functions decorations _ <<<"$(prop _MOTIF_WM_HINTS | tr -d ,)"
((functions & 0x20)) || fail "the window offers no close"
((!(functions & 0x18) && !(decorations & 0x60))) || fail "the window asks for a minimize or maximize box"
allowed=$(prop _NET_WM_ALLOWED_ACTIONS)
[[ "$allowed" == *_NET_WM_ACTION_CLOSE* ]] || fail "the window manager does not let the window close"
[[ "$allowed" != *_NET_WM_ACTION_RESIZE* && "$allowed" != *_NET_WM_ACTION_MAXIMIZE* ]] ||
  fail "the window manager lets the window be resized or maximized: $allowed"
for size in "${icon_sizes[@]}"; do
  grep -q "Icon ($size x $size)" <<<"$props" || fail "the window's icon has no $size x $size picture"
done

# Closed with the program's own close button (BitBtn4, top right of the client area).
xdotool mousemove --window "$window" 685 12 click 1
ended
[[ ! -e "$work/.skinwell.lock" ]] || fail "the program left its lock in the working folder when it ended"

echo "== second start, with a package in downloads and a picture of the user's own"
package=$work/downloads/Skylark_House
mkdir -p "$package/texture.House"
printf '[fltsim.xx]\r\ntitle=ZVR Skylark 200 House colours\r\ntexture=House\r\nui_variation=House colours 2008\r\nproductfolder=Skylark-200\r\n' \
  >"$package/installerinfo.txt"
printf 'not a real texture' >"$package/texture.House/skylark_t.bmp"
# Another valid JPEG, so that the package (which brings no picture) shows it without an error.
cp "$art/title.jpg" "$work/thumbnail.jpg"
echo "kept" >"$work/images/kept.jpg"
# What a download cut short by a kill leaves in temp: the start empties it, and changes nothing else.
echo "partial" >"$work/temp/pack.zip"
snapshot() { (cd "$work" && find . -printf '%y %m %s %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(snapshot | grep -v ' \./temp/pack\.zip$')
start "$home"
window=$(main_window)
# Closed with the close box on the caption bar that the window manager draws: the right-most
# button of the title bar, which lies above the client area's top right corner.
info=$(xwininfo -id "$window")
left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
read -r _ frame_right frame_top _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/^.*= //; s/,//g')"
((frame_top > 0)) || fail "the window has no caption bar"
xdotool mousemove $((left + 700 + frame_right - 10)) $((top - frame_top / 2)) click 1
ended
after=$(snapshot)
[[ ! -e "$work/temp/pack.zip" ]] || fail "the second start left an interrupted download's archive in temp"
[[ "$before" == "$after" ]] || fail "the second start changed the working folder:
$(diff <(echo "$before") <(echo "$after") || true)"

echo "== a start whose first package has no descriptor shows an error box, and it is noticed"
# This user has XDG_DATA_HOME set, and a working folder there already.
other="$scratch/home of another user"
other_data="$other/my data"
other_work=$other_data/skinwell
mkdir -p "$other_work/downloads/Broken/texture.Broken"
start "$other" "$other_data"
shown=$(first_windows)
(main_window >/dev/null 2>&1) && fail "the box at start went unnoticed: $shown"
box=${shown%% *}
xdotool windowactivate --sync "$box" key --clearmodifiers Return
window=$(main_window)
xdotool mousemove --window "$window" 685 12 click 1
ended
[[ -f "$other_work/thumbnail.jpg" && -d "$other_work/temp" && -d "$other_work/images" ]] ||
  fail "the working folder in XDG_DATA_HOME was not completed"
[[ -d "$other_work/downloads/Broken/texture.Broken" ]] || fail "the package that was there is gone"
[[ ! -e "$other/.local" ]] || fail "the working folder went to ~/.local/share although XDG_DATA_HOME is set"

echo "== skinwell pack.zip, then a second start while it runs"
mine="$scratch/my downloads"
mkdir -p "$mine/Skylark_Alpha/texture.Alpha" "$mine/wrapped/Skylark_Bravo_v1.1/texture.Bravo"
for name in Alpha Bravo; do
  folder=$mine/Skylark_$name
  [[ $name == Bravo ]] && folder=$mine/wrapped/Skylark_Bravo_v1.1
  printf '[fltsim.xx]\r\ntitle=ZVR Skylark 200 %s\r\ntexture=%s\r\nui_variation=%s\r\nproductfolder=Skylark-200\r\n' \
    "$name" "$name" "$name" >"$folder/installerinfo.txt"
  printf 'texture %s' "$name" >"$folder/texture.$name/skylark_t.bmp"
done
(cd "$mine" && zip -qr pack.zip Skylark_Alpha && cd wrapped && zip -qr ../other.zip Skylark_Bravo_v1.1)
third="$scratch/home of a third user"
mkdir "$third"
third_work=$third/.local/share/skinwell
# Named relative to the folder the command is started in, as a file manager or a shell does.
cd "$mine"
start_args=(pack.zip)
start "$third"
start_args=()
cd - >/dev/null

# The window and the message that lists what was brought in, above it.
wait_for_box() {
  local shown=""
  for _ in $(seq 600); do
    shown=$(shown_windows | grep -v ' 700 500 Skinwell$' || true)
    [[ -n "$shown" ]] && break
    running || fail "skinwell ended: $(cat "$scratch/skinwell.log")"
    sleep 0.1
  done
  [[ -n "$shown" ]] || fail "no box came up: $(shown_windows)"
  echo "${shown%% *}"
}
box=$(wait_for_box)
[[ -f "$third_work/downloads/Skylark_Alpha/installerinfo.txt" ]] || fail "pack.zip was not brought into downloads"
[[ -z "$(ls -A "$third_work/temp")" && ! -e "$third_work/.bringin" ]] || fail "the bring-in left files behind"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
window=""
for _ in $(seq 100); do
  window=$(shown_windows | sed -n 's/^\([0-9]*\) 700 500 Skinwell$/\1/p')
  [[ -n "$window" && $(shown_windows | wc -l) -eq 1 ]] && break
  sleep 0.1
done
[[ -n "$window" && $(shown_windows | wc -l) -eq 1 ]] || fail "the box did not close: $(shown_windows)"

# The window that is active, as the window manager names it.
active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/^.*# //; s/,.*//'; }
# A second start, in the foreground: it must end by itself, with status 0.
second_start() {
  local status=0
  as_user "$third" timeout 60 "$command" "$@" >"$scratch/second.log" 2>&1 || status=$?
  [[ $status -eq 0 ]] || fail "the second start ended with status $status: $(cat "$scratch/second.log")"
}
xdotool windowminimize --sync "$window"
second_start
for _ in $(seq 100); do
  [[ $(( $(active) )) -eq $window ]] && break
  sleep 0.1
done
[[ $(( $(active) )) -eq $window ]] || fail "the second start did not activate the window (active: $(active), window: $window)"
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is still minimized"

# On another desktop than the user's: it comes to the user's desktop, with the second file.
xdotool set_desktop 0
xdotool set_desktop_for_window "$window" 1
for _ in $(seq 50); do
  [[ "$(xprop -id "$window" _NET_WM_DESKTOP)" == *"= 1" ]] && break
  sleep 0.1
done
second_start "$mine/other.zip"
box=$(wait_for_box)
[[ "$(xprop -id "$window" _NET_WM_DESKTOP)" == *"= $(xdotool get_desktop)" ]] ||
  fail "the window was not brought to the current desktop: $(xprop -id "$window" _NET_WM_DESKTOP)"
[[ -f "$third_work/downloads/Skylark_Bravo_v1_1/installerinfo.txt" &&
  -f "$third_work/downloads/Skylark_Alpha/installerinfo.txt" ]] || fail "downloads does not hold both packages: $(ls "$third_work/downloads")"
[[ $(shown_windows | grep -c ' 700 500 Skinwell$') -eq 1 ]] || fail "there is more than one window: $(shown_windows)"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
xdotool mousemove --window "$window" 685 12 click 1
ended

echo "== the desktop entry's action opens the downloads folder"
mkdir -p "$scratch/tools"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/opened"\n' "$scratch" >"$scratch/tools/xdg-open"
chmod +x "$scratch/tools/xdg-open"
as_user "$third" $(sed -n 's/^Exec=//p' <<<"$action")
[[ "$(cat "$scratch/opened")" == "$third_work/downloads" ]] || fail "the action opened '$(cat "$scratch/opened")', not $third_work/downloads"
[[ "$(as_user "$third" "$command" --downloads-folder)" == "$third_work/downloads" ]] || fail "skinwell --downloads-folder does not name the downloads folder"

echo "== options: --help prints the usage, an unknown option is refused and starts nothing"
for option in --help -h; do
  usage=$(as_user "$third" timeout 20 "$command" "$option") || fail "skinwell $option ends with $?"
  [[ "$usage" == "Usage: skinwell [FILE...]"* && "$usage" == *--downloads-folder* && "$usage" == *--open-downloads* ]] ||
    fail "skinwell $option prints no usage: $usage"
done
# Each of these once went to the window as a file of that name ("Cannot open "--version"").
for args in "--version" "-x" "--help other.zip" "--downloads-folder --open-downloads"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  as_user "$third" timeout 20 "$command" $args >"$scratch/out" 2>"$scratch/err" || status=$?
  [[ $status -eq 2 && ! -s "$scratch/out" ]] || fail "skinwell $args ends with $status, not 2: $(cat "$scratch/out" "$scratch/err")"
  grep -q "^Usage: skinwell" "$scratch/err" || fail "skinwell $args writes no usage to the standard error: $(cat "$scratch/err")"
done
[[ $(shown_windows | grep -c ' 700 500 Skinwell$') -eq 0 ]] || fail "an option opened a window: $(shown_windows)"

echo "== during a download the window answers the window manager, and its close box stops the transfer"
# The vendor's catalogue comes from a proxy on 127.0.0.1 that drips the archive for a minute; FS9 is
# found in this user's ~/.wine (the fixture registry), so the download button goes ahead.
for tool in "${SKINWELL_DRIP_PROXY:-}" "${SKINWELL_WM_PING:-}"; do
  [[ -x "$tool" ]] || fail "the test's helpers are not built (SKINWELL_DRIP_PROXY, SKINWELL_WM_PING)"
done
proxy=$scratch/proxy
mkdir "$proxy"
"$SKINWELL_DRIP_PROXY" "$SKINWELL_VENDOR_URL" "$proxy" >"$scratch/proxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -s "$proxy/port" ]] && break
  sleep 0.1
done
[[ -s "$proxy/port" ]] || fail "the catalogue's proxy did not start: $(cat "$scratch/proxy.log")"
requested() { grep -qF "$1" "$proxy/requests" 2>/dev/null; }
fourth="$scratch/home of a fourth user"
fourth_work=$fourth/.local/share/skinwell
mkdir -p "$fourth/.wine"
cp "$SKINWELL_FIXTURES_DIR/system.reg" "$fourth/.wine/system.reg"
user_env "$fourth"
env -u no_proxy -u NO_PROXY -u all_proxy -u ALL_PROXY -u HTTP_PROXY http_proxy="http://127.0.0.1:$(cat "$proxy/port")" \
  "${env_cmd[@]}" "$command" >"$scratch/skinwell.log" 2>&1 &
app=$!
window=$(main_window)
# The catalogue's tab button, then, once both lists have come, the LOAD button on its panel.
xdotool mousemove --window "$window" 424 131 click 1
for _ in $(seq 100); do
  requested /skinwell/jet.txt && break
  sleep 0.1
done
requested /skinwell/jet.txt || fail "the catalogue's lists were not fetched: $(cat "$proxy/requests" 2>/dev/null)"
sleep 1
xdotool mousemove --window "$window" 557 435 click 1
for _ in $(seq 100); do
  requested /skinwell/archives/house.zip && break
  sleep 0.1
done
requested /skinwell/archives/house.zip || fail "the download did not start; on the screen: $(shown_windows)"
[[ $(shown_windows | wc -l) -eq 1 ]] || fail "a box came up instead of the download: $(shown_windows)"
"$SKINWELL_WM_PING" "$window" 15 1000 >"$scratch/pings.log" 2>&1 ||
  fail "the window did not answer every ping within a second during the download:
$(cat "$scratch/pings.log")"
echo "$(tail -n 1 "$scratch/pings.log") within a second"
[[ -n "$(ls -A "$fourth_work/temp")" ]] || fail "the download wrote nothing into temp"
# The caption bar's close box, as above; the transfer stops and the program ends within 2 seconds.
info=$(xwininfo -id "$window")
left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
read -r _ frame_right frame_top _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/^.*= //; s/,//g')"
xdotool mousemove $((left + 700 + frame_right - 10)) $((top - frame_top / 2)) click 1
for _ in $(seq 20); do
  running || break
  sleep 0.1
done
running && fail "skinwell did not end within 2 seconds of its close box during the download; on the screen:
$(shown_windows)"
ended
[[ -z "$(ls -A "$fourth_work/temp")" ]] || fail "the stopped download left files in temp: $(ls -A "$fourth_work/temp")"

echo "InstalledStartTest: passed"
