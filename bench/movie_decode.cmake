# The movie benchmark makes its movie with the movie writer, and times
# ffmpeg (the command-line program, when installed) on the same file.
target_link_libraries(bench_movie_decode PRIVATE qex_moviegen)
find_program(QEX_FFMPEG ffmpeg)
if(QEX_FFMPEG)
  target_compile_definitions(bench_movie_decode PRIVATE QEX_FFMPEG="${QEX_FFMPEG}")
endif()
