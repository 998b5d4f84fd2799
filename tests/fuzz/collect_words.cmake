# Writes the words the libraries' sources spell out in string literals, one C string each, for the
# fuzzing sessions' Dictionary keys, metadata names and texts.
#   cmake -DOUTPUT=<file.inc> "-DSOURCES=a.cpp;b.hpp" -P collect_words.cmake
cmake_policy(VERSION 3.25)
set(words "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "\"[A-Za-z_][A-Za-z0-9_]*\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "\"[A-Za-z_][A-Za-z0-9_]*\"" found "${line}")
    list(APPEND words ${found})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES words)
list(SORT words)
list(JOIN words ",\n" body)
file(WRITE "${OUTPUT}.new" "// Made by collect_words.cmake.\n${body}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
