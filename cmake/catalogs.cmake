# The message catalogs are readable JSON files in the source tree; a small
# host tool gzips them into generated C++ sources that become part of sv_core,
# so the executable carries them and reads nothing from disk.
set(SV_CATALOG_LOCALES de_DE en_US es_ES fr_FR it_IT ja_JP ko_KR pt_BR zh_Hans zh_Hant)

add_executable(sv_embed_catalogs ${PROJECT_SOURCE_DIR}/tools/embed_catalogs/embed_catalogs.cpp)
target_link_libraries(sv_embed_catalogs PRIVATE ZLIB::ZLIB)

# sv_embed_catalog_set(<output name> <ns::Function> <asset prefix> <source dir>)
function(sv_embed_catalog_set out function prefix dir)
  set(files)
  foreach(locale IN LISTS SV_CATALOG_LOCALES)
    list(APPEND files ${dir}/${locale}.all.json)
  endforeach()
  set(output ${PROJECT_BINARY_DIR}/generated/${out})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND sv_embed_catalogs ${output} ${function} ${prefix} ${files}
    DEPENDS sv_embed_catalogs ${files}
    COMMENT "Embedding message catalogs from ${dir}"
    VERBATIM)
  target_sources(sv_core PRIVATE ${output})
endfunction()

sv_embed_catalog_set(plugin_catalogs.cpp i18n::EmbeddedCatalogs plugin/i18n/resources/
                     ${PROJECT_SOURCE_DIR}/src/plugin/i18n/resources)
sv_embed_catalog_set(shared_catalogs.cpp sdki18n::EmbeddedCatalogs i18n/resources/
                     ${PROJECT_SOURCE_DIR}/src/sdk/i18n/resources)
