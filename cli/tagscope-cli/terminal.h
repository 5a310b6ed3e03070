#pragma once

// Whether standard output is a terminal (the progress bar is drawn only there).
bool StdoutIsTerminal();
