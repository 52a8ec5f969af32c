# Installation beyond the programs: the programmer's desktop entry and icon,
# and a Debian package made by CPack (cpack -G DEB in the build folder).

install(FILES ${CMAKE_CURRENT_LIST_DIR}/pagerprog.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pagerprog.svg DESTINATION share/icons/hicolor/scalable/apps)

# What Debian asks of every package: the copyright in its machine-readable
# form and the changelog, compressed as dpkg does it (gzip -9n, no time stamp).
set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${_changelog}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${_changelog} DESTINATION share/doc/pagerprog)

# The manual pages, made from each program's own --help by help2man.
find_program(PAGERPROG_HELP2MAN help2man)
if(NOT PAGERPROG_HELP2MAN)
  message(FATAL_ERROR "help2man is missing: install the Debian package help2man (scripts/deps does)")
endif()
set(_docs ${_changelog})
function(pagerprog_manual_page target name)
  set(page ${CMAKE_BINARY_DIR}/packaging/${target}.1.gz)
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${PAGERPROG_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
                             -DNAME=${name} -DOUTPUT=${page} "-DCOMMANDS=${ARGN}"
                             -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manual_page.cmake
                     DEPENDS ${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manual_page.cmake VERBATIM)
  install(FILES ${page} DESTINATION share/man/man1)
  set(_docs ${_docs} ${page} PARENT_SCOPE)
endfunction()
pagerprog_manual_page(pagerprog "program numeric pagers through a programming board")
pagerprog_manual_page(pagerprog-cli "the pager programmer's command line for table files, pagers and records"
                      show diff set read write gang verify log ledger labels handover page)
pagerprog_manual_page(pagerprog-boardsim "a simulated pager programming board on a pseudo-terminal")
add_custom_target(pagerprog-docs ALL DEPENDS ${_docs})

if(PAGERPROG_TESTS)
  add_test(NAME packaging.install
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
                   -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
  set_tests_properties(packaging.install PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  set(_changelog_check -DCHANGELOG=${CMAKE_CURRENT_LIST_DIR}/changelog
                       -P ${CMAKE_CURRENT_LIST_DIR}/check_changelog_version.cmake)
  add_test(NAME packaging.changelog_version
           COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} ${_changelog_check})
  # The check itself: another version than the changelog's is refused.
  add_test(NAME packaging.changelog_version_other_refused
           COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION}.1 ${_changelog_check})
  set_tests_properties(packaging.changelog_version_other_refused PROPERTIES WILL_FAIL TRUE)
  add_test(NAME packaging.needs_shlibdeps
           COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_package_tools.cmake)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pagerprog")
set(CPACK_PACKAGE_VENDOR "pagerprog")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Programmer for numeric pagers on a USB or parallel-port programming board")
# Lines of at most 80 characters, as Debian shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Edits the 76-byte configuration of numeric pagers (capcodes, frequency,\n"
       "alerts, logo, password) in a window or on the command line (pagerprog-cli),\n"
       "keeps it in table files, and reads, writes and verifies pagers through the\n"
       "programming board. Includes a simulated board (pagerprog-boardsim) for bench\n"
       "work without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(PAGERPROG_MAINTAINER "pagerprog maintainers <pagerprog-maintainers@example.org>"
    CACHE STRING "The package's Maintainer: a name and a mail address that reaches them")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PAGERPROG_MAINTAINER}")
# Debian packs stripped programs (the symbols would triple the download).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
# The shared libraries come from dpkg-shlibdeps; the window also needs Qt's
# platform plugins, which no executable links, and the fonts its fixed
# layout is drawn for (Arial and Courier New: Liberation Sans and Mono have
# their metrics; without them the tab captions are clipped).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The capcode ledger in SQLite is loaded when it is first opened, which
# dpkg-shlibdeps cannot see; it is every bench's ledger, so it is required.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, libsqlite3-0")
# Play on the test page loads ALSA when it is used, and a capcode ledger in
# PostgreSQL loads libpq when it is opened (dpkg-shlibdeps sees neither);
# without them the rest works and each says what to install.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2, libpq5")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)
include(CPack)
