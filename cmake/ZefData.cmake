# The build-time data pipeline: the sources in Data/ (text and standard image formats) become the
# data folder the program mounts, ${ZEF_DATA_DIR} (the build tree's "Data"). Text files are
# copied as they are; the project's converters make the binary files. Every file a step makes is
# part of the target zef_data, which the program and the data tests depend on.
#
# Steps are declared in Data/CMakeLists.txt (the files they make must be declared in one folder
# for the target to see them):
#   zef_data_copy(<file>...)                      sources relative to Data/, copied unchanged
#   zef_data_bank(<bank.xml>...)                   a data bank: copied, and its object-file form
#                                                  (<bank>.zef) made by databanks --zef
#   zef_data_texture(<in.tga> <out.zef> [args])   zefconvert texture, args such as --compress
#   zef_data_model(<in.rtg> <out.zef> [args])     zefconvert model, args such as --textures DIR
#   zef_data_models(<manifest> <folder>)          zefmodel: every model of the manifest into the
#                                                  built data's folder (one file per "model" line)
#   zef_data_level(<description> <folder>)         zeflevel.py: a level's landscape (<name>.xan, its
#                                                  XML form <name>.xan.xml) and heightmap (<name>.hmp)
#   zef_data_piece(<description> <folder>)         zeflevel.py --piece: a land piece (<name>.zef)
#   zef_data_selftest_levels(<list> <folder>)      zefselftestlevels.py: a level per line of the
#                                                  list, as zef_data_level, and its level bank
#                                                  (databanks/<name>.zef) by databanks --level-bank
#   zef_data_pieceset(<description> <folder>)      zefpieceset.py: a piece set of the random
#                                                  landscapes (<set>.xts and its light <set>STRIP.xts)
#   zef_data_step(OUTPUT <out> COMMAND <cmd...> [DEPENDS <files or targets>...])
#       any other converter: <out> is relative to the built data folder, the command runs in the
#       source Data/ folder, and @OUT@ in the command stands for the output's full path.

set(ZEF_DATA_SOURCE_DIR ${PROJECT_SOURCE_DIR}/Data)
if(NOT ZEF_DATA_DIR)
  message(FATAL_ERROR "ZEF_DATA_DIR names the built data folder; set it before adding Data/")
endif()

function(zef_data_step)
  cmake_parse_arguments(ZD "" "OUTPUT" "COMMAND;DEPENDS" ${ARGN})
  if(NOT ZD_OUTPUT OR NOT ZD_COMMAND)
    message(FATAL_ERROR "zef_data_step needs OUTPUT and COMMAND")
  endif()
  set(out ${ZEF_DATA_DIR}/${ZD_OUTPUT})
  get_filename_component(folder ${out} DIRECTORY)
  list(TRANSFORM ZD_COMMAND REPLACE "@OUT@" "${out}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ZD_COMMAND}
    DEPENDS ${ZD_DEPENDS}
    WORKING_DIRECTORY ${ZEF_DATA_SOURCE_DIR}
    COMMENT "Data: ${ZD_OUTPUT}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZEF_DATA_OUTPUTS ${out})
endfunction()

function(zef_data_copy)
  foreach(file IN LISTS ARGN)
    zef_data_step(OUTPUT ${file}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZEF_DATA_SOURCE_DIR}/${file} @OUT@
      DEPENDS ${ZEF_DATA_SOURCE_DIR}/${file})
  endforeach()
endfunction()

function(zef_data_bank)
  foreach(file IN LISTS ARGN)
    zef_data_copy(${file})
    string(REGEX REPLACE "\\.xml$" ".zef" binary ${file})
    zef_data_step(OUTPUT ${binary}
      COMMAND $<TARGET_FILE:databanks> --zef ${ZEF_DATA_SOURCE_DIR}/${file} @OUT@
      DEPENDS ${ZEF_DATA_SOURCE_DIR}/${file} databanks)
  endforeach()
endfunction()

function(zef_data_texture input output)
  zef_data_step(OUTPUT ${output}
    COMMAND $<TARGET_FILE:zefconvert> texture ${ZEF_DATA_SOURCE_DIR}/${input} @OUT@ ${ARGN}
    DEPENDS ${ZEF_DATA_SOURCE_DIR}/${input} zefconvert)
endfunction()

function(zef_data_model input output)
  zef_data_step(OUTPUT ${output}
    COMMAND $<TARGET_FILE:zefconvert> model ${ZEF_DATA_SOURCE_DIR}/${input} @OUT@ ${ARGN}
    DEPENDS ${ZEF_DATA_SOURCE_DIR}/${input} zefconvert)
endfunction()

function(zef_data_models manifest folder)
  set(source ${ZEF_DATA_SOURCE_DIR}/${manifest})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines REGEX "^[ \t]*model[ \t]")
  set(outputs)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*model[ \t]+[^ \t]+[ \t]+([^ \t]+).*$" "\\1" file "${line}")
    list(APPEND outputs ${ZEF_DATA_DIR}/${folder}/${file})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEF_DATA_DIR}/${folder}
    COMMAND $<TARGET_FILE:zefmodel> ${source} ${ZEF_DATA_DIR}/${folder}
    DEPENDS ${source} zefmodel
    COMMENT "Data: models of ${manifest}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZEF_DATA_OUTPUTS ${outputs})
endfunction()

# The level's name (its "level" line) names the files zeflevel.py writes.
function(zef_data_level_name source out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines REGEX "^[ \t]*level[ \t]")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${source}: a level description has one 'level <name>' line")
  endif()
  string(REGEX REPLACE "^[ \t]*level[ \t]+([A-Za-z0-9_]+).*$" "\\1" name "${lines}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(zef_data_level description folder)
  set(source ${ZEF_DATA_SOURCE_DIR}/${description})
  zef_data_level_name(${source} name)
  set(outputs ${ZEF_DATA_DIR}/${folder}/${name}.xan ${ZEF_DATA_DIR}/${folder}/${name}.xan.xml
    ${ZEF_DATA_DIR}/${folder}/${name}.hmp)
  zef_data_level_step("${outputs}" ${source} ${folder})
endfunction()

# The self-test's levels, one line each in the list: each line's level files (as zef_data_level
# makes them) into the folder, and its level bank into databanks/.
function(zef_data_selftest_levels list folder)
  set(source ${ZEF_DATA_SOURCE_DIR}/${list})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines REGEX "^[A-Za-z0-9_]+[ \t]")
  set(tool ${PROJECT_SOURCE_DIR}/tools/zefselftestlevels.py)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([A-Za-z0-9_]+)[ \t]+([A-Za-z0-9_]*).*$" "\\1;\\2" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 theme)
    # A level the game ships as a real one is tested as it stands, not remade small.
    if(EXISTS ${ZEF_DATA_SOURCE_DIR}/${folder}/${name}.txt)
      continue()
    endif()
    set(outputs ${ZEF_DATA_DIR}/${folder}/${name}.xan ${ZEF_DATA_DIR}/${folder}/${name}.xan.xml
      ${ZEF_DATA_DIR}/${folder}/${name}.hmp)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEF_DATA_DIR}/${folder}
      COMMAND Python3::Interpreter ${tool} level ${source} ${name} ${ZEF_DATA_DIR}/${folder}
      DEPENDS ${source} ${tool} ${PROJECT_SOURCE_DIR}/tools/zeflevel.py ${PROJECT_SOURCE_DIR}/tools/landstore.py
        ${PROJECT_SOURCE_DIR}/tools/zefobject.py
      COMMENT "Data: self-test level ${name}"
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY ZEF_DATA_OUTPUTS ${outputs})
    zef_data_step(OUTPUT databanks/${name}.zef
      COMMAND $<TARGET_FILE:databanks> --level-bank ${theme} @OUT@
      DEPENDS ${source} databanks)
  endforeach()
endfunction()

function(zef_data_piece description folder)
  set(source ${ZEF_DATA_SOURCE_DIR}/${description})
  zef_data_level_name(${source} name)
  zef_data_level_step(${ZEF_DATA_DIR}/${folder}/${name}.zef ${source} ${folder} --piece)
endfunction()

function(zef_data_level_step outputs source folder)
  get_filename_component(name ${source} NAME_WE)
  set(tools ${PROJECT_SOURCE_DIR}/tools)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEF_DATA_DIR}/${folder}
    COMMAND Python3::Interpreter ${tools}/zeflevel.py ${ARGN} ${source} ${ZEF_DATA_DIR}/${folder}
    DEPENDS ${source} ${tools}/zeflevel.py ${tools}/landstore.py ${tools}/zefobject.py
    COMMENT "Data: level ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZEF_DATA_OUTPUTS ${outputs})
endfunction()

# Made once every step of the folder is declared: the target of all built data.
function(zef_data_finish)
  get_property(outputs GLOBAL PROPERTY ZEF_DATA_OUTPUTS)
  # Two steps making one file would overwrite each other in an order nobody chose.
  set(seen)
  foreach(out IN LISTS outputs)
    if(out IN_LIST seen)
      message(FATAL_ERROR "two data steps make ${out}")
    endif()
    list(APPEND seen ${out})
  endforeach()
  add_custom_target(zef_data ALL DEPENDS ${outputs})
endfunction()
cmake_language(DEFER CALL zef_data_finish)

# A piece set of the random landscapes: its "set" line names the file zefpieceset.py writes.
function(zef_data_pieceset description folder)
  set(source ${ZEF_DATA_SOURCE_DIR}/${description})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines REGEX "^[ \t]*set[ \t]")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${source}: a piece set description has one 'set <name>' line")
  endif()
  string(REGEX REPLACE "^[ \t]*set[ \t]+([A-Za-z0-9_]+).*$" "\\1" name "${lines}")
  set(tools ${PROJECT_SOURCE_DIR}/tools)
  set(output ${ZEF_DATA_DIR}/${folder}/${name}.xts)
  set(strip ${ZEF_DATA_DIR}/${folder}/${name}STRIP.xts)
  add_custom_command(
    OUTPUT ${output} ${strip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEF_DATA_DIR}/${folder}
    COMMAND Python3::Interpreter ${tools}/zefpieceset.py ${source} ${ZEF_DATA_DIR}/${folder}
    DEPENDS ${source} ${tools}/zefpieceset.py ${tools}/landstore.py ${tools}/zefobject.py
    COMMENT "Data: piece set ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZEF_DATA_OUTPUTS ${output} ${strip})
endfunction()
