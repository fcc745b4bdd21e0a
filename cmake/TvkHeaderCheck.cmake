# The header check: every header compiles alone, and twice in a row (unity batches could otherwise
# hide an include that a header needs, or a missing "#pragma once"). Each header gets a generated
# file that includes it twice, compiled on its own: no unity batch, no optimisation, only the parse
# counts.
#
# Most of such a parse is the library headers the header reaches (the C++ standard library's,
# GoogleTest's, Bullet's, Lua's). The costly ones are precompiled, but only ever those the header
# itself reaches, through its own includes and those of the project's headers it includes: a
# header that forgets one still fails as before. The sets the headers reach are read from their
# #include lines here; each set that several headers reach exactly becomes one precompiled header,
# and a header takes the largest of them that holds nothing it does not reach itself (the rest it
# parses as before). The sets are read when CMake runs, so CMake runs again whenever a checked
# header changes.

# The library headers worth precompiling: those whose parse takes a good part of a second or more.
# The others (<cstdint>, <utility>, ...) load from a precompiled header in about the time they
# parse, and would only split the sets.
set(TVK_HEADER_CHECK_PRECOMPILED algorithm array atomic bitset chrono cmath condition_variable deque
    filesystem fstream functional iterator map memory mutex optional queue random regex set span
    sstream string string_view thread unordered_map unordered_set vector
    gtest/gtest.h btBulletDynamicsCommon.h lua.hpp)

# Reads `header`'s includes: the library headers worth precompiling it names into <prefix>_std and the
# project headers it names (resolved as the compiler would: beside it, then along `search_dirs`)
# into <prefix>_local.
function(tvk_header_includes header search_dirs prefix)
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(here ${header} DIRECTORY)
  set(std)
  set(local)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 kind)
    list(GET parts 1 name)
    if(kind STREQUAL "<" AND name IN_LIST TVK_HEADER_CHECK_PRECOMPILED)
      list(APPEND std ${name})
      continue()
    endif()
    set(dirs ${search_dirs})
    if(kind STREQUAL "\"")
      set(dirs ${here} ${search_dirs})
    endif()
    foreach(dir ${dirs})
      if(EXISTS ${dir}/${name})
        get_filename_component(found ${dir}/${name} REALPATH)
        list(APPEND local ${found})
        break()
      endif()
    endforeach()
  endforeach()
  set(${prefix}_std ${std} PARENT_SCOPE)
  set(${prefix}_local ${local} PARENT_SCOPE)
endfunction()

# The library headers worth precompiling that `header` reaches through its own includes and those
# of the project headers it includes, sorted, into `out_var` (kept per header in global properties).
function(tvk_header_std_closure header search_dirs out_var)
  get_property(done GLOBAL PROPERTY tvk_std_closure_done_${header} SET)
  if(done)
    get_property(closure GLOBAL PROPERTY tvk_std_closure_${header})
    set(${out_var} ${closure} PARENT_SCOPE)
    return()
  endif()
  # Marked before the walk, so that headers that include each other end it.
  set_property(GLOBAL PROPERTY tvk_std_closure_done_${header} TRUE)
  set_property(GLOBAL PROPERTY tvk_std_closure_${header} "")
  tvk_header_includes(${header} "${search_dirs}" own)
  set(closure ${own_std})
  foreach(included ${own_local})
    tvk_header_std_closure(${included} "${search_dirs}" included_std)
    list(APPEND closure ${included_std})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  list(SORT closure)
  set_property(GLOBAL PROPERTY tvk_std_closure_${header} "${closure}")
  set(${out_var} ${closure} PARENT_SCOPE)
endfunction()

# Adds the check of `headers` (absolute paths) as the target `target`, whose parts are compiled
# with `search_dirs` as include folders and with what `link_targets` give (their include folders
# and definitions). A set of library headers reached exactly by at least `shared_min` headers gets
# a precompiled header.
function(tvk_add_header_check target headers search_dirs link_targets shared_min)
  set(keys)
  foreach(header ${headers})
    file(RELATIVE_PATH header_rel ${CMAKE_SOURCE_DIR} ${header})
    set(check ${CMAKE_BINARY_DIR}/header_check/${header_rel}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    get_filename_component(real ${header} REALPATH)
    tvk_header_std_closure(${real} "${search_dirs}" std)
    string(REPLACE ";" "+" key "${std}")
    set(key_of_${header_rel} "${key}")
    if(key)
      list(APPEND keys "${key}")
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
      endif()
      math(EXPR count_${key} "${count_${key}} + 1")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES keys)
  set(shared_sets)
  foreach(key ${keys})
    if(count_${key} GREATER_EQUAL shared_min)
      list(APPEND shared_sets "${key}")
    endif()
  endforeach()

  set(part_names)
  foreach(header ${headers})
    file(RELATIVE_PATH header_rel ${CMAKE_SOURCE_DIR} ${header})
    set(key "${key_of_${header_rel}}")
    set(best "")
    if(key IN_LIST shared_sets)
      set(best "${key}")
    elseif(key)
      string(REPLACE "+" ";" reached "${key}")
      set(best_length 0)
      foreach(candidate ${shared_sets})
        string(REPLACE "+" ";" members "${candidate}")
        list(LENGTH members length)
        if(length LESS_EQUAL best_length)
          continue()
        endif()
        set(inside TRUE)
        foreach(member ${members})
          if(NOT member IN_LIST reached)
            set(inside FALSE)
            break()
          endif()
        endforeach()
        if(inside)
          set(best "${candidate}")
          set(best_length ${length})
        endif()
      endforeach()
    endif()
    if(best)
      list(FIND shared_sets "${best}" part)
    else()
      set(part plain)
    endif()
    list(APPEND part_sources_${part} ${CMAKE_BINARY_DIR}/header_check/${header_rel}.cpp)
    list(APPEND part_names ${part})
  endforeach()
  list(REMOVE_DUPLICATES part_names)

  add_custom_target(${target})
  foreach(part ${part_names})
    set(part_target ${target}_${part})
    add_library(${part_target} OBJECT ${part_sources_${part}})
    set_target_properties(${part_target} PROPERTIES UNITY_BUILD OFF)
    target_compile_options(${part_target} PRIVATE -O0 -g0)
    target_include_directories(${part_target} PRIVATE ${search_dirs})
    target_link_libraries(${part_target} PRIVATE ${link_targets})
    if(NOT part STREQUAL "plain")
      list(GET shared_sets ${part} members)
      string(REPLACE "+" ";" members "${members}")
      list(TRANSFORM members PREPEND "<")
      list(TRANSFORM members APPEND ">")
      target_precompile_headers(${part_target} PRIVATE ${members})
    endif()
    add_dependencies(${target} ${part_target})
  endforeach()
  # What the sets are read from: any change to a checked header's includes may change them.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
endfunction()
