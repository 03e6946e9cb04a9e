# Settings every target of the project shares: the flavour, warnings, sanitizers.
if(ZV_FLAVOUR STREQUAL "os4")
  set(ZV_FLAVOUR_DEFINE ZV_FLAVOUR_OS4)
elseif(ZV_FLAVOUR STREQUAL "morphos")
  set(ZV_FLAVOUR_DEFINE ZV_FLAVOUR_MORPHOS)
else()
  message(FATAL_ERROR "ZV_FLAVOUR must be os4 or morphos, not '${ZV_FLAVOUR}'")
endif()

# The flavour is a header of the build (zv_flavour.h), included by the few
# files that differ between the flavours, not a definition on every command
# line: every other file compiles the same in both, so that a compiler cache
# gives the second flavour's build what the first compiled.
# tests/flavour_includes.sh checks that every user of the flavour includes it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/zv_flavour.h
  CONTENT "// The flavour this build is of (ZV_FLAVOUR).\n#pragma once\n#define ${ZV_FLAVOUR_DEFINE} 1\n")

add_library(zv_config INTERFACE)
target_include_directories(zv_config INTERFACE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(zv_config INTERFACE -Wall -Wextra -Wno-unused-parameter)
# CI's builds (the asan presets and fuzz/run) fail on any warning, so that
# none creeps in; the release preset leaves it off, so that a newer or older
# compiler's new warnings do not stop a newcomer's build.
option(ZV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(ZV_WARNINGS_AS_ERRORS)
  target_compile_options(zv_config INTERFACE -Werror)
endif()

if(ZV_SANITIZE)
  # float-cast-overflow is part of clang's "undefined" but not of GCC's: a
  # number out of an integer's range converted to it is caught by both.
  set(ZV_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_compile_options(zv_config INTERFACE ${ZV_SAN_FLAGS})
  target_link_options(zv_config INTERFACE ${ZV_SAN_FLAGS})
endif()
# ThreadSanitizer, for runs of the threaded tests (the tsan preset).
if(ZV_SANITIZE_THREAD)
  if(ZV_SANITIZE)
    message(FATAL_ERROR "ZV_SANITIZE_THREAD cannot be combined with ZV_SANITIZE")
  endif()
  set(ZV_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(zv_config INTERFACE ${ZV_TSAN_FLAGS})
  target_link_options(zv_config INTERFACE ${ZV_TSAN_FLAGS})
endif()

# One static library per subsystem folder, made of every source file in it
# but those of the sub-folders named after EXCLUDE.
function(zv_subsystem_library name dir)
  cmake_parse_arguments(_zv "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(_sub ${_zv_EXCLUDE})
    list(FILTER _srcs EXCLUDE REGEX "^${dir}/${_sub}/")
  endforeach()
  add_library(${name} STATIC ${_srcs})
  target_link_libraries(${name} PUBLIC zv_config)
endfunction()
