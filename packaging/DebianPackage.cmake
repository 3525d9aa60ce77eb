# The Debian package of the desktop program: everything of the gfi_tool
# install component under /usr. Included last, after every install rule.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vetrano-gfi-tool)
set(CPACK_PACKAGE_VENDOR "Vetrano")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fills and converts Croatian annual financial statement forms (GFI, NP GFI)")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop tool for accounting offices: it fills the blank GFI form from the
CSV exports of an accounting program and carries last year's filed GFI and
NP GFI forms into this year's blank form, converting kuna to euro. The forms
are read and written by the tool itself; LibreOffice Calc, when installed,
converts a form the tool declines, or every form on request.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the program's own component: the frontend and converter folders have
# install rules of their own for other layouts.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};gfi_tool;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vetrano GFI Tool maintainers <maintainers@users.noreply.c-seed-33cc7436.example>")
# Qt, libzip and the other libraries come from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The UI library carries Open Sans, and Qt needs a system font for the
# dialogs. Qt's platform plug-ins (xcb, Wayland) are only recommended by its
# GUI library, so a system installed without recommended packages would have
# no way to open the window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-qpa-plugins")
# LibreOffice Calc for the office path, which the converter's module drives
# when it is there (the module's own UNO libraries come in through the
# library dependencies above); Qt's file dialogs and buttons in Croatian,
# English without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc-nogui | libreoffice-calc, qt6-translations-l10n")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
