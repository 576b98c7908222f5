# The importer as a module the viewer loads when it imports (app/import_module.cpp). A shared
# module needs position-independent code, so it is built from copies of the importer's and the
# viewer's libraries compiled that way; the libraries the viewer links stay as they are.
find_package(GDAL REQUIRED)
find_package(Threads REQUIRED)

function(ulvaro_pic_copy target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(absolute "")
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      list(APPEND absolute "${source}")
    else()
      list(APPEND absolute "${folder}/${source}")
    endif()
  endforeach()
  add_library(${target}_pic STATIC EXCLUDE_FROM_ALL ${absolute})
  set_target_properties(${target}_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target}_pic PRIVATE
                             $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target}_pic PRIVATE
                             $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

foreach(target ulvaro_core dem_importer dem_import)
  ulvaro_pic_copy(${target})
endforeach()
target_link_libraries(ulvaro_core_pic PRIVATE GLUT::GLUT OpenGL::GL)
target_link_libraries(dem_import_pic PRIVATE GDAL::GDAL Threads::Threads)

add_library(ulvaro_import MODULE app/import_module.cpp)
set_target_properties(ulvaro_import PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  # Beside the viewer in the build tree, as the viewer looks for it there first.
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(ulvaro_import PRIVATE ${PROJECT_SOURCE_DIR})
# Only the entry point is exported; the module's copies of the viewer's code stay its own.
target_link_options(ulvaro_import PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
target_link_libraries(ulvaro_import PRIVATE dem_import_pic dem_importer_pic ulvaro_core_pic
                      GDAL::GDAL Threads::Threads GLUT::GLUT OpenGL::GL)
add_dependencies(ulvaro ulvaro_import)
install(TARGETS ulvaro_import LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ulvaro)
