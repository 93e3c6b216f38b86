# Fuzz runs of the file readers (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()
