# The libraries, lowest layer first, shared by the main build and the fuzz build so both make
# them alike. Each library puts only its own folders on its users' include path and links what
# its headers need PUBLIC, the rest PRIVATE, so a layer cannot include a header of one above it.
# The includer sets QUORVEL_ROOT to the checkout's top folder.

# quorvel_library(name DIRS dir... [OWN_DIRS dir...] [EXCLUDE file...] [PUBLIC lib...]
#                  [PRIVATE lib...]): a static library of the folders' sources (a folder may be
# missing or empty), or an interface library while they hold headers only. The headers of DIRS
# are its users'; those of OWN_DIRS only its own sources'.
function(quorvel_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;OWN_DIRS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  set(srcs)
  set(dirs)
  set(own_dirs)
  foreach(dir IN LISTS ARG_DIRS ARG_OWN_DIRS)
    if(IS_DIRECTORY ${QUORVEL_ROOT}/${dir})
      if(dir IN_LIST ARG_DIRS)
        list(APPEND dirs ${QUORVEL_ROOT}/${dir})
      else()
        list(APPEND own_dirs ${QUORVEL_ROOT}/${dir})
      endif()
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${QUORVEL_ROOT}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dirs} PRIVATE ${own_dirs})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# The platform layer the program ships: kernel calls and the display for every layer, and the
# dialog framework, whose headers only the editor and the hosts reach, through `framework`.
quorvel_library(platform DIRS platform/win32 platform/gdi OWN_DIRS platform/framework)
add_library(framework INTERFACE)
target_include_directories(framework INTERFACE ${QUORVEL_ROOT}/platform/framework)
target_link_libraries(framework INTERFACE platform)

# The engine: core services, the graphics library (with its span back end), the shape library.
quorvel_library(core DIRS core/fileio core/classio core/assert core/math PUBLIC platform)
quorvel_library(gfx DIRS core/gfx core/gfx/span PUBLIC core platform)
# The 2D copier's wide rows call memcpy or memset once a row: a loop that straddles two 64-byte
# lines of code is fetched in two pieces a row, a fifth slower on 64-pixel rows, and where it
# fell moved with every change linked before it. GCC's flag puts its loops on a line.
# The same holds for the span renderers' pixel loops: the loop that skips texel 0 ran at speeds
# half apart as the code before it in its member moved by 16 bytes at a time.
set_source_files_properties(${QUORVEL_ROOT}/core/gfx/span/copy2d.cpp
                            ${QUORVEL_ROOT}/core/gfx/span/render.cpp
                            ${QUORVEL_ROOT}/core/gfx/span/persp.cpp
                            PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-falign-loops=64>")
quorvel_library(vx DIRS core/vx PUBLIC gfx core)

# The editor.
quorvel_library(editor_lib DIRS editor EXCLUDE main.cpp PUBLIC framework PRIVATE vx)
