#pragma once

class QComboBox;

// Device paths of the system's ports are longer than COM names and than the port lists are wide:
// the open list of `list` is made wide enough to show its longest entry whole. Call after filling.
void ShowEntriesWhole(QComboBox* list);
