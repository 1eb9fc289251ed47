# The walk-through in a web browser (scripts/web): the same program on SDL's Emscripten
# backends, drawn by the software device into the page's canvas. Included from the top
# CMakeLists.txt when emcmake configures it; the libraries it builds on are defined there.

# The media files, made by the generator built for this machine: emscripten's own runner for
# build-time programs wants a node option that Debian's node lacks.
find_program(WALKTHROUGH_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(make_media ${CMAKE_BINARY_DIR}/tools/make-media)
add_custom_command(OUTPUT ${make_media}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tools
  COMMAND ${WALKTHROUGH_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Wpedantic -I${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tools/make_media.cpp ${CMAKE_SOURCE_DIR}/platform/system_paths.cpp
    ${CMAKE_SOURCE_DIR}/platform/program_start.cpp ${CMAKE_SOURCE_DIR}/platform/system_start.cpp
    -o ${make_media}
  DEPENDS tools/make_media.cpp platform/system_paths.cpp platform/program_start.cpp
    platform/system_start.cpp platform/paths.h platform/program_start.h
    platform/media/little_endian.h
  COMMENT "Building the media generator for this machine")
set(media_dir ${CMAKE_BINARY_DIR}/media)
list(TRANSFORM WALKTHROUGH_MEDIA PREPEND ${media_dir}/ OUTPUT_VARIABLE web_media_files)
add_custom_command(OUTPUT ${web_media_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${media_dir}
  COMMAND ${make_media} ${media_dir}
  DEPENDS ${make_media}
  COMMENT "Generating the media files")
add_custom_target(media ALL DEPENDS ${web_media_files})

# The SDL platform without X11: a page has no X window to watch and gets no signals.
add_library(walkthrough_sdl STATIC ${WALKTHROUGH_SDL_SOURCES})
target_link_libraries(walkthrough_sdl PUBLIC walkthrough_capture walkthrough_media walkthrough_sdl2)

add_executable(walkthrough app/main.cpp)
target_link_libraries(walkthrough PRIVATE walkthrough_logic walkthrough_options walkthrough_sdl
  walkthrough_soft)
add_dependencies(walkthrough media)
# SDL calls these from its JavaScript without declaring them. Through a file, since Ninja
# mangles the '$' of their names on a command line.
file(WRITE ${CMAKE_BINARY_DIR}/library-functions.json
  [=[["$autoResumeAudioContext", "$dynCall"]]=])
# emcc's JavaScript passes need Debian's node modules (acorn), where a node from elsewhere
# does not look.
set(web_link_launcher
  "${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:/usr/share/nodejs --")
set_property(TARGET walkthrough PROPERTY RULE_LAUNCH_LINK ${web_link_launcher})
set(page ${CMAKE_SOURCE_DIR}/web/walkthrough.html)
set_target_properties(walkthrough PROPERTIES SUFFIX .html LINK_DEPENDS "${page};${web_media_files}")
target_link_options(walkthrough PRIVATE
  # SDL gives the browser its turn at each present and each wait for events, so the program's
  # own loop runs unchanged.
  -sASYNCIFY
  -sALLOW_MEMORY_GROWTH=1
  # Ending the walk ends the runtime, so the page hears of it (Module.onExit).
  -sEXIT_RUNTIME=1
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-functions.json"
  "SHELL:--shell-file ${page}"
  # Debian's HTML minifier fails on the page at -O2 and above.
  -sMINIFY_HTML=0
  # The media at the root, where SDL_GetBasePath says the program lives.
  "SHELL:--preload-file ${media_dir}@/")

# Under node, not in the page, and built only when asked for: the rasterizer's tests, so that
# the span shaders the page runs are held to the scalar reference as on the desktop, and the
# frame benchmark. They read the build tree's files through node's own file system, and
# compile the module at once: emscripten 3.1.6 would fetch it by its path with the fetch that
# node has had since 18, which takes only URLs.
set(web_node_options -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set(web_gtest /usr/src/googletest/googletest)
add_library(web_gtest STATIC EXCLUDE_FROM_ALL ${web_gtest}/src/gtest-all.cc
  ${web_gtest}/src/gtest_main.cc)
target_include_directories(web_gtest SYSTEM PUBLIC ${web_gtest}/include PRIVATE ${web_gtest})
# GoogleTest's own code is not held to the project's warnings.
target_compile_options(web_gtest PRIVATE -w)
add_executable(web-rasterizer-tests EXCLUDE_FROM_ALL tests/soft/rasterizer_test.cpp)
target_link_libraries(web-rasterizer-tests PRIVATE walkthrough_soft web_gtest)

# The benchmark's harness.
add_library(walkthrough_headless STATIC EXCLUDE_FROM_ALL platform/headless/headless_system.cpp)
target_link_libraries(walkthrough_headless PUBLIC walkthrough_media)
add_library(walkthrough_harness STATIC EXCLUDE_FROM_ALL tools/harness.cpp tools/room_grid.cpp)
target_link_libraries(walkthrough_harness PUBLIC walkthrough_logic walkthrough_headless
  walkthrough_capture)
add_executable(frame-bench EXCLUDE_FROM_ALL bench/frame_bench.cpp)
target_link_libraries(frame-bench PRIVATE walkthrough_harness)
add_dependencies(frame-bench media)

foreach(tool web-rasterizer-tests frame-bench)
  target_link_options(${tool} PRIVATE ${web_node_options})
  set_property(TARGET ${tool} PROPERTY RULE_LAUNCH_LINK ${web_link_launcher})
endforeach()
