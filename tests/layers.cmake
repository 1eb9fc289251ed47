# Which files may include which of the project's headers, checked on the sources:
#   cmake -DSOURCE_DIR=<the tree> -P layers.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# The files `covered` (globs under SOURCE_DIR) but not `exempt` include no header whose path
# (quoted or in angle brackets) matches `refused`, for the reason `why`.
function(refuse covered exempt refused why)
  set(files)
  foreach(pattern IN LISTS covered)
    file(GLOB matched RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${pattern}")
    list(APPEND files ${matched})
  endforeach()
  set(found ${failures})
  if(NOT files)
    message(SEND_ERROR "no files for \"${why}\": is SOURCE_DIR the source tree?")
    math(EXPR found "${found} + 1")
  endif()
  foreach(file IN LISTS files)
    if(file IN_LIST exempt)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header
        "${line}")
      if(header MATCHES "${refused}")
        message(SEND_ERROR "${file} includes ${header}: ${why}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
  set(failures ${found} PARENT_SCOPE)
endfunction()

refuse("app/*.cpp;app/*.h;camera/*;scene/*" "app/main.cpp" "^platform/(soft|sdl|headless|fake)/"
  "the program's logic sees only the platform's interfaces; main puts the pieces together")
refuse("platform/*.h" "" "^platform/[a-z]+/" "the interfaces name no implementation")
refuse("platform/sdl/*;platform/headless/*" ""
  "^platform/soft/(soft_device|soft_d3dx|soft_graphics|render_queue|rasterizer|span_shaders)\\.h$"
  "a window system is given its device and makes none")
refuse("platform/headless/*" "" "^platform/(soft|sdl)/"
  "the headless system is scripted input, a clock and silent sound")
refuse("app/*;camera/*;scene/*;platform/*.h;platform/*.cpp;platform/media/*;platform/soft/*;platform/headless/*;platform/fake/*;tools/*"
  "app/main.cpp" "^(SDL|platform/sdl/)" "only the SDL platform and main use SDL")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) across the layers")
endif()
