# The sample game's content, packed by qex-pack into the game folder's archives
# at build time, so that the sample reads its files the way a shipped game does:
#   ZAVU_Sys.fpk  inner archives for sample/Script and sample/Dat (ScrBin is
#                 made by the runs themselves and is not packed)
#   ZAVU_Grp.fpk  sample/Graph  (lookup prefix "Graph\")
#   ZAVU_Snd.fpk  sample/Sound  (lookup prefix "Sound\")
# A sub-folder of one of these folders becomes an inner archive with its own
# prefix (sample/Graph/face/ -> "Graph\face\"). Entry names hold at most 12 bytes.
# Files made at build time are added with
#   set_property(GLOBAL APPEND PROPERTY QEX_SAMPLE_FILES_<Folder> <file>...)
#   set_property(GLOBAL APPEND PROPERTY QEX_SAMPLE_DEPENDS <target>...)
# before the end of the top-level CMakeLists.txt.

# Packs files into an archive image; out gets the command's output path.
function(qex_sample_pack out prefix)
  set(files ${ARGN})
  get_property(deps GLOBAL PROPERTY QEX_SAMPLE_DEPENDS)
  get_filename_component(dir ${out} DIRECTORY)
  set(prefix_args)
  if(NOT prefix STREQUAL "")
    set(prefix_args --prefix ${prefix})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND $<TARGET_FILE:qex-pack> create ${out} ${prefix_args} ${files}
    DEPENDS qex-pack ${files} ${deps}
    COMMENT "Packing ${out}"
    VERBATIM)
endfunction()

# The entries of one content folder: its files, and an inner archive per sub-folder.
function(qex_sample_folder_entries folder prefix out_var)
  set(pack_dir ${PROJECT_BINARY_DIR}/sample-packs)
  set(source ${PROJECT_SOURCE_DIR}/sample/${folder})
  set(entries)
  file(GLOB top LIST_DIRECTORIES false CONFIGURE_DEPENDS ${source}/*)
  get_property(made GLOBAL PROPERTY QEX_SAMPLE_FILES_${folder})
  list(APPEND top ${made})
  file(GLOB subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/*)
  foreach(sub IN LISTS subs)
    if(IS_DIRECTORY ${sub})
      get_filename_component(sub_name ${sub} NAME)
      file(GLOB_RECURSE sub_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${sub}/*)
      if(sub_files)
        set(inner ${pack_dir}/${folder}/${sub_name}.fpk)
        qex_sample_pack(${inner} "${sub_name}\\" ${sub_files})
        list(APPEND entries ${inner})
      endif()
    endif()
  endforeach()
  list(FILTER top EXCLUDE REGEX "/(README[^/]*|\\.[^/]*)$")
  list(APPEND entries ${top})
  set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

function(qex_sample_archives)
  # Runs deferred in the top-level directory: only project-wide variables are seen here.
  set(game_dir ${PROJECT_BINARY_DIR}/game)
  set(pack_dir ${PROJECT_BINARY_DIR}/sample-packs)
  set(outputs)
  # ZAVU_Sys.fpk: one inner archive per folder, each with its folder as prefix.
  set(sys_entries)
  foreach(folder Script Dat)
    qex_sample_folder_entries(${folder} "${folder}\\" entries)
    if(entries)
      string(TOLOWER ${folder} lower)
      set(inner ${pack_dir}/${lower}.fpk)
      qex_sample_pack(${inner} "${folder}\\" ${entries})
      list(APPEND sys_entries ${inner})
    endif()
  endforeach()
  if(sys_entries)
    qex_sample_pack(${game_dir}/ZAVU_Sys.fpk "" ${sys_entries})
    list(APPEND outputs ${game_dir}/ZAVU_Sys.fpk)
  endif()
  foreach(pair "Graph;Grp" "Sound;Snd")
    list(GET pair 0 folder)
    list(GET pair 1 short)
    qex_sample_folder_entries(${folder} "${folder}\\" entries)
    if(entries)
      qex_sample_pack(${game_dir}/ZAVU_${short}.fpk "${folder}\\" ${entries})
      list(APPEND outputs ${game_dir}/ZAVU_${short}.fpk)
    endif()
  endforeach()
  add_custom_target(sample_archives ALL DEPENDS ${outputs})
endfunction()

# Made at the end of the configuration, once every folder had its say.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qex_sample_archives)
