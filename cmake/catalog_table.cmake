# Turns a gettext catalog into the entries of a C++ table, so that a program
# can carry its translations without a DLL (cli/built_in_catalog.h sorts
# them at compile time):
#   cmake -DPO=po/ja.po -DTABLE=ja_catalog.inc -P cmake/catalog_table.cmake
# writes one line `{"english"sv, "translated"sv},` per translated message.
# What msgfmt leaves out of a .mo is left out here too: the header, fuzzy
# and obsolete entries, and untranslated ones. A message with a context is
# keyed "context\004english", as gettext keys it, and a plural message by its
# singular with its first form, which is what dgettext gives for it.
#
# The .po's strings are C strings, escapes and all, so each is written into
# the table as it stands, every line of a message a literal of its own:
# adjacent literals join as the .po's lines do, and no escape runs into the
# next line. Only the escapes gettext reads are let through.

cmake_minimum_required(VERSION 3.20)

foreach(variable PO TABLE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "catalog_table.cmake needs -D${variable}=...")
  endif()
endforeach()

# The lines are split as a CMake list, so the characters that mean something
# to a list are stood in for by control characters, which a .po never holds,
# and put back in each line.
string(ASCII 1 semicolon_mark)
string(ASCII 2 backslash_mark)
string(ASCII 3 open_mark)
string(ASCII 4 close_mark)
file(READ "${PO}" text)
if(text MATCHES "[${semicolon_mark}-${close_mark}]")
  message(FATAL_ERROR "${PO}: holds control characters")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\\" "${backslash_mark}" text "${text}")
string(REPLACE ";" "${semicolon_mark}" text "${text}")
string(REPLACE "[" "${open_mark}" text "${text}")
string(REPLACE "]" "${close_mark}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# One entry in the making: its fields as C++ literals, and whether each is
# empty once joined.
macro(start_entry)
  set(field "")
  set(have_id FALSE)
  set(have_str FALSE)
  foreach(part ctxt id str0)
    set(${part} "")
    set(${part}_text "")
  endforeach()
  set(has_ctxt FALSE)
endmacro()

get_filename_component(po_name "${PO}" NAME)
set(table "// Made from ${po_name} by cmake/catalog_table.cmake.\n")
set(fuzzy FALSE)
set(number 0)

# A function, not a macro, so that the backslashes of `reason` stay as they are.
function(fail line reason)
  message(FATAL_ERROR "${PO}:${line}: ${reason}")
endfunction()

# Writes the entry read so far, if it is one a .mo would hold, and starts
# the next.
macro(finish_entry)
  if(have_id AND NOT have_str)
    fail(${entry_line} "a msgid without a msgstr")
  endif()
  if(have_str AND NOT id_text STREQUAL "" AND NOT str0_text STREQUAL "" AND NOT fuzzy)
    set(key "${id}")
    set(key_text "${id_text}")
    if(has_ctxt)
      set(key "${ctxt} \"\\004\" ${id}")
      set(key_text "${ctxt_text}\\004${id_text}")
    endif()
    string(MD5 key_hash "${key_text}")
    if(DEFINED seen_${key_hash})
      fail(${entry_line} "a message given twice: ${key_text}")
    endif()
    set(seen_${key_hash} TRUE)
    string(APPEND table "{${key}sv, ${str0}sv},\n")
  endif()
  set(fuzzy FALSE)
  start_entry()
endmacro()

start_entry()
foreach(coded IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REPLACE "${backslash_mark}" "\\" line "${coded}")
  string(REPLACE "${semicolon_mark}" ";" line "${line}")
  string(REPLACE "${open_mark}" "[" line "${line}")
  string(REPLACE "${close_mark}" "]" line "${line}")
  string(STRIP "${line}" line)

  if(line STREQUAL "")
    if(have_id OR have_str)
      finish_entry()
    endif()
    continue()
  endif()
  if(line MATCHES "^#")
    if(have_id OR have_str)
      finish_entry()
    endif()
    if(line MATCHES "^#~")
      set(fuzzy FALSE)  # the flags were the obsolete entry's
    elseif(line MATCHES "^#,(.*,)? *fuzzy *(,|$)")
      set(fuzzy TRUE)
    endif()
    continue()
  endif()

  # The keyword, if any, and the quoted string after it.
  if(line MATCHES "^(msgctxt|msgid|msgid_plural|msgstr|msgstr\\[([0-9]+)\\])[ \t]+(.*)$")
    set(keyword "${CMAKE_MATCH_1}")
    set(form "${CMAKE_MATCH_2}")
    set(quoted "${CMAKE_MATCH_3}")
    if((keyword STREQUAL "msgctxt" OR keyword STREQUAL "msgid") AND have_str)
      finish_entry()
    endif()
    if(keyword STREQUAL "msgctxt")
      if(have_id OR has_ctxt)
        fail(${number} "msgctxt out of place")
      endif()
      set(has_ctxt TRUE)
      set(entry_line ${number})
      set(field ctxt)
    elseif(keyword STREQUAL "msgid")
      if(have_id)
        fail(${number} "msgid out of place")
      endif()
      set(have_id TRUE)
      if(NOT has_ctxt)
        set(entry_line ${number})
      endif()
      set(field id)
    elseif(NOT have_id)
      fail(${number} "${keyword} before its msgid")
    elseif(keyword STREQUAL "msgid_plural")
      set(field plural)
    elseif(keyword STREQUAL "msgstr" OR form STREQUAL "0")
      set(have_str TRUE)
      set(field str0)
    else()
      set(field other_form)
    endif()
  elseif(line MATCHES "^\"")
    if(field STREQUAL "")
      fail(${number} "a string that belongs to no msgid or msgstr")
    endif()
    set(quoted "${line}")
  else()
    fail(${number} "not a line of a .po file: ${line}")
  endif()

  if(NOT quoted MATCHES "^\"((\\\\.|[^\"\\\\])*)\"$")
    fail(${number} "not one quoted string: ${quoted}")
  endif()
  set(content "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\\\\[ntbrfva\\\\\"]|\\\\[0-7]|\\\\x[0-9a-fA-F]" "" unescaped "${content}")
  if(unescaped MATCHES "\\\\")
    fail(${number} "an escape gettext does not read: ${quoted}")
  endif()
  if(field STREQUAL "ctxt" OR field STREQUAL "id" OR field STREQUAL "str0")
    string(APPEND ${field} " \"${content}\"")
    string(APPEND ${field}_text "${content}")
  endif()
endforeach()
finish_entry()

file(WRITE "${TABLE}" "${table}")
