// The program in a web page: the machine's screen on a canvas at the largest whole scale that
// fits the page when it fills most of it (else at the scale that fits), crisp and centred on
// black, full screen by Alt+Enter or a double click, with ESC kept for the program there where
// the browser allows; the keyboard with the PC's key codes, a tap or click on the picture as
// Space, and a phone's own keyboard through a text area focused while the text screen reads a
// line or an answer; the screen in words for screen readers; the speaker as a Web Audio square
// wave, which the browser lets start at the first key, click or tap; the screen kept on while
// the countdown screen shows, where the browser allows; and, where the page asks, room left
// beside the picture for a control of the page.
//
// The program's waits become waits on the browser's event loop: a wait wakes only for a key, its
// deadline, or a blink edge of the text screen (not while the page is hidden), so a counting run
// costs the page one timer a second. When the program ends, the page is told its exit code.
#pragma once

#include "presenter.h"

namespace pc {

const presenter& open_web_presenter();

}  // namespace pc
