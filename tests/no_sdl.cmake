# Fails when SDL is in any of BINARIES (a ;-list): a library it needs (libSDL2 on ELF), or a
# symbol of SDL's, defined (a static SDL, as on Windows) or wanted. Which sources include SDL
# is layers.cmake's to check.
#
#   cmake -DNM=nm -DREADELF=readelf "-DBINARIES=a;b" -P no_sdl.cmake
set(found "")
foreach(binary IN LISTS BINARIES)
  if(READELF)
    execute_process(COMMAND ${READELF} -d ${binary} OUTPUT_VARIABLE dynamic ERROR_QUIET)
    string(REGEX MATCH "NEEDED[^\n]*libSDL2[^\n]*" needed "${dynamic}")
    if(needed)
      string(APPEND found "${binary}: ${needed}\n")
    endif()
  endif()
  execute_process(COMMAND ${NM} ${binary} OUTPUT_VARIABLE symbols RESULT_VARIABLE status
    ERROR_QUIET)
  if(NOT status EQUAL 0)  # a stripped ELF has only its dynamic symbols
    execute_process(COMMAND ${NM} -D ${binary} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${binary}")
  endif()
  string(REGEX MATCH "[ \t]_?SDL_[A-Za-z0-9_]+" symbol "${symbols}")
  if(symbol)
    string(STRIP "${symbol}" symbol)
    string(APPEND found "${binary}: symbol ${symbol}\n")
  endif()
endforeach()

if(found)
  message(FATAL_ERROR "SDL where it does not belong:\n${found}")
endif()
