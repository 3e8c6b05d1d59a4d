# Where the dependency recipes keep what they build: scripts/linux-deps (the
# static executable's HTTP stack) and scripts/windows-deps (the Windows
# libraries), each under ~/.cache/scrutor-service by default, and the one
# file of each that the build includes. Computed here because a preset
# cannot read $XDG_CACHE_HOME.

# sv_dependency_cache(<out> <name>): the cache directory of one recipe,
# $SV_LINUX_DEPS or $SV_WINDOWS_DEPS when set.
function(sv_dependency_cache out name)
  string(TOUPPER "SV_${name}_DEPS" variable)
  if(DEFINED ENV{${variable}} AND NOT "$ENV{${variable}}" STREQUAL "")
    set(dir "$ENV{${variable}}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(dir "$ENV{XDG_CACHE_HOME}/scrutor-service/${name}-deps")
  else()
    set(dir "$ENV{HOME}/.cache/scrutor-service/${name}-deps")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# sv_dependency_file(<out> <name> <triplet>): the file the build includes.
# Each recipe prints it as its last line (a file keyed by every version and
# option, so that checkouts with other recipes sharing the cache keep their
# own) and is asked at every configure: a cached path would go on naming
# what an older recipe built.
function(sv_dependency_file out name triplet)
  if(name STREQUAL "linux" OR name STREQUAL "windows")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${name}-deps ${triplet} OUTPUT_VARIABLE file
                    RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ".*\n" "" file "${file}")
    if(NOT result EQUAL 0 OR NOT EXISTS "${file}")
      message(FATAL_ERROR "scripts/${name}-deps ${triplet} failed (scripts/bootstrap installs what it needs)")
    endif()
    set(${out} "${file}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "no dependency recipe ${name}")
  endif()
endfunction()
