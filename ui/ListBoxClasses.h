// The list box and the decorative panes' layout classes.
#pragma once

// The button key attachment ('BkAt'). The list box, the clock text, the
// swatch button and the accelerating scroller have no class ID: the
// programs that lay them out register their own.
void RegisterListBoxClasses();
