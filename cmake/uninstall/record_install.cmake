# Runs inside `cmake --install`, twice: before the first install rule (QUILLMOTE_UNINSTALL_STEP "begin") and
# after the last ("end"). The first notes which of the folders the install writes into are not there yet; the
# last writes the uninstall script, listing every file installed and those folders, and installs it. The
# configuration (folders, names, paths) comes from the build tree's quillmote_uninstall_config.cmake.
# Everything here runs in the install script's own scope: the names start with _qu_ or QUILLMOTE_UNINSTALL_.

# The install script runs with no policies set; this file sets its own (include() keeps them here).
cmake_policy(VERSION 3.25)

include("${QUILLMOTE_UNINSTALL_CONFIG}")

set(_qu_prefix "${CMAKE_INSTALL_PREFIX}")
# A relative prefix (--prefix some/folder) is taken from the folder the install runs in, as the install does.
get_filename_component(_qu_prefix "${_qu_prefix}" ABSOLUTE)
cmake_path(NORMAL_PATH _qu_prefix)
string(REGEX REPLACE "/+$" "" _qu_prefix "${_qu_prefix}")
set(_qu_root "$ENV{DESTDIR}${_qu_prefix}")
cmake_path(NORMAL_PATH _qu_root)
string(REGEX REPLACE "/+$" "" _qu_root "${_qu_root}")
set(_qu_script "${QUILLMOTE_UNINSTALL_BINDIR}/${QUILLMOTE_UNINSTALL_NAME}")

if(QUILLMOTE_UNINSTALL_STEP STREQUAL "begin")
  # The install's folders and their parents up to the prefix itself ("."): those missing now are the install's.
  set(_qu_candidates .)
  foreach(_qu_folder IN LISTS QUILLMOTE_UNINSTALL_FOLDERS)
    while(NOT _qu_folder STREQUAL "" AND NOT _qu_folder STREQUAL ".")
      list(APPEND _qu_candidates "${_qu_folder}")
      cmake_path(GET _qu_folder PARENT_PATH _qu_folder)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES _qu_candidates)
  set(QUILLMOTE_UNINSTALL_NEW_FOLDERS "")
  foreach(_qu_folder IN LISTS _qu_candidates)
    if(NOT IS_DIRECTORY "${_qu_root}/${_qu_folder}")
      list(APPEND QUILLMOTE_UNINSTALL_NEW_FOLDERS "${_qu_folder}")
    endif()
  endforeach()

  # An earlier install under the same prefix: what it installed and the folders it made stay on the list, so
  # that installing again and removing once leaves nothing behind.
  set(QUILLMOTE_UNINSTALL_PREVIOUS_FILES "")
  if(EXISTS "${_qu_root}/${_qu_script}")
    file(STRINGS "${_qu_root}/${_qu_script}" _qu_lines)
    set(_qu_section "")
    foreach(_qu_line IN LISTS _qu_lines)
      if(_qu_line STREQUAL "done <<'END_OF_FILES'")
        set(_qu_section files)
      elseif(_qu_line STREQUAL "done <<'END_OF_FOLDERS'")
        set(_qu_section folders)
      elseif(_qu_line STREQUAL "END_OF_FILES" OR _qu_line STREQUAL "END_OF_FOLDERS")
        set(_qu_section "")
      elseif(_qu_section STREQUAL "files")
        list(APPEND QUILLMOTE_UNINSTALL_PREVIOUS_FILES "${_qu_line}")
      elseif(_qu_section STREQUAL "folders")
        list(APPEND QUILLMOTE_UNINSTALL_NEW_FOLDERS "${_qu_line}")
      endif()
    endforeach()
  endif()
  return()
endif()

# The end: every file this install wrote, relative to the prefix (the install's list names them without
# DESTDIR), and the files of an earlier install that are still there.
set(_qu_files "")
set(_qu_installed ${CMAKE_INSTALL_MANIFEST_FILES})
foreach(_qu_file IN LISTS QUILLMOTE_UNINSTALL_PREVIOUS_FILES)
  if(EXISTS "${_qu_root}/${_qu_file}" OR IS_SYMLINK "${_qu_root}/${_qu_file}")
    list(APPEND _qu_installed "${_qu_prefix}/${_qu_file}")
  endif()
endforeach()
string(LENGTH "${_qu_prefix}/" _qu_length)
foreach(_qu_file IN LISTS _qu_installed)
  cmake_path(NORMAL_PATH _qu_file)
  string(FIND "${_qu_file}" "${_qu_prefix}/" _qu_at)
  set(_qu_relative "")
  if(_qu_at EQUAL 0)
    string(SUBSTRING "${_qu_file}" ${_qu_length} -1 _qu_relative)
  endif()
  if(_qu_relative STREQUAL "" OR _qu_relative MATCHES "(^|/)\\.\\.?(/|$)" OR _qu_relative MATCHES "\n" OR
     _qu_relative MATCHES "^END_OF_(FILES|FOLDERS)$")
    message(WARNING "${_qu_file} is not inside ${_qu_prefix}/: the uninstall script leaves it")
    continue()
  endif()
  list(APPEND _qu_files "${_qu_relative}")
endforeach()
list(APPEND _qu_files "${_qu_script}")
list(REMOVE_DUPLICATES _qu_files)
list(SORT _qu_files)

# Children before their parents, the prefix itself last.
set(_qu_folders ${QUILLMOTE_UNINSTALL_NEW_FOLDERS})
list(REMOVE_DUPLICATES _qu_folders)
list(SORT _qu_folders)
list(REVERSE _qu_folders)

string(JOIN "\n" QUILLMOTE_INSTALLED_FILES ${_qu_files})
string(JOIN "\n" QUILLMOTE_CREATED_FOLDERS ${_qu_folders})
if(_qu_prefix STREQUAL "")
  set(QUILLMOTE_PREFIX_TEXT "/")
else()
  set(QUILLMOTE_PREFIX_TEXT "${_qu_prefix}")
endif()
string(REPLACE "'" "'\\''" QUILLMOTE_PREFIX_QUOTED "${_qu_prefix}")
set(QUILLMOTE_PREFIX_QUOTED "'${QUILLMOTE_PREFIX_QUOTED}'")
file(READ "${QUILLMOTE_UNINSTALL_TEMPLATE}" _qu_text)
string(CONFIGURE "${_qu_text}" _qu_text @ONLY)
# Written in place, not into the build tree: an install run with sudo must leave nothing there that the
# user's next build cannot replace. The old script goes first, whoever owns it.
set(_qu_target "${_qu_root}/${_qu_script}")
message(STATUS "Installing: ${_qu_target}")
file(REMOVE "${_qu_target}")
file(WRITE "${_qu_target}" "${_qu_text}")
file(CHMOD "${_qu_target}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                      WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_qu_prefix}/${_qu_script}")
