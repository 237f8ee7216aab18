# Writes the script fuzzer's dictionary: the hand-written words of WORDS and
# the name of every component and menu item of the core's list (COMPONENTS,
# src/core/components.h), so that a component added to the list is a word of
# the dictionary without anyone writing it down.
#   cmake -DWORDS=script-words.dict -DCOMPONENTS=components.h -DOUT=script.dict -P dictionary.cmake
file(READ "${WORDS}" dictionary)
file(READ "${COMPONENTS}" list)
# A row begins its line with X(Name, ...; the comments' X(name, ...) do not.
string(REGEX MATCHALL "\n[ \t]*X\\([A-Z][A-Za-z0-9]*," rows "${list}")
string(APPEND dictionary "# The components and menu items of the core's list\n")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n[ \t]*X\\(([A-Za-z0-9]+),$" "\\1" name "${row}")
  string(APPEND dictionary "\"${name}\"\n")
endforeach()
file(WRITE "${OUT}.new" "${dictionary}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
