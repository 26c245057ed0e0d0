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

# The wx-free libraries: everything the engine and the tests without a display need.
set(SV_CORE_LIBS sv_platform sv_core sv_settings sv_songlist sv_engine sv_output sv_dsp
    sv_decoders sv_cd)
# The toolkit side: controls, windows, key events, app (the wx form of the widget-access
# layer is linked as objects, see sv_link_program).
set(SV_GUI_LIBS sv_ui_commands sv_ui_controls sv_ui_windows sv_ui_app sv_resources)

# sv_add_library(name sources...): a static library of one folder of src/.
function(sv_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

# sv_link_program(target HEADLESS|GUI): links every library of the program into
# target as one group, so the folders may call each other freely. HEADLESS takes the
# recording form of the widget-access layer (sv_test_screen of tests/support: unit
# tests and benchmarks), GUI the wx one (sv_ui_access_wx_objects of src/ui/access).
# Either form is an object library, so its functions are part of the program itself
# and every library's references to them are satisfied whatever the link order.
function(sv_link_program target kind)
  if(kind STREQUAL "GUI")
    set(libs ${SV_CORE_LIBS} ${SV_GUI_LIBS})
    set(screen sv_ui_access_wx_objects)
  else()
    set(libs ${SV_CORE_LIBS})
    set(screen sv_test_screen)
    if(NOT TARGET sv_test_screen)
      message(FATAL_ERROR "${target}: the headless screen (tests/support) is built only "
              "with SV_TESTS or SV_BENCH")
    endif()
  endif()
  list(JOIN libs "," joined)
  target_link_libraries(${target} PRIVATE ${screen} "$<LINK_GROUP:RESCAN,${joined}>")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
endfunction()
