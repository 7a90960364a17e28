#!/usr/bin/env bash
# The Debian package that cpack -G DEB makes of the build folder: it installs the program, its
# command, the default picture, the desktop entry, the icons and the metadata under /usr and
# nothing else, and depends on the packages of the libraries the program uses.
# Usage: DebPackageTest.sh <build folder> <desktop id> <icon size>...
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/ProgramFiles.sh"

build=$1 id=$2
shift 2
icon_sizes=("$@")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The package and cpack's own staging go to the scratch folder, not into the build folder.
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  fail "cpack did not make the package: $(cat "$scratch/cpack.log")"
packages=("$scratch"/*.deb)
[[ ${#packages[@]} -eq 1 && -f "${packages[0]}" ]] || fail "cpack made no single .deb: $(ls "$scratch")"
deb=${packages[0]}

# dpkg-deb -c lists like tar -tv: the mode comes first and the name last.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing" | sort)
wanted=$(program_files "$id" "${icon_sizes[@]}" | sed 's|^|./usr/|' | sort)
[[ "$files" == "$wanted" ]] || fail "the package's files are not the program's own; diff (- wanted, + packaged):
$(diff <(echo "$wanted") <(echo "$files") || true)"
for program in ./usr/bin/skinwell ./usr/libexec/skinwell/Skinwell; do
  grep -Eq "^-rwxr-xr-x .* $program\$" <<<"$listing" || fail "$program is not executable in the package"
done

[[ "$(dpkg-deb -f "$deb" Package)" == skinwell ]] || fail "the package is not named skinwell"
[[ "$(dpkg-deb -f "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] || fail "the package is not for this machine"
depends=$(dpkg-deb -f "$deb" Depends)
# One name per entry, version constraints and alternatives cut off.
names=" $(tr ',' '\n' <<<"$depends" | sed 's/[(|].*//; s/ //g' | tr '\n' ' ') "
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libcurl4 libzip4 libyaml-cpp0.7 fonts-urw-base35; do
  [[ "$names" == *" $needed "* ]] || fail "the package does not depend on $needed: Depends: $depends"
done
echo "Depends: $depends"
echo "DebPackageTest: passed"
