#pragma once

// Lets pending repaints of every window of the GUI thread happen now, inside a long handler.
// Nothing else is taken from the queue: user input, timers and posted notifications wait.
void PumpPaint();
