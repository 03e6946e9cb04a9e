# Settings every target of the project shares: the flavour, warnings, sanitizers.
if(ZV_FLAVOUR STREQUAL "os4")
  set(ZV_FLAVOUR_DEFINE ZV_FLAVOUR_OS4=1)
elseif(ZV_FLAVOUR STREQUAL "morphos")
  set(ZV_FLAVOUR_DEFINE ZV_FLAVOUR_MORPHOS=1)
else()
  message(FATAL_ERROR "ZV_FLAVOUR must be os4 or morphos, not '${ZV_FLAVOUR}'")
endif()

add_library(zv_config INTERFACE)
target_compile_definitions(zv_config INTERFACE ${ZV_FLAVOUR_DEFINE})
target_include_directories(zv_config INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(zv_config INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(ZV_SANITIZE)
  set(ZV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(zv_config INTERFACE ${ZV_SAN_FLAGS})
  target_link_options(zv_config INTERFACE ${ZV_SAN_FLAGS})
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
