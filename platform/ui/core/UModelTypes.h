// The basic types of the class library's object model: messages and
// commands, tri-states, 32-bit points and sizes, frame bindings, and the
// message numbers the class library itself sends.
#pragma once

#include "platform/resources/PPobClasses.h"
#include "platform/toolbox/ToolboxTypes.h"

typedef SInt32 MessageT;
typedef SInt32 CommandT;
typedef SInt16 ResIDT;

// A state that can be on, off, or on but held back (latent) because the
// superview (or super commander) is not on.
enum ETriState : UInt8 { triState_Off = 0, triState_Latent = 1, triState_On = 2 };

struct SPoint32 {
  SInt32 h;
  SInt32 v;
};
struct SDimension16 {
  SInt16 width;
  SInt16 height;
};
struct SDimension32 {
  SInt32 width;
  SInt32 height;
};
// Which edges of a pane stay at a constant distance from the same edges of
// its superview when the superview's frame changes size.
struct SBooleanRect {
  Boolean left;
  Boolean top;
  Boolean right;
  Boolean bottom;
};

constexpr PaneIDT PaneIDT_Undefined = 0;
constexpr PaneIDT PaneIDT_Unspecified = -1;  // stream: "the default view"

// Messages. Broadcasters and attachments share the number space; commands
// reach attachments as their own numbers.
enum : MessageT {
  msg_Nothing = 0,
  msg_AnyMessage = -2,        // an attachment that runs for every message
  msg_TabSelect = 201,        // to a commander: may Tab make you the target? (ioParam: Boolean*)
  msg_BroadcasterDied = 202,  // ioParam: the dying LBroadcaster*
  msg_Event = 810,            // ioParam: EventRecord*
  msg_DrawOrPrint = 811,      // ioParam: Rect* (the frame, local coordinates)
  msg_Click = 812,            // ioParam: SMouseDownEvent*
  msg_AdjustCursor = 813,     // ioParam: EventRecord*
  msg_KeyPress = 814,         // ioParam: EventRecord*
  msg_CommandStatus = 815,    // ioParam: SCommandStatus*
  msg_PostAction = 816,       // ioParam: the action
  msg_FinishCreate = 817,     // ioParam: the object (LPane*)
};

enum : CommandT { cmd_Nothing = 0 };

// The standard commands of the File and Edit menus, as the suite's menus
// number them.
enum : CommandT {
  cmd_Open = 3,
  cmd_Close = 4,
  cmd_Quit = 10,
  cmd_Undo = 11,
  cmd_Cut = 12,
  cmd_Copy = 13,
  cmd_Paste = 14,
  cmd_Clear = 15,
  cmd_SelectAll = 16,
};

// Check marks a command's menu item can carry.
enum : UInt16 { noMark = 0, checkMark = 0x12, diamondMark = 0x13, bulletMark = 0xA5 };
