# The Debian package: cpack -G DEB in the build tree makes
# qx210-downloader_<version>_<arch>.deb from what `cmake --install` installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx210-downloader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The maker of the QX210-NODE")
set(CPACK_PACKAGE_CONTACT "QX210-NODE downloader maintainers <downloader@qx210-node.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware downloader for the QX210-NODE ISDN router")
# The extended description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Writes firmware 1.02 into a QX210-NODE ISDN router over UDP: a download-mode
command with the router's password to port 7, then a TFTP write to port 69.
It runs as a sequence of dialogs drawn in the terminal (Japanese texts),
and reports what happened in its exit status.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION non-free/net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
