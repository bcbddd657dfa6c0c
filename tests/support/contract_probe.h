// What the contract suite reads back from a backend through its probe: the answers every probe gives alike.
//
// A probe drives one backend as a user and the window system would and reads
// what it shows. Each has the same members:
//   static constexpr const char* kName;          the backend's name in the test names
//   platform::Platform& Backend();
//   void Opened(const platform::WindowSpec&);    told after each window the suite opens
//   void Created(const platform::GadgetSpec&);   told after each gadget the suite creates
//   void Click(int gadget);                      a click, also from a posted change
//   void Focus(int gadget);                      the window system gives the gadget the focus
//   bool RequestClose(int window);               the close box; true when the window went at once
//   bool IsShown(int window);
//   void Pump();                                 runs what the user-interface thread has waiting
//   std::vector<std::string> ShownLines(int gadget);
//   int ShownRows(int gadget);                   rows on the screen, wrapped rows counted
//   contract::StatusFieldLook StatusLook(int gadget);
//   std::optional<int> NextInTabOrder(int window, int gadget, bool forward);
//   contract::Size ShownSize(int gadget);
//   contract::Size ButtonPictureSize(int gadget);
//   std::optional<platform::Rgb> ColourAt(int window, int x, int y);
//   std::string ShownFont(int gadget);           a description, equal for equal fonts
//   void TypeInNextRequester(const std::string& typed);  then the requester is shown
//   contract::RequesterSeen FinishRequester();   once the requester call has returned
//   void Forget();                               at the end of each test
#pragma once

namespace contract {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// How a status field shows: read-only, its lines centred, a sunken edge,
// reached with Tab.
struct StatusFieldLook {
  bool readOnly = false;
  bool centred = false;
  bool sunkenEdge = false;
  bool focusable = false;
};

// What became of a name typed into a file requester: the requester said it
// would not take it, and stayed open for another.
struct RequesterSeen {
  bool warned = false;
  bool stayedOpen = false;
};

}  // namespace contract
