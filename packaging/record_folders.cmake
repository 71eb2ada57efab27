# Run by cmake --install before anything is installed: writes down which of
# the folders the install puts files in (dosdeck_folders, relative to the
# prefix), and the folders above them up to the prefix, do not exist yet, so
# that the uninstall removes those and only those. A record of an earlier
# install is kept where its folders are still there.
set(dosdeck_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(dosdeck_new "")
if(EXISTS "${dosdeck_record}")
  file(STRINGS "${dosdeck_record}" dosdeck_earlier)
  foreach(folder IN LISTS dosdeck_earlier)
    if(IS_DIRECTORY "${folder}")
      list(APPEND dosdeck_new "${folder}")
    endif()
  endforeach()
endif()
foreach(folder IN LISTS dosdeck_folders)
  set(path "${dosdeck_root}/${folder}")
  while(NOT EXISTS "${path}")
    list(APPEND dosdeck_new "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dosdeck_new)
# Deepest first, so that each folder is emptied before the one above it.
list(SORT dosdeck_new ORDER DESCENDING)
list(JOIN dosdeck_new "\n" dosdeck_lines)
file(WRITE "${dosdeck_record}" "${dosdeck_lines}\n")
