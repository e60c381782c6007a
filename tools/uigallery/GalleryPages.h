// The gallery's pages: each is a window of its own that takes the clicks,
// keys, updates and idle time of the loop in main.cpp. A page is one row of
// the table GalleryPageTable(); the Pages menu lists the table, then the
// layouts ('PPob') of the gallery's resource file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/core/Windows.h"

namespace gallery {

class Page {
 public:
  explicit Page(WindowRef window) : window_(window) {}
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  WindowRef window() const { return window_; }
  // A click in the content, in its local coordinates.
  virtual void Click(Point, const EventRecord&) {}
  // A key that is no menu key; false when the page does not take it.
  virtual bool Key(const EventRecord&) { return false; }
  // A step of the mouse wheel over the page (positive: up); false when the
  // page does not scroll.
  virtual bool Wheel(Point /*global*/, SInt32 /*delta*/) { return false; }
  // Draws the content (the port is the window's).
  virtual void Draw() {}
  virtual void Activate(bool) {}
  virtual void Idle() {}

 private:
  WindowRef window_;
};

struct PageKind {
  const char* name;
  std::vector<std::unique_ptr<Page>> (*open)();  // none for an action (the beep)
};

// Every built-in page, in the order of the Pages menu.
const std::vector<PageKind>& GalleryPageTable();

// Helpers for the pages: a window of the class with its title, on screen.
WindowRef NewPageWindow(WindowClass windowClass, WindowAttributes attributes, const Rect& content,
                        const std::string& title);
void PascalString(const std::string& text, Str255 out);
// One line of text at a local row (16 pixels each), erased first.
void DrawLine(SInt16 left, SInt16 row, SInt16 width, const std::string& text);

}  // namespace gallery
