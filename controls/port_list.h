#pragma once

#include <string>
#include <vector>

class QComboBox;

// The port box of both programs: an editable list of the ports present. Each entry shows the
// port's display name (PortDisplayName: ttyUSB0 for /dev/ttyUSB0) and carries the port's full name
// as its data and tooltip; a port the list does not show can be typed in. The box's own tooltip is
// the full name of the port it names.

// Makes `box` a port box. Once, when the box is built.
void MakePortBox(QComboBox* box);

// Replaces the entries with `ports` (full names, as ListComPorts gives them). The open list is
// made wide enough to show its longest entry whole.
void FillPortBox(QComboBox* box, const std::vector<std::string>& ports);

// The full names of the entries, in order.
std::vector<std::string> PortBoxEntries(const QComboBox* box);

// The entry whose display name is `text` (letter case counts), or -1.
int PortBoxEntryOf(const QComboBox* box, const std::string& text);

// The port the box names: the entry whose display name it shows, else the typed text as a port
// name (PortFromName: blanks dropped, on Linux /dev/ in front of a relative name); empty for a
// blank box.
std::string PortOfBox(const QComboBox* box);
