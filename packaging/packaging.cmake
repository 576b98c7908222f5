# What an installed viewer carries besides its programs (manual pages, the desktop entry with
# its icon and MIME types, the papers) and the Debian package that CPack makes of the whole
# install. Included from the top level, so that its rules stay there whatever the folders
# below build.

set(ULVARO_PACKAGE_CONTACT "The Ulvaro developers <developers@ulvaro.invalid>")
set(ulvaro_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/ulvaro)
set(packed ${CMAKE_BINARY_DIR}/packaging)

# Manual pages and the changelog go in gzip'd, as Debian keeps them; -n leaves out the name
# and time, so the same page makes the same file.
set(manual_pages ulvaro make_cull make_animation)
if(ULVARO_IMPORT)
  list(APPEND manual_pages import_dem)
endif()
set(gzipped)
foreach(page ${manual_pages})
  configure_file(docs/man/${page}.1.in ${packed}/${page}.1 @ONLY)
  list(APPEND gzipped ${page}.1)
endforeach()
configure_file(packaging/changelog ${packed}/changelog COPYONLY)
list(APPEND gzipped changelog)
set(gzip_outputs)
foreach(file ${gzipped})
  add_custom_command(OUTPUT ${packed}/${file}.gz
    COMMAND gzip -9nf -k ${file}
    DEPENDS ${packed}/${file}
    WORKING_DIRECTORY ${packed})
  list(APPEND gzip_outputs ${packed}/${file}.gz)
endforeach()
add_custom_target(installed_papers ALL DEPENDS ${gzip_outputs})

# The licence as Debian's machine-readable copyright file: the notice becomes the Copyright
# field and the text the licence paragraph, each line indented and each blank line a dot.
# What follows a line of dashes is about the demo data, which no install carries.
file(READ LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.*)$")
  message(FATAL_ERROR "LICENSE does not start with its copyright line")
endif()
set(ULVARO_COPYRIGHT ${CMAKE_MATCH_1})
set(body "${CMAKE_MATCH_2}")
string(FIND "${body}" "\n---" dashes)
if(dashes GREATER_EQUAL 0)
  string(SUBSTRING "${body}" 0 ${dashes} body)
endif()
string(STRIP "${body}" body)
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
set(ULVARO_LICENCE_TEXT " ${body}")
configure_file(packaging/copyright.in ${packed}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

foreach(page ${manual_pages})
  install(FILES ${packed}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES README.md ${packed}/copyright ${packed}/changelog.gz DESTINATION ${ulvaro_doc_dir})
install(FILES packaging/ulvaro.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/ulvaro.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES packaging/ulvaro-mime.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages
        RENAME ulvaro.xml)

# `cpack -G DEB` in a build folder makes ulvaro_VERSION_amd64.deb of everything above.
set(CPACK_PACKAGE_NAME ulvaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ULVARO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for planetary terrain height grids")
# One string: CPack would join the pieces of a list with semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Ulvaro shows a terrain height grid of up to 1404 x 1404 points as a lit\n"
  "globe or a flat patch in an OpenGL window, with a console beside it: turn\n"
  "it, zoom, recolour, draw contours, measure between two points and record\n"
  "screenshots. It opens any raster that GDAL reads (GeoTIFF, PDS3, SRTM HGT,\n"
  "ASCII grids, ENVI, VRT, ...) and imports it with its true heights, bounds\n"
  "and body radius.\n"
  "\n"
  "The package holds the viewer, its importer import_dem, the cull table\n"
  "maker make_cull, and make_animation, which turns a recorded turn into a\n"
  "GIF or an MP4.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps; these are what they run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "imagemagick")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, gdal-bin")
include(CPack)
