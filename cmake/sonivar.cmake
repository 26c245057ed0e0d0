# Shared build settings and helpers of the Sonivar tree.

if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|aarch64|arm64")
  message(FATAL_ERROR "Sonivar builds for 64-bit little-endian targets only")
endif()

set(SV_WARNINGS -Wall -Wextra)
set(SV_SAN_FLAGS "")
if(SV_FUZZ)
  # Everything carries libFuzzer's coverage hooks; only the fuzz programs link its main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SV_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(SV_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
elseif(SV_SANITIZE)
  set(SV_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(SV_TSAN)
  set(SV_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
add_compile_options(${SV_WARNINGS} ${SV_SAN_FLAGS})
add_link_options(${SV_SAN_FLAGS})

# sv_add_library(name [OBJECT] sources...): the library of one folder of src/: static, or
# with OBJECT an object library, for the libraries of src/ui that implement functions of
# the widget-access layer (src/screen/widget_access.h) that the libraries below call:
# sv_link_program links those straight into each program, so the calls are satisfied
# whatever the order of the libraries on the link line.
function(sv_add_library name)
  set(kind STATIC)
  set(sources ${ARGN})
  if(sources AND "${ARGV1}" STREQUAL "OBJECT")
    set(kind OBJECT)
    list(REMOVE_AT sources 0)
  endif()
  add_library(${name} ${kind} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

# sv_link_program(target HEADLESS|GUI): links the program's libraries into target. Each
# library links the ones below it (README, Layout), so the top one brings the rest in
# order. HEADLESS takes the recording form of the widget-access layer (sv_test_screen of
# tests/support: unit tests and benchmarks) on top of the engine; GUI the wx form: the
# object libraries of src/ui that implement the access functions (access, app, windows),
# whose code is part of the program itself, so every library's calls into them are
# satisfied whatever the link order.
function(sv_link_program target kind)
  if(kind STREQUAL "GUI")
    target_link_libraries(${target} PRIVATE sv_ui_access_wx_objects sv_ui_app sv_ui_windows)
  else()
    if(NOT TARGET sv_test_screen)
      message(FATAL_ERROR "${target}: the headless screen (tests/support) is built only "
              "with SV_TESTS or SV_BENCH")
    endif()
    target_link_libraries(${target} PRIVATE sv_test_screen sv_engine)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
endfunction()
