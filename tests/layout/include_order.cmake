# The order of the libraries of src/, and the check that the includes follow it.
#
#   cmake -DSOURCE=<tree>/src -P include_order.cmake
#     fails, printing every offending line, when a file under src/<folder>
#       - includes "x/..." (or <x/...>) where x is a folder of src/ above <folder> in the
#         order (a file may include its own folder and the folders below it),
#       - lies in, or includes, a folder of src/ that the order does not name,
#       - lies outside src/ui and includes a wx header.
#   cmake -DSOURCE=<tree>/src -DFIGURES=ON -P include_order.cmake
#     prints, over the top-level folders found under SOURCE (src/ui counted as one), the
#     pairs of folders that include each other and the folders on an include cycle, and
#     their numbers; it checks nothing.

cmake_minimum_required(VERSION 3.25)

# From the bottom up: each folder may include the ones before it.
set(order platform screen cd core settings dsp output decoders songlist engine ui)
# The sub-folders of src/ui, from the bottom up, checked the same way among themselves.
set(ui_order controls access commands app windows)

if(NOT SOURCE OR NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "include_order.cmake: pass -DSOURCE=<tree>/src")
endif()
# A relative SOURCE is taken from the folder cmake runs in.
file(REAL_PATH "${SOURCE}" SOURCE)

file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*.h ${SOURCE}/*.hpp ${SOURCE}/*.cpp
     ${SOURCE}/*.cc ${SOURCE}/*.inc)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "include_order.cmake: no sources under ${SOURCE}")
endif()
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE}/${entry})
    list(APPEND folders ${entry})
  endif()
endforeach()
list(SORT folders)

set(include_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]([A-Za-z0-9_]+)/([A-Za-z0-9_]+/)?")

# The position of a folder in an order list, or -1.
macro(rank_of var name list)
  list(FIND ${list} "${name}" ${var})
endmacro()

# ---- Figures: mutual pairs and cycle members over the top-level folders. -------------
if(FIGURES)
  # edges_<a>: the folders that files of src/<a> include (not <a> itself).
  foreach(a IN LISTS folders)
    set(edges_${a} "")
  endforeach()
  foreach(f IN LISTS files)
    string(REGEX MATCH "^[^/]+" a "${f}")
    if(a STREQUAL f)
      continue()  # a file directly in src/
    endif()
    file(STRINGS ${SOURCE}/${f} lines REGEX "${include_regex}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${include_regex}" unused "${line}")
      set(b "${CMAKE_MATCH_1}")
      if(NOT b STREQUAL a AND b IN_LIST folders AND NOT b IN_LIST edges_${a})
        list(APPEND edges_${a} ${b})
      endif()
    endforeach()
  endforeach()
  set(pairs "")
  foreach(a IN LISTS folders)
    foreach(b IN LISTS edges_${a})
      if(a STRLESS b AND a IN_LIST edges_${b})
        list(APPEND pairs "${a}<->${b}")
      endif()
    endforeach()
  endforeach()
  # A folder lies on a cycle when it reaches itself.
  set(on_cycle "")
  foreach(a IN LISTS folders)
    set(seen "")
    set(todo ${edges_${a}})
    while(todo)
      list(POP_FRONT todo x)
      if(x IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${x})
      list(APPEND todo ${edges_${x}})
    endwhile()
    if(a IN_LIST seen)
      list(APPEND on_cycle ${a})
    endif()
  endforeach()
  list(LENGTH pairs npairs)
  list(LENGTH on_cycle ncycle)
  list(JOIN pairs " " pairs_text)
  list(JOIN on_cycle " " cycle_text)
  message("folders including each other: ${npairs}  (${pairs_text})")
  message("folders on an include cycle: ${ncycle}  (${cycle_text})")
  return()
endif()

# ---- The check. ----------------------------------------------------------------------
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST order)
    list(APPEND bad "src/${folder}: a folder the order in include_order.cmake does not name")
  endif()
endforeach()
if(ui_order)
  file(GLOB entries RELATIVE ${SOURCE}/ui ${SOURCE}/ui/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${SOURCE}/ui/${entry} AND NOT entry IN_LIST ui_order)
      list(APPEND bad "src/ui/${entry}: a folder the ui order in include_order.cmake does not name")
    endif()
  endforeach()
endif()

# line_number(var path text): the number of the first line of path that holds text.
function(line_number var path text)
  file(READ ${path} content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" n)
  math(EXPR n "${n} + 1")
  set(${var} ${n} PARENT_SCOPE)
endfunction()

foreach(f IN LISTS files)
  string(REGEX MATCH "^[^/]+" top "${f}")
  rank_of(rank ${top} order)
  if(rank EQUAL -1)
    continue()  # reported above (or a file directly in src/)
  endif()
  set(sub "")
  set(sub_rank -1)
  if(top STREQUAL "ui" AND ui_order AND f MATCHES "^ui/([^/]+)/")
    set(sub "${CMAKE_MATCH_1}")
    rank_of(sub_rank ${sub} ui_order)
  endif()
  file(STRINGS ${SOURCE}/${f} lines REGEX "${include_regex}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include_regex}" unused "${line}")
    set(target "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/$" "" target_sub "${CMAKE_MATCH_2}")
    set(why "")
    if(target STREQUAL "wx")
      if(NOT top STREQUAL "ui")
        set(why "a wx header outside src/ui")
      endif()
    elseif(target IN_LIST folders)
      rank_of(target_rank ${target} order)
      if(target_rank EQUAL -1)
        set(why "src/${target} is not in the order")
      elseif(target_rank GREATER rank)
        set(why "${target} lies above ${top}")
      elseif(sub_rank GREATER -1 AND target STREQUAL "ui" AND target_sub)
        rank_of(target_sub_rank ${target_sub} ui_order)
        if(target_sub_rank GREATER sub_rank)
          set(why "ui/${target_sub} lies above ui/${sub}")
        endif()
      endif()
    endif()
    if(why)
      string(STRIP "${line}" text)
      line_number(n ${SOURCE}/${f} "${line}")
      list(APPEND bad "src/${f}:${n}: ${text}   (${why})")
    endif()
  endforeach()
endforeach()

if(bad)
  list(LENGTH bad count)
  list(JOIN bad "\n  " text)
  list(JOIN order " " order_text)
  message(FATAL_ERROR "The includes of src/ break its order (from the bottom up: "
          "${order_text}) in ${count} places:\n  ${text}")
endif()
message(STATUS "Includes follow the order of src/")
