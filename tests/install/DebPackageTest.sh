#!/usr/bin/env bash
# The Debian package that cpack -G DEB makes of the build folder: it installs the program, its
# command, the default picture, the desktop entry, the icons, the metadata and the manual page
# under /usr, with the copyright file, changelog and lintian overrides a Debian package has, and
# nothing else; it depends on the packages of the libraries the program uses, recommends only
# xdg-utils, and lintian finds neither an error nor a warning in it.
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
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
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
wanted=$( (program_files "$id" "${icon_sizes[@]}"
  printf '%s\n' share/doc/skinwell/copyright share/doc/skinwell/changelog.Debian.gz share/lintian/overrides/skinwell) |
  sed 's|^|./usr/|' | sort)
[[ "$files" == "$wanted" ]] || fail "the package's files are not the program's own; diff (- wanted, + packaged):
$(diff <(echo "$wanted") <(echo "$files") || true)"
for program in ./usr/bin/skinwell ./usr/libexec/skinwell/Skinwell; do
  grep -Eq "^-rwxr-xr-x .* $program\$" <<<"$listing" || fail "$program is not executable in the package"
done

[[ "$(dpkg-deb -f "$deb" Package)" == skinwell ]] || fail "the package is not named skinwell"
[[ "$(dpkg-deb -f "$deb" Section)" == utils ]] || fail "the package's section is $(dpkg-deb -f "$deb" Section), not utils"
# xdg-open opens the vendor's pages; nothing else is recommended (xdg-utils' own recommendations
# are its business).
[[ "$(dpkg-deb -f "$deb" Recommends)" == xdg-utils ]] ||
  fail "the package recommends '$(dpkg-deb -f "$deb" Recommends)', not xdg-utils alone"
[[ "$(dpkg-deb -f "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] || fail "the package is not for this machine"
depends=$(dpkg-deb -f "$deb" Depends)
# One name per entry, version constraints and alternatives cut off.
names=" $(tr ',' '\n' <<<"$depends" | sed 's/[(|].*//; s/ //g' | tr '\n' ' ') "
# libcurl and libzip are loaded by the program itself, so the package must name them; yaml-cpp is
# linked in from its static archive.
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libcurl4 libzip4 fonts-urw-base35; do
  [[ "$names" == *" $needed "* ]] || fail "the package does not depend on $needed: Depends: $depends"
done
echo "Depends: $depends"

# Debian's own checks: the copyright file and changelog, the manual page, the description, the
# binary's hardening. Informational tags are not a fault; any error or warning is.
echo "== lintian"
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" ||
  fail "lintian finds faults in the package: $(cat "$scratch/lintian.log" "$scratch/lintian.err")"
! grep -Eq '^[EW]: ' "$scratch/lintian.log" || fail "lintian finds faults in the package: $(cat "$scratch/lintian.log")"
cat "$scratch/lintian.log"
echo "DebPackageTest: passed"
