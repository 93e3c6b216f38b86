# Fuzz run of the plan-file scanner (see fuzz.cmake).
if(QEX_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
endif()

# The sample's schedule after 200 frames: seven days on from 15 March 2005,
# Tuesday 22 March (rokuyo 1, a school day), the parameters moved by the club
# day of 16 March, four school days and two days off.
qex_headless_test(NAME headless.sample_schedule GAME ${PROJECT_BINARY_DIR}/game
  FRAMES 200 REGS 360=7 361=2005 362=3 363=22 364=2 365=1 366=2097152 367=610 368=500 369=530 370=1 375=2)
