# Sourced by the installation's tests: the files an installation of Skinwell holds, relative to
# its prefix, one a line.
# Usage: program_files <desktop id> <icon size>...
program_files() {
  local id=$1 size
  shift
  printf '%s\n' bin/skinwell libexec/skinwell/Skinwell "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" share/skinwell/thumbnail.jpg share/man/man1/skinwell.1.gz
  for size in "$@"; do
    echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
  done
}
