/*
 * A click on the page clears the old answers, then runs down a fixed table of alerts, each of
 * which returns the number of the button that ended it. The answers become lines of text that the
 * page keeps and draws again whenever asked. The opener hands the page over only if its window
 * came up.
 */
#include "tools/uigallery/GalleryAlerts.h"

#include <string>

#include "appframework/AlertsAndErrors.h"

namespace gallery {

namespace {

// The message of the error alert, with the error's text for %0.
constexpr SInt16 kAlertTextsID = 4300;

struct Shown {
  const char* name;
  AlertLayout layout;
  AlertIcon icon;
  OSStatus error;  // 0: a text alert
};

const Shown kShown[] = {
    {"layout 14, note", kAlertLayoutOneButton, kAlertIconNote, 0},
    {"layout 15, caution", kAlertLayoutDefaultCancel, kAlertIconCaution, 0},
    {"layout 16, stop", kAlertLayoutCancelDefault, kAlertIconStop, 0},
    {"layout 17, note", kAlertLayoutThreeButtons, kAlertIconNote, 0},
    {"error -43, stop", kAlertLayoutOneButton, kAlertIconStop, -43},
};

class AlertsPage : public Page {
 public:
  AlertsPage()
      : Page(NewPageWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, Rect{64, 160, 192, 480},
                           "Framework alerts")) {}
  void Draw() override {
    DrawLine(8, 0, 304, "Click here for the alerts.");
    SInt16 row = 1;
    for (const std::string& line : answers_) DrawLine(8, row++, 304, line);
  }
  void Click(Point, const EventRecord&) override {
    answers_.clear();
    for (const Shown& s : kShown) {
      // A row with an error goes to the framework's error alert; a row with 0 has its message made
      // from its name.
      const DialogItemIndex hit = s.error != 0 ? ShowErrorAlert(kAlertTextsID, 1, s.error, s.layout, s.icon)
                                               : ShowText(std::string("The framework's ") + s.name + ".", s);
      // A hit of 1 in the first row reads "layout 14, note: button 1".
      answers_.push_back(std::string(s.name) + ": button " + std::to_string(hit));
    }
    // Drawing goes to the current port, which the alerts may have changed.
    SetPortWindowPort(window());
    Draw();
  }

 private:
  static DialogItemIndex ShowText(const std::string& text, const Shown& s) {
    Str255 message;
    PascalString(text, message);
    return ShowTextAlert(message, s.layout, s.icon);
  }
  std::vector<std::string> answers_;
};

}  // namespace

std::vector<std::unique_ptr<Page>> OpenAlertsPage() {
  std::vector<std::unique_ptr<Page>> pages;
  auto page = std::make_unique<AlertsPage>();
  if (page->window()) pages.push_back(std::move(page));
  return pages;
}

}  // namespace gallery
