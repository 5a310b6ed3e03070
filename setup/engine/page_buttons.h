#pragma once

#include <functional>

#include "setup/engine/control_ids.h"
#include "setup/engine/page_values.h"

class Host;

// The device buttons of the pages, the panel's search button and the main dialog's firmware
// button: which validation each runs and which exchange it then asks for. The Qt pages forward a
// click here and set the focus the result names.

// Every device button but the panel's search button: what the busy state disables.
void ForEachDeviceButton(const std::function<void(SetupWindow window, int layoutId)>& f);

// The request number a button posts (1 to 24), or 0 when (window, layout id) is no such button.
int RequestOfButton(SetupWindow window, int layoutId);

struct ButtonPress {
  int request = 0;        // what the button stands for (0: not a device button)
  bool posted = false;    // the validation passed and `post` was called
  Validation validation;  // the failed validation (its message was shown), or Ok
};

// Runs the button's validation on `values` (showing its message box on failure) and, when it
// passes, calls `post` with the request number: the page's exchange request.
ButtonPress PressButton(SetupWindow window, int layoutId, SetupValues& values, Host& host,
                        const std::function<void(int request)>& post);
