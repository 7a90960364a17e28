# Keeps the sources of the system being built for: on Windows the files ending in "Win.cpp" and
# none ending in "Unix.cpp", elsewhere the other way round.
function(SkinwellPlatformSources listVariable)
  set(sources ${${listVariable}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "Unix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "Win\\.cpp$")
  endif()
  set(${listVariable} ${sources} PARENT_SCOPE)
endfunction()
