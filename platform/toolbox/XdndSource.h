// The desktop's drag-and-drop protocol (XDND, version 5) for drags that
// leave the toolkit's windows on an X display, so that they reach other
// programs such as the file manager.
//
// A source works over a connection of its own to the display (the windows'
// connection belongs to SDL, whose event loop would take its messages): it
// owns the XdndSelection, follows the pointer with a small window showing
// the drag image, and tells the target under the pointer (the deepest
// window there that is XdndAware, never one of this process) that the drag
// enters, moves and leaves (through the proxy the target names in its
// XdndProxy, as desktop windows do). The source hears the target whenever
// it speaks, also while the pointer rests (rest). A target is first offered
// the direct save alone (XdndDirectSave0): the desktop's file managers take
// it over a folder they can write to, and at the drop name a place there;
// the drag's files are made then, and moved there under a free name when
// that is taken, with their "._" companions, so that no question about
// replacing comes up. A target that refuses the direct save alone is
// offered text/uri-list as well; the files are made when it first asks for
// them (file managers ask when the drag comes over them and say whether
// they take it only in answer to a later move, so once the list is given
// the source tells them again where the pointer is), and are offered to be
// moved (XdndActionMove), each followed by its "._" companion when it has
// one, so that nothing stays behind where they were made. A target that
// finishes a drop without having asked for the files since the drag last
// entered it (the desktop's Qt file managers accept any type and take only
// the list, and that only when the direct save is not offered beside it)
// hears a new drag enter where the drop was, offering the list alone, and
// a second drop. After the drag the source's window, the selection and
// the direct save's property stay until the next drag begins (ended):
// targets read them as they handle the drop, some after they finished it,
// and some end on the X error of a window that went. While the files
// are made the drag goes on following the pointer (follow) and further
// requests wait. Any window may read the list; the direct save is served,
// and XdndFinished heard, only from the target dropped on, after the drop.
// At the release the drag image goes; the drop as a whole is bounded from
// the release on (the time the files take to be made aside), whatever the
// target keeps asking, and Escape, a quit or the display's loss end its
// waits (givenUp). Every wait is bounded; an X error on the source's
// connection (a target that went away meanwhile) ends nothing
// (X11Errors.h). The connection is watched as the windows' is
// (X11ConnectionWatch.h): a display that dies during the drag ends no
// process, no call is made on it once it is lost (none is started then),
// and a wait for the target ends as unanswered once the display is lost or
// the run was asked to end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DragImagePixels;

class XdndSource {
 public:
  // Makes the drag's files, once; empty when they cannot be made.
  using FileMaker = std::function<std::vector<std::string>()>;

  // Null when no X display can be opened. The image's offset is from the
  // pointer to its top-left corner; the see-through parts of the image
  // show what lies below.
  static std::unique_ptr<XdndSource> Start(const DragImagePixels& image, FileMaker makeFiles);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // The pointer moved; over one of the toolkit's windows no target of the
  // desktop is told.
  void moved(bool overOwnWindow);
  // Where the pointer is on the screen and whether its first button is
  // down; false when it cannot be asked.
  bool pointer(int* x, int* y, bool* buttonDown);
  // The pointer rests: handles what comes on the connection within the
  // time (the target's requests for the files and its answers).
  void rest(std::chrono::milliseconds longest);
  // While other work holds the event loop (the files being made): the
  // drag image and the target follow the pointer while the button is down,
  // and what has come on the connection is handled; requests for the files
  // wait until they are made.
  void follow();
  // Whether the target under the pointer said, in its latest answer, that
  // it takes the drop.
  bool targetTakes() const;
  // What the target under the pointer says to a drop there: waits a moment
  // for its answer to the last move, then asks once more where the pointer
  // is (an answer given before the target read the files may have changed).
  enum class Answer { noTarget, silent, refuses, takes };
  Answer targetAccepts();
  // The button came up: the drag image goes, and the drop's bound starts.
  void released();
  // Whether Escape, a quit or the display's loss ended a wait of the drag.
  bool givenUp() const;
  // Drops on the target, offering the drag's files (made now unless a
  // target asked for them before), once more with the list alone when it
  // finished without asking for them. Arrived: a direct save succeeded, or
  // the target said it finished well once the list was read; nothing
  // arrived: it said it finished well with no file given it (it named no
  // place for the direct save); else refused (or no answer in time).
  enum class Dropped { arrived, nothingArrived, refused };
  Dropped drop();
  // Tells the target that the drag ended elsewhere.
  void cancel();
  // The drag ended: its image goes. The source's window, the selection and
  // the direct save's property stay while the object lives, for a target
  // that still reads them after the drop or after the drag left it (the
  // desktop's file managers read them as they handle what came, and some
  // end on an X error when they are gone). Its connection is no longer
  // read: a request made after the drop's bound waits for the asker's own
  // timeout.
  void ended();
  // Tells a window of this program that the button came up: a release
  // over another program's window may have gone there, and the window's
  // own library would otherwise take the button as still down.
  void releaseButtonIn(unsigned long window);

  struct State;

 private:
  explicit XdndSource(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
