# Installs the DLLs that Windows programs and plugins load, found by walking their imports.
#
# Included by the installation (install(CODE)) with OBJDUMP (x86_64-w64-mingw32-objdump),
# SEARCH (folders), DESTINATION (a folder of the installation), FILES (programs and plugins
# installed there) and EXTRA (names of DLLs) set.
#
# Every DLL that one of FILES imports, directly or through another DLL, and the DLLs named in
# EXTRA (loaded with LoadLibrary, so in no import table) with theirs, is copied into DESTINATION
# when one of the SEARCH folders holds it. An import found in none of them is the system's own
# (kernel32.dll, user32.dll, ...) and stays where Windows has it.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25) # an installation script runs with the oldest policies
set(queue ${FILES})
set(copied "")
foreach(name ${EXTRA})
  set(found "")
  foreach(folder ${SEARCH})
    if(EXISTS "${folder}/${name}")
      set(found "${folder}/${name}")
      break()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${name} is in none of ${SEARCH}")
  endif()
  list(APPEND queue "${found}")
  file(INSTALL "${found}" DESTINATION "${DESTINATION}")
  string(TOLOWER "${name}" lower)
  list(APPEND copied "${lower}")
endforeach()

while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND ${OBJDUMP} -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lower)
    if(lower IN_LIST copied)
      continue()
    endif()
    list(APPEND copied "${lower}")
    set(found "")
    foreach(folder ${SEARCH})
      # The file system here matches names with letter case, Windows without.
      file(GLOB candidates "${folder}/*.dll")
      foreach(candidate ${candidates})
        get_filename_component(candidateName "${candidate}" NAME)
        string(TOLOWER "${candidateName}" candidateLower)
        if(candidateLower STREQUAL lower)
          set(found "${candidate}")
          break()
        endif()
      endforeach()
      if(found)
        file(INSTALL "${found}" DESTINATION "${DESTINATION}")
        list(APPEND queue "${found}")
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
cmake_policy(POP)
