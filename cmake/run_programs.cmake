# How the programs of a run are built to start quickly. A rotation starts
# kavrin once and the interpreter four times, and on a virtual machine each
# start of the C library costs about 0.4 ms, so start-up is where a run's
# time goes. With these pieces a rotation went from about 22 ms to about
# 12 ms; docs/architecture.md ("How the programs of a run start") tells
# the whole story, docs/benchmarks.md today's figures.
#
#   kavrin_run_program(TARGET [FULLY_STATIC])
#       Links zlib, libbz2, libdeflate and the C++ runtime into a program
#       every run starts; FULLY_STATIC the C library too, so that no
#       dynamic loader runs at its start (kvcmd /C rem: 1.4 -> 0.8 ms;
#       pkunzip -v of 200 members: 2.4 -> 1.3 ms). --gc-sections leaves out
#       what nothing calls (for kvcmd half its code: the C++ library's
#       streams and locales that std::filesystem brings), so that a start
#       touches fewer pages of the program (kvcmd /C rem: 42 -> 36 page
#       faults). kv_zlib, kv_bz2 and kv_deflate pick the static archive
#       or the shared library by the target's KAVRIN_RUN_PROGRAM property,
#       so one kv_archive links statically into kvcmd and dynamically into
#       kavrin-logo and the tests. -DKAVRIN_STATIC=OFF, and every sanitizer
#       build, links everything dynamically.
#       With lld (the default where ld.lld is found, -DKAVRIN_LLD=OFF not
#       set), the functions a rotation runs are laid out first and in the
#       order it runs them (cmake/rotation.order, made by
#       bench/function_order.sh): a start then maps a few windows of the
#       program instead of most of it (page faults a rotation 285 -> 249;
#       0.25 ms a rotation when the programs were read from disk, 0.15 ms
#       when copied into place). A name the file lists that a program lacks
#       is passed over, so a stale list costs speed, never the build.
#   kavrin_program_links(TARGET NAME...)
#       One executable under more names: symbolic links NAME -> TARGET
#       beside it, built and installed with it, and a target of each name
#       that builds it. kvcmd is pkzip and pkunzip too, picked by the name
#       it is started under, so that each tool command of a run starts one
#       program instead of two (kvcmd /C 'pkunzip -v ...' of 200 members:
#       2.07 -> 1.46 ms).
#   kavrin_open_when_needed(TARGET MODULE)
#       A library the target opens with dlopen at its first use instead of
#       linking it (dos/shared_library.h): the headers of the pkg-config
#       MODULE (LIBZIP or ALSA, found before this file is included) and its
#       soname as the definition KAVRIN_<MODULE>_SONAME, read with
#       objdump -p from the very file pkg-config names, so that it is the
#       one the headers came from.
#       libzip brings a cryptography library whose loading costs more than
#       listing a small archive; libasound is opened by kavrin-tone, which
#       only a run that plays a tone starts; and the static kvcmd and
#       kavrin could link neither.
#   kavrin_handover_program(PROGRAM FOR TOOL)
#       PROGRAM is what TOOL replaces itself with (execv) from its own
#       folder: built whenever TOOL is and installed beside it. No run
#       adds members, so pkzip -a hands over to pkzip-add, the one program
#       of the archive tools that opens libzip.

# --- Static linking, per program -------------------------------------------
find_package(BZip2 REQUIRED)
option(KAVRIN_STATIC "Link the programs of a run statically" ON)
if(KAVRIN_FUZZ)
  set(KAVRIN_STATIC OFF)
endif()
find_library(KAVRIN_ZLIB_ARCHIVE libz.a)
find_library(KAVRIN_BZ2_ARCHIVE libbz2.a)
find_library(KAVRIN_DEFLATE_ARCHIVE libdeflate.a)
if(KAVRIN_STATIC AND NOT (KAVRIN_ZLIB_ARCHIVE AND KAVRIN_BZ2_ARCHIVE AND KAVRIN_DEFLATE_ARCHIVE))
  message(FATAL_ERROR "needs libz.a, libbz2.a and libdeflate.a (zlib1g-dev, libbz2-dev, libdeflate-dev), or -DKAVRIN_STATIC=OFF")
endif()
find_program(KAVRIN_LD_LLD ld.lld)
if(KAVRIN_LD_LLD)
  option(KAVRIN_LLD "Link the programs of a run with lld, hot functions first" ON)
else()
  set(KAVRIN_LLD OFF)
endif()
set(KAVRIN_FUNCTION_ORDER ${CMAKE_CURRENT_LIST_DIR}/rotation.order)
if(KAVRIN_STATIC AND KAVRIN_LLD)
  # Each function in a section of its own, so that the linker can place it.
  add_compile_options(-ffunction-sections)
endif()
set(kavrin_static_head "$<BOOL:$<TARGET_PROPERTY:KAVRIN_RUN_PROGRAM>>")
add_library(kv_zlib INTERFACE)
target_link_libraries(kv_zlib INTERFACE
  "$<IF:${kavrin_static_head},${KAVRIN_ZLIB_ARCHIVE},PkgConfig::ZLIB>")
add_library(kv_deflate INTERFACE)
target_link_libraries(kv_deflate INTERFACE
  "$<IF:${kavrin_static_head},${KAVRIN_DEFLATE_ARCHIVE},PkgConfig::DEFLATE>")
add_library(kv_bz2 INTERFACE)
target_link_libraries(kv_bz2 INTERFACE
  "$<IF:${kavrin_static_head},${KAVRIN_BZ2_ARCHIVE},BZip2::BZip2>")

function(kavrin_run_program target)
  cmake_parse_arguments(R "FULLY_STATIC" "" "" ${ARGN})
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  if(KAVRIN_STATIC)
    set_target_properties(${target} PROPERTIES KAVRIN_RUN_PROGRAM ON)
    if(R_FULLY_STATIC)
      target_link_options(${target} PRIVATE -static)
    endif()
    if(KAVRIN_LLD AND EXISTS ${KAVRIN_FUNCTION_ORDER})
      target_link_options(${target} PRIVATE -fuse-ld=lld
        -Wl,--symbol-ordering-file=${KAVRIN_FUNCTION_ORDER} -Wl,--no-warn-symbol-ordering)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KAVRIN_FUNCTION_ORDER})
    endif()
  endif()
endfunction()

# --- One executable, several programs ---------------------------------------
function(kavrin_program_links target)
  foreach(name ${ARGN})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${target} $<TARGET_FILE_DIR:${target}>/${name})
    add_custom_target(${name})
    add_dependencies(${name} ${target})
    # A link stays a link when installed.
    install(PROGRAMS $<TARGET_FILE_DIR:${target}>/${name} DESTINATION ${KAVRIN_LIBEXEC_DIR})
  endforeach()
endfunction()

# --- Libraries opened only when needed ---------------------------------------
# Their sonames, in this order, also go to BUILD/opened-libraries for the
# Debian package, which must name them itself (debian/rules).
file(WRITE ${CMAKE_BINARY_DIR}/opened-libraries "")
foreach(module LIBZIP ALSA)
  list(GET ${module}_LINK_LIBRARIES 0 file)
  execute_process(COMMAND objdump -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^\n]+)" found "${dump}")
  if(failed OR NOT found)
    message(FATAL_ERROR "cannot find the soname of ${file}")
  endif()
  set(KAVRIN_${module}_SONAME ${CMAKE_MATCH_1})
  file(APPEND ${CMAKE_BINARY_DIR}/opened-libraries "${CMAKE_MATCH_1}\n")
endforeach()

function(kavrin_open_when_needed target module)
  if(NOT DEFINED KAVRIN_${module}_SONAME)
    message(FATAL_ERROR "kavrin_open_when_needed: ${module} is not among the libraries opened when needed")
  endif()
  target_include_directories(${target} PRIVATE ${${module}_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE KAVRIN_${module}_SONAME="${KAVRIN_${module}_SONAME}")
endfunction()

# --- Handing over to a program of its own ------------------------------------
function(kavrin_handover_program program)
  cmake_parse_arguments(H "" "FOR" "" ${ARGN})
  install(TARGETS ${program} RUNTIME DESTINATION ${KAVRIN_LIBEXEC_DIR})
  add_dependencies(${H_FOR} ${program})
endfunction()
