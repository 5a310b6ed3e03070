#pragma once

// The two options every program answers without starting: --help (or -h) prints `help`, and
// --version prints "<name> <a.b.c.d>" of the running program, both to standard output. True when
// one of them was given and answered; the program then ends with exit status 0. The window
// programs take no options of their own, so this is all they look at before the toolkit starts.
bool AnswerHelpOrVersion(int argc, char** argv, const char* name, const char* help);
