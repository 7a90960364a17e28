# Makes the Windows packages from the build: Skinwell-<version>-win64.zip and
# Skinwell-<version>-setup.exe.
#
#   cmake -DBUILD=<build folder> -DSTAGE=<folder> -DOUTPUT=<folder> -DVERSION=<x.y>
#         -DFILE_VERSION=<x.y.z.w> -DPUBLISHER=<name> -DCOPYRIGHT=<text> -DICON=<Skinwell.ico>
#         -DMAKENSIS=<makensis> -DSCRIPT=<Skinwell.nsi> -P Packages.cmake
#
# The build is installed (stripped) into STAGE/Skinwell; the zip holds that folder as it is, the
# installer its contents, and the uninstaller's list of files to remove is written from it.
cmake_minimum_required(VERSION 3.25)

set(program "${STAGE}/Skinwell")
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${program}" --strip
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The uninstaller's Delete lines: every installed file, then its folders, deepest first. The
# working folders (downloads, temp, images) are the uninstaller's own business.
file(GLOB_RECURSE files RELATIVE "${program}" LIST_DIRECTORIES true "${program}/*")
list(SORT files)
set(deletes "")
set(folders "")
foreach(file ${files})
  string(REPLACE "/" "\\" windowsName "${file}")
  if(IS_DIRECTORY "${program}/${file}")
    if(NOT file MATCHES "^(downloads|temp|images)(/|$)")
      list(PREPEND folders "  RMDir \"$INSTDIR\\${windowsName}\"\n")
    endif()
  else()
    string(APPEND deletes "  Delete \"$INSTDIR\\${windowsName}\"\n")
  endif()
endforeach()
string(REPLACE ";" "" folders "${folders}")
file(WRITE "${STAGE}/files.nsh" "; The files the installer installs, written by Packages.cmake.\n${deletes}${folders}")

set(zip "${OUTPUT}/Skinwell-${VERSION}-win64.zip")
file(REMOVE "${zip}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip Skinwell
  WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)

set(setup "${OUTPUT}/Skinwell-${VERSION}-setup.exe")
file(REMOVE "${setup}")
execute_process(COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8
  "-DVERSION=${VERSION}" "-DFILE_VERSION=${FILE_VERSION}" "-DPUBLISHER=${PUBLISHER}"
  "-DCOPYRIGHT=${COPYRIGHT}" "-DSTAGE=${program}" "-DFILES=${STAGE}/files.nsh" "-DICON=${ICON}"
  "-DOUTFILE=${setup}" "${SCRIPT}"
  COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${zip} and ${setup}")
