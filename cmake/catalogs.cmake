# The message catalogs are readable JSON files in the source tree; a small
# host tool gzips them into generated C++ sources that become part of sv_core,
# so the executable carries them and reads nothing from disk.
set(SV_CATALOG_LOCALES de_DE en_US es_ES fr_FR it_IT ja_JP ko_KR pt_BR zh_Hans zh_Hant)

if(CMAKE_CROSSCOMPILING)
  # The tool runs on the build machine: a cross build makes it with the build
  # machine's compiler, as a project of its own in host/ (none of the cross
  # toolchain's settings reach it).
  include(ExternalProject)
  set(SV_EMBED_CATALOGS ${PROJECT_BINARY_DIR}/host/sv_embed_catalogs)
  ExternalProject_Add(
    sv_host_embed_catalogs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/embed_catalogs
    BINARY_DIR ${PROJECT_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${SV_EMBED_CATALOGS})
  add_dependencies(sv_core sv_host_embed_catalogs)
else()
  add_executable(sv_embed_catalogs ${PROJECT_SOURCE_DIR}/tools/embed_catalogs/embed_catalogs.cpp)
  target_link_libraries(sv_embed_catalogs PRIVATE ZLIB::ZLIB)
  set(SV_EMBED_CATALOGS sv_embed_catalogs)
endif()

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
    COMMAND ${SV_EMBED_CATALOGS} ${output} ${function} ${prefix} ${files}
    DEPENDS ${SV_EMBED_CATALOGS} ${files}
    COMMENT "Embedding message catalogs from ${dir}"
    VERBATIM)
  target_sources(sv_core PRIVATE ${output})
  # The two catalog files name their tables alike.
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

sv_embed_catalog_set(plugin_catalogs.cpp i18n::EmbeddedCatalogs plugin/i18n/resources/
                     ${PROJECT_SOURCE_DIR}/src/plugin/i18n/resources)
sv_embed_catalog_set(shared_catalogs.cpp sdki18n::EmbeddedCatalogs i18n/resources/
                     ${PROJECT_SOURCE_DIR}/src/sdk/i18n/resources)
