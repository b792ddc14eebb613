# Read by CPack before each generator (CPACK_PROJECT_CONFIG_FILE): the time
# that the archives' entries, dpkg-deb and the Debian changelog take, so that
# two builds of one commit give the same packages.
include("${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake")
tokenfile_source_date_epoch(tokenfile_epoch "${CPACK_TOKENFILE_SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${tokenfile_epoch}")
