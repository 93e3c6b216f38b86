# The sample game's movie, made at build time by qex-moviegen: three seconds
# of MPEG-1 with MP2 sound, loose in the game folder's Movie\ (the movie
# player reads loose files by their path).
set(movie_out ${PROJECT_BINARY_DIR}/game/Movie/opening.mpg)
add_custom_command(OUTPUT ${movie_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/game/Movie
  COMMAND $<TARGET_FILE:qex-moviegen> ${movie_out}
  DEPENDS qex-moviegen
  COMMENT "Making the sample game's movie"
  VERBATIM)
add_custom_target(sample_movie DEPENDS ${movie_out})
add_dependencies(game sample_movie)
