# The uninstall script, quillmote-uninstall, installed beside the program: every `cmake --install` writes it at
# its end from what that install wrote (cmake/uninstall/record_install.cmake), so that it removes exactly that
# and the folders the install made.

set(QUILLMOTE_UNINSTALL_SCRIPT quillmote-uninstall)
set(_quillmote_uninstall_config ${CMAKE_BINARY_DIR}/quillmote_uninstall_config.cmake)
set(_quillmote_uninstall_record ${CMAKE_CURRENT_LIST_DIR}/uninstall/record_install.cmake)

# quillmote_install_folders(<folders relative to the prefix...>)
# Names folders that install() rules write into. The uninstall script removes those of them, and of their
# parents up to the prefix, that the install made, once they are empty. A folder not named here is never
# removed.
function(quillmote_install_folders)
  foreach(folder ${ARGN})
    string(REGEX REPLACE "/+$" "" folder "${folder}")
    set_property(GLOBAL APPEND PROPERTY QUILLMOTE_INSTALL_FOLDERS "${folder}")
  endforeach()
endfunction()

# Before every other install rule: note which of the folders are not there yet.
macro(quillmote_uninstall_begin)
  install(CODE "set(QUILLMOTE_UNINSTALL_STEP begin)
set(QUILLMOTE_UNINSTALL_CONFIG \"${_quillmote_uninstall_config}\")
include(\"${_quillmote_uninstall_record}\")")
endmacro()

# After every other install rule: write and install the script.
macro(quillmote_uninstall_end)
  quillmote_install_folders(${CMAKE_INSTALL_BINDIR})
  get_property(_quillmote_folders GLOBAL PROPERTY QUILLMOTE_INSTALL_FOLDERS)
  list(REMOVE_DUPLICATES _quillmote_folders)
  file(CONFIGURE OUTPUT ${_quillmote_uninstall_config} CONTENT "\
set(QUILLMOTE_UNINSTALL_FOLDERS \"${_quillmote_folders}\")
set(QUILLMOTE_UNINSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(QUILLMOTE_UNINSTALL_NAME \"${QUILLMOTE_UNINSTALL_SCRIPT}\")
set(QUILLMOTE_UNINSTALL_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/cmake/uninstall/quillmote-uninstall.in\")
")
  install(CODE "set(QUILLMOTE_UNINSTALL_STEP end)
set(QUILLMOTE_UNINSTALL_CONFIG \"${_quillmote_uninstall_config}\")
include(\"${_quillmote_uninstall_record}\")")
endmacro()
