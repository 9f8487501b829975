# Pack files made at build time with the pack tool (apps/kpack.cpp): the
# fixtures of the package file system tests, from the folders below
# tests/resources/fixtures/<stack>/<folder>, each packed for its logical
# folder into <build>/fixtures/<stack>/package/<folder>.png.

# kt_pack(OUT out.png DIR folder [ROOT prefix] [COMPRESS_EXT ext,ext]
#         [DEPENDS generated files])
function(kt_pack)
  cmake_parse_arguments(ARG "" "OUT;DIR;ROOT;COMPRESS_EXT" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ARG_DIR}/*)
  list(APPEND inputs ${ARG_DEPENDS})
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

# kt_bundles(OUT_DIR dir DESCS desc... [BASE base]): one bundle file
# <dir>/<name>.rzbext per description <name>.bundle, written by "kpack
# bundle"; a description in a subfolder of BASE gives a file in the same
# subfolder of dir. The files made are appended to the variable named by VAR.
function(kt_bundles)
  cmake_parse_arguments(ARG "" "OUT_DIR;VAR;BASE" "DESCS" ${ARGN})
  set(made "")
  foreach(desc IN LISTS ARG_DESCS)
    get_filename_component(name ${desc} NAME_WLE)
    set(out_dir ${ARG_OUT_DIR})
    if(ARG_BASE)
      get_filename_component(desc_dir ${desc} DIRECTORY)
      file(RELATIVE_PATH sub ${ARG_BASE} ${desc_dir})
      if(sub)
        set(out_dir ${ARG_OUT_DIR}/${sub})
      endif()
    endif()
    set(out ${out_dir}/${name}.rzbext)
    # Settings may read files beside the description.
    get_filename_component(beside_dir ${desc} DIRECTORY)
    file(GLOB beside CONFIGURE_DEPENDS ${beside_dir}/*.xml)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
                       COMMAND kpack bundle ${out} ${desc}
                       DEPENDS kpack ${desc} ${beside}
                       COMMENT "Writing bundle ${out}"
                       VERBATIM)
    list(APPEND made ${out})
  endforeach()
  set(${ARG_VAR} ${made} PARENT_SCOPE)
endfunction()

# The fonts that bundle descriptions name by their system paths, from the
# font packages of scripts/install-deps.sh.
foreach(font IN ITEMS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "font ${font} missing: run scripts/install-deps.sh")
  endif()
endforeach()

# The bundles of the resource tests, <build>/fixtures/bundles/<name>.rzbext.
file(GLOB kt_test_bundle_descs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/resources/bundles/*.bundle)
kt_bundles(OUT_DIR ${PROJECT_BINARY_DIR}/fixtures/bundles DESCS ${kt_test_bundle_descs} VAR kt_test_bundles)
set_property(GLOBAL APPEND PROPERTY KT_PACKS ${kt_test_bundles})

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
foreach(tests IN ITEMS tests_resources tests_platform_engine tests_platform_canvas tests_ui tests_scriptlib)
  if(TARGET ${tests})
    add_dependencies(${tests} kt_fixture_packs)
  endif()
endforeach()

# The sample game as a runnable assets folder, <build>/game/assets: its
# scripts packed for the logical folder "lua" into package/lua.png, the pack
# of the standard stack that serves "Lua/...". kthost runs it from there.
set(kt_game_assets ${PROJECT_BINARY_DIR}/game/assets)
kt_pack(OUT ${kt_game_assets}/package/lua.png DIR ${PROJECT_SOURCE_DIR}/samples/game/Lua
        ROOT lua COMPRESS_EXT lua)
# The sample game's bundles, packed for the logical folder "arts".
file(GLOB_RECURSE kt_game_bundle_descs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/samples/game/bundles/*.bundle)
kt_bundles(OUT_DIR ${PROJECT_BINARY_DIR}/game/bundles DESCS ${kt_game_bundle_descs} VAR kt_game_bundles
           BASE ${PROJECT_SOURCE_DIR}/samples/game/bundles)
kt_pack(OUT ${kt_game_assets}/package/arts.png DIR ${PROJECT_BINARY_DIR}/game/bundles ROOT arts
        DEPENDS ${kt_game_bundles})
add_custom_target(kt_game_assets ALL DEPENDS ${kt_game_assets}/package/lua.png ${kt_game_assets}/package/arts.png)
if(TARGET kthost)
  add_dependencies(kthost kt_game_assets)
endif()
# The update dialog and built-in resource tests mount the sample game's
# built-in resources; the UI tests its finger marker.
foreach(tests IN ITEMS tests_update tests_resources tests_registration tests_ui tests_world)
  if(TARGET ${tests})
    add_dependencies(${tests} kt_game_assets)
  endif()
endforeach()

# The sample game's update server tree, <build>/game/update-server/sample,
# laid out by kpatch (apps/kpatch.cpp, docs/patch-format.md): resource
# version 1 is the packs above; version 2 changes the scripts, version 3
# changes them again and adds a configuration pack. samples/game/updates/<n>/
# holds what version n changes; its scripts are laid over the sample's.
set(kt_update_stage ${PROJECT_BINARY_DIR}/game/update-stage)
set(kt_update_server ${PROJECT_BINARY_DIR}/game/update-server)
file(GLOB_RECURSE kt_sample_lua CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/samples/game/Lua/*)
foreach(version 2 3)
  set(stage ${kt_update_stage}/${version})
  file(GLOB_RECURSE overlay CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/samples/game/updates/${version}/Lua/*)
  add_custom_command(OUTPUT ${stage}/package/lua.png
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/Lua
                     COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/samples/game/Lua ${stage}/Lua
                     COMMAND ${CMAKE_COMMAND} -E copy_directory
                             ${PROJECT_SOURCE_DIR}/samples/game/updates/${version}/Lua ${stage}/Lua
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/package
                     COMMAND kpack build ${stage}/package/lua.png ${stage}/Lua --root lua --compress-ext lua
                     DEPENDS kpack ${kt_sample_lua} ${overlay}
                     COMMENT "Packing the scripts of resource version ${version}"
                     VERBATIM)
endforeach()
kt_pack(OUT ${kt_update_stage}/3/package/configs.png DIR ${PROJECT_SOURCE_DIR}/samples/game/updates/3/configs
        ROOT configs)
add_custom_command(
  OUTPUT ${kt_update_server}/sample/version.txt
  COMMAND kpatch tree ${kt_update_server} sample
          1:package/lua.png=${kt_game_assets}/package/lua.png,package/arts.png=${kt_game_assets}/package/arts.png
          2:package/lua.png=${kt_update_stage}/2/package/lua.png
          3:package/lua.png=${kt_update_stage}/3/package/lua.png,package/configs.png=${kt_update_stage}/3/package/configs.png
  DEPENDS kpatch ${kt_game_assets}/package/lua.png ${kt_game_assets}/package/arts.png
          ${kt_update_stage}/2/package/lua.png ${kt_update_stage}/3/package/lua.png
          ${kt_update_stage}/3/package/configs.png
  COMMENT "Laying out the sample game's update server tree"
  VERBATIM)
add_custom_target(kt_update_server ALL DEPENDS ${kt_update_server}/sample/version.txt)
if(TARGET tests_update)
  add_dependencies(tests_update kt_update_server)
endif()

# What a run needs (make run): the executables, the sample game's packs and
# its update server tree; the default target adds the tests.
add_custom_target(kt_run)
add_dependencies(kt_run kthost kpack kpatch kt_game_assets kt_update_server)
