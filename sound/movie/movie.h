// The movie player: 8 slots, each playing up to four movie files mixed into
// one picture (the child window over the game's screen) with their sound in
// the mixer; loading, the suspension across display-mode switches, and the
// MovieS command.
//
// While a visible movie plays the game's composition and present stop
// (ForceNoDrawFlag); the last presented page stays on the screen and each
// drawn frame the display shows it with the movie's picture over it at the
// slot's rectangle. Every picture also goes into the surface numbered by the
// slot's id, under the slot's lock, so a character showing that surface shows
// the movie.
#pragma once

#include <cstdint>

constexpr int32_t kMovieSlots = 8;
constexpr int32_t kMovieStreams = 4;
constexpr int32_t kMoviePathSize = 260;
constexpr int32_t kTmpFileListSize = 256;
constexpr int32_t kMovieSaveLevels = 4;

// Source modes (the load flags' high half).
constexpr int32_t kMovieFromMemory = 1;
constexpr int32_t kMovieFromTempCopy = 2;

struct MovieSlot {
  int32_t slotNumber;
  char resolvedPaths[kMovieStreams][kMoviePathSize];  // what the file lookup gave
  char openedNames[kMovieStreams][kMoviePathSize];    // what the player opened (the path or the temporary copy)
  int32_t sourceModes[kMovieStreams];                 // kMovieFromMemory, kMovieFromTempCopy
  uint8_t* memoryImages[kMovieStreams];               // the whole file, or null
  uint32_t imageSizes[kMovieStreams];
  int32_t visible;  // 1 shows the picture over the screen
  int32_t id;       // scripts and the layer drawing find a playing slot by it
  int32_t x, y, width, height;  // a negative width or height is the movie's own
  int32_t loop;
  int32_t playing;
  int32_t paused;
  int32_t boundChars[2];  // characters (-1 none) hidden when the movie stops
  int32_t suspended;
  int32_t pausedBeforeSuspension;
  int32_t graph;  // 1 while the slot's player is built
  int32_t streamCount;
  float streamRects[kMovieStreams][4];  // {left, top, right, bottom} in 0..1 of the slot's size
  float streamAlphas[kMovieStreams];
  int64_t savedPosition;  // milliseconds, kept by a state push
  int32_t loadSerial;     // which load the slot plays: a state pop rebuilds only that one
  int32_t lockReady;
};

extern MovieSlot MovieSlots[kMovieSlots];
extern char** TmpFileList;  // kTmpFileListSize entries once MovieInit ran
extern int32_t MovieClosing;  // 1 while MovieClose runs
extern MovieSlot MovieSaveStack[kMovieSaveLevels][kMovieSlots];
extern int32_t MovieSaveDepth;

int32_t MovieInit();    // reset, then a new empty TmpFileList
int32_t MovieReset();   // every slot closed, the save stack emptied, the temporary copies deleted
int32_t MovieRefresh(); // display-change hook; nothing to do
int32_t MovieOpen(int32_t slot, const char* name, int32_t sourceMode);  // stream 0, stopped
int32_t MovieAddStream(int32_t slot, const char* name, int32_t sourceMode, int32_t x, int32_t y, int32_t w,
                       int32_t h, float alpha);
int32_t MovieClose(int32_t slot);  // negative: all
int32_t MovieSetRect(int32_t slot, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t visible);
int32_t MovieSetLoop(int32_t slot, int32_t loop);
int32_t MoviePlay(int32_t slot, int32_t charA, int32_t charB);
int32_t MovieStop(int32_t slot);                 // negative: all
int32_t MoviePause(int32_t slot, int32_t pause);  // negative: all
int32_t MovieIsPlaying();                        // 1 when any slot plays
int32_t MoviePollEvents();                       // once per drawn frame; 1 when a slot was serviced
int32_t MovieIsWMFile(const char* name);         // ".asf", ".wma" or ".wmv" in it
int32_t MovieFindById(int32_t id);               // the playing slot with that id, or -1
void MovieLockEnter(int32_t slot);
void MovieLockLeave(int32_t slot);
int64_t MovieGetPosition(int32_t slot);  // the media clock in milliseconds, -1 without a player
int32_t MovieSetPosition(int32_t slot, int64_t ms);

int32_t TmpFileListAdd(const char* path);   // 1, or 0 when all entries are used
void TmpFileListRemove(const char* path);   // deletes the file and frees its entry
void TmpFileListClear();                    // deletes every listed file

int32_t MovieLoad(int32_t slot, const char* name, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t flags, int32_t loop, int32_t charA, int32_t charB);
int32_t MovieLoadAdd(int32_t slot, const char* name, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                     int32_t flags, int32_t loop, float alpha);
int32_t MoviePushState();
int32_t MoviePopState();

// Settled runs (headless, tests): the movie clock follows the logic frames,
// 16 ms each, and every drawn frame waits for the decoders to reach it.
void MovieSetSettled(int32_t on);

struct ArgCursor;
ArgCursor* MovieSRun(ArgCursor* cursor);
void MovieBindCommands();
