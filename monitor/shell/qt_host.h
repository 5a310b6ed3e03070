#pragma once

// The Qt host moved to controls/, shared by both programs; this name stays for the benchmark
// program that still includes it.
#include "controls/qt_host.h"
