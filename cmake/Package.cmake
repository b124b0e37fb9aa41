# The Debian package, made by CPack from the install (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvalt developers")
set(CPACK_PACKAGE_CONTACT ${CORVALT_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Debuggable in the build tree, stripped in the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CORVALT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ledger for money lent through online lending platforms
Corvalt keeps the platforms an investor lends through and the loans placed
on them, computes each loan's repayment schedule while it is typed, and
shows what is due, what each platform holds, and income and balances month
by month. Its user interface is in Chinese.
.
The ledger is kept in a private MariaDB server that Corvalt starts in the
user's own data folder; corvalt-calc, corvalt-report, corvalt-ledger and
corvalt-backup compute schedules, print the views, store every action and
back the ledger up from the command line.")
# The libraries the programs link come from dpkg-shlibdeps; these are what they run at run time:
# the server and its client tools (only the binaries: no system-wide MariaDB service), the ODBC
# driver and driver manager tools, and Qt's platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "mariadb-server-core, mariadb-client-core, mariadb-client, odbc-mariadb, unixodbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc")
include(CPack)
