# The sample game's sounds, made at build time by qex-soundgen into
# sample-sounds/ and packed into ZAVU_Snd.fpk with the rest of Sound\:
# interface effects, a chime, an Ogg footstep, an Ogg tune and two voice
# lines, the second also as the story's voiced line (02_00001). The voice
# lines are spoken by espeak-ng when it is installed, otherwise made of
# synthetic vowels.
set(sound_dir ${PROJECT_BINARY_DIR}/sample-sounds)
set(sound_outputs)
foreach(name SEcmove.wav SEok.wav SEcancel.wav SEchime.wav SEstep.ogg BGM01.ogg V001.ogg V002.ogg)
  list(APPEND sound_outputs ${sound_dir}/${name})
endforeach()
find_program(QEX_ESPEAK_NG espeak-ng)
set(speech)
if(QEX_ESPEAK_NG)
  set(lines "ようこそ。ここはキューイーエックスのサンプルです。" "今日もいい天気ですね。")
  set(i 1)
  foreach(line IN LISTS lines)
    add_custom_command(OUTPUT ${sound_dir}/speech${i}.wav
      COMMAND ${CMAKE_COMMAND} -E make_directory ${sound_dir}
      COMMAND ${QEX_ESPEAK_NG} -v ja -s 150 -w ${sound_dir}/speech${i}.wav "${line}"
      VERBATIM)
    list(APPEND speech ${sound_dir}/speech${i}.wav)
    math(EXPR i "${i} + 1")
  endforeach()
endif()
add_custom_command(OUTPUT ${sound_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sound_dir}
  COMMAND $<TARGET_FILE:qex-soundgen> ${sound_dir} ${speech}
  DEPENDS qex-soundgen ${speech}
  COMMENT "Making the sample game's sounds"
  VERBATIM)
# The story's voiced line (person 2, line 1) speaks the second voice line.
add_custom_command(OUTPUT ${sound_dir}/02_00001.ogg
  COMMAND ${CMAKE_COMMAND} -E copy ${sound_dir}/V002.ogg ${sound_dir}/02_00001.ogg
  DEPENDS ${sound_dir}/V002.ogg VERBATIM)
list(APPEND sound_outputs ${sound_dir}/02_00001.ogg)
add_custom_target(sample_sounds DEPENDS ${sound_outputs})
set_property(GLOBAL APPEND PROPERTY QEX_SAMPLE_FILES_Sound ${sound_outputs})
set_property(GLOBAL APPEND PROPERTY QEX_SAMPLE_DEPENDS sample_sounds)
