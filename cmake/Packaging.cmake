# Debian packages, written by scripts/package with CPack: from the Qt 6 build
# the host with the links package, from the Qt 5 build the editor plugin.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${TOLVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)

if(QT_VERSION_MAJOR EQUAL 6)
  set(TOLVANE_DEB_NAME tolvane)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web links dialog in a small package host")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane keeps web links of interest in a plain text file and opens
 them in the desktop's browser. tolvane-host loads design-time packages and
 runs their commands; the links package gives it the Tolvane command. The
 tolvane command lists, finds, changes, opens and checks the same links from
 a terminal, and imports and exports the browsers' bookmark files. An
 extension for Chromium and Firefox ESR adds the page you are on, and
 KRunner and GNOME Shell's search find the links.")
  # Qt loads its platform plugins at run time and opens links with xdg-open:
  # neither shows up in the binaries' dependencies.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
  # The browser extension works in either browser; it needs neither.
  set(CPACK_DEBIAN_PACKAGE_ENHANCES "chromium, firefox-esr")
  # What the package puts in /etc is the administrator's to change, and
  # dpkg keeps their change.
  file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles
       "/etc/chromium/native-messaging-hosts/${TOLVANE_NATIVE_HOST_NAME}.json\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
else()
  set(TOLVANE_DEB_NAME tolvane-ktexteditor-plugin)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web links dialog for Kate and KDevelop")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane keeps web links of interest in a plain text file and opens
 them in the desktop's browser. This KTextEditor plugin adds its Tolvane
 command to the Tools menu of Kate and KDevelop.")
  # KIO opens the links; its workers (kio) find out what a web link is.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "kio")
  set(CPACK_DEBIAN_PACKAGE_ENHANCES "kate, kdevelop")
endif()
set(CPACK_PACKAGE_NAME ${TOLVANE_DEB_NAME})
set(CPACK_DEBIAN_PACKAGE_NAME ${TOLVANE_DEB_NAME})

# Debian wants a copyright file and a changelog in every package. The README
# comes along, with its pictures: the dialog's keys, the editors, the file.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${TOLVANE_DEB_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${doc_dir}/docs FILES_MATCHING PATTERN "*.png")
tolvane_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog ${doc_dir})

include(CPack)
