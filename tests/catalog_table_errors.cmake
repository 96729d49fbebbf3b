# cmake/catalog_table.cmake refuses a .po file that msgfmt would refuse, or
# that it would read otherwise than msgfmt, and names the line; a good file
# beside the bad ones shows the refusals are the cases' own.
#   cmake -DSCRIPT=cmake/catalog_table.cmake -DWORK=<folder> -P tests/catalog_table_errors.cmake
cmake_minimum_required(VERSION 3.20)

set(failures 0)
# Runs the script on `text`; `expected` is a regular expression its error
# must match, or "" for a file it must take.
function(check name text expected)
  set(po ${WORK}/${name}.po)
  file(WRITE ${po} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPO=${po} -DTABLE=${WORK}/${name}.inc -P ${SCRIPT}
    RESULT_VARIABLE status ERROR_VARIABLE error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")  # as CMake wrapped it
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: refused: ${error}")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "${name}: taken, though it should fail with '${expected}'")
  elseif(NOT error MATCHES "${expected}")
    message(SEND_ERROR "${name}: failed with '${error}', not '${expected}'")
  endif()
endfunction()

check(good "msgid \"a\"\nmsgstr \"b\"\n" "")
check(unknown_escape "msgid \"a\"\nmsgstr \"b\\q\"\n" "unknown_escape.po:2: an escape gettext does not read")
check(bare_hex "msgid \"a\\x\"\nmsgstr \"b\"\n" "bare_hex.po:1: an escape")
check(unterminated "msgid \"a\nmsgstr \"b\"\n" "unterminated.po:1: not one quoted string")
check(two_strings "msgid \"a\" \"b\"\nmsgstr \"c\"\n" "two_strings.po:1: not one quoted string")
check(stray_string "\"a\"\nmsgid \"a\"\nmsgstr \"b\"\n" "stray_string.po:1: a string that belongs to no")
check(unknown_keyword "msgid \"a\"\nmsgtxt \"b\"\n" "unknown_keyword.po:2: not a line of a .po file")
check(no_msgstr "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"\n" "no_msgstr.po:1: a msgid without a msgstr")
check(no_msgstr_at_end "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"\n" "no_msgstr_at_end.po:4: a msgid without")
check(msgstr_first "msgstr \"b\"\nmsgid \"a\"\n" "msgstr_first.po:1: msgstr before its msgid")
check(context_late "msgid \"a\"\nmsgctxt \"c\"\nmsgstr \"b\"\n" "context_late.po:2: msgctxt out of place")
check(twice "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n" "twice.po:4: a message given twice: a")
# The same English in two contexts is two messages.
check(two_contexts "msgctxt \"x\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"y\"\nmsgid \"a\"\nmsgstr \"c\"\n" "")
