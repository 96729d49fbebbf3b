# hankaku_built_in_catalog(TARGET PO NAME): makes the .po file PO into the
# table NAME.inc (cmake/catalog_table.cmake) whenever PO changes, where
# TARGET's sources include it from.
function(hankaku_built_in_catalog target po name)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/catalogs)
  set(table ${folder}/${name}.inc)
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DPO=${po} -DTABLE=${table} -P ${PROJECT_SOURCE_DIR}/cmake/catalog_table.cmake
    DEPENDS ${po} ${PROJECT_SOURCE_DIR}/cmake/catalog_table.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${table})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
