# Pack files made at build time with the pack tool (apps/kpack.cpp): the
# fixtures of the package file system tests, from the folders below
# tests/resources/fixtures/<stack>/<folder>, each packed for its logical
# folder into <build>/fixtures/<stack>/package/<folder>.png.

# kt_pack(OUT out.png DIR folder [ROOT prefix] [COMPRESS_EXT ext,ext])
function(kt_pack)
  cmake_parse_arguments(ARG "" "OUT;DIR;ROOT;COMPRESS_EXT" "" ${ARGN})
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ARG_DIR}/*)
  set(args build ${ARG_OUT} ${ARG_DIR})
  if(ARG_ROOT)
    list(APPEND args --root ${ARG_ROOT})
  endif()
  if(ARG_COMPRESS_EXT)
    list(APPEND args --compress-ext ${ARG_COMPRESS_EXT})
  endif()
  get_filename_component(out_dir ${ARG_OUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUT}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
                     COMMAND kpack ${args}
                     DEPENDS kpack ${inputs}
                     COMMENT "Packing ${ARG_OUT}"
                     VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KT_PACKS ${ARG_OUT})
endfunction()

set(kt_fixture_src ${PROJECT_SOURCE_DIR}/tests/resources/fixtures)
file(GLOB kt_fixture_folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${kt_fixture_src}/*/*)
foreach(folder IN LISTS kt_fixture_folders)
  if(IS_DIRECTORY ${folder})
    file(RELATIVE_PATH rel ${kt_fixture_src} ${folder})
    get_filename_component(stack ${rel} DIRECTORY)
    get_filename_component(name ${rel} NAME)
    kt_pack(OUT ${PROJECT_BINARY_DIR}/fixtures/${stack}/package/${name}.png DIR ${folder}
            ROOT ${name} COMPRESS_EXT lua,xml)
  endif()
endforeach()

get_property(kt_packs GLOBAL PROPERTY KT_PACKS)
add_custom_target(kt_fixture_packs ALL DEPENDS ${kt_packs})
if(TARGET tests_resources)
  add_dependencies(tests_resources kt_fixture_packs)
endif()

# The sample game as a runnable assets folder, <build>/game/assets: its
# scripts packed for the logical folder "lua" into package/lua.png, the pack
# of the standard stack that serves "Lua/...". kthost runs it from there.
set(kt_game_assets ${PROJECT_BINARY_DIR}/game/assets)
kt_pack(OUT ${kt_game_assets}/package/lua.png DIR ${PROJECT_SOURCE_DIR}/samples/game/Lua
        ROOT lua COMPRESS_EXT lua)
add_custom_target(kt_game_assets ALL DEPENDS ${kt_game_assets}/package/lua.png)
if(TARGET kthost)
  add_dependencies(kthost kt_game_assets)
endif()
